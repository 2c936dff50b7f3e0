#pragma once

#include "editor/app/KivMain.h"
#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/devices/MidiRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace test
{

/** A classic model with what tests need of its insides: a firmware text without an identity reply, the
    empty cell list an opening makes before the reading, and a look at the send queue.
*/
template<class Model>
class ClassicTestDevice : public Model
{
public:
    ClassicTestDevice (dori::KivDeviceManager* manager, const juce::String& name)
        : Model (manager, name)
    {
    }

    void setFirmware (const juce::String& text) { this->firmwareVersion = text; }

    void makeCellList()
    {
        const juce::ScopedLock sl (this->getLock());
        this->cells.clearQuick();

        for (int cell = 0; cell < this->getCellCount(); ++cell)
            this->cells.add (std::make_shared<dori::KivRawPresetData>());
    }

    /** The queued messages as "kind: bytes", oldest first. */
    juce::StringArray getQueue() const
    {
        juce::StringArray queue;
        const juce::ScopedLock sl (this->getLock());

        for (auto& entry : this->sendQueue)
            queue.add (juce::String (entry.kind) + ": " + toHex (entry.message));

        return queue;
    }

    bool isQueueEmpty() const
    {
        const juce::ScopedLock sl (this->getLock());
        return this->sendQueue.empty();
    }
};

/** Small classic catalogues of a test's own, served as resources 41 and 43 (and a picture archive as 40) in
    place of the embedded ones while the test runs, and patches made of their effects. What the catalogues
    hold is the deriving fixture's: its tests rely on their content.
*/
class ClassicTestCatalogues : public ::testing::Test
{
public:
    /** One effect unit of a chain: the effect id, its on state and its first parameter values. */
    struct Unit
    {
        int id;
        int on = 1;
        std::vector<int> params = {};
    };

    /** What a chain does with an id its device's catalogue lacks. */
    enum class UnknownIds
    {
        fail,      // the test fails: the chain was meant to hold catalogue effects only
        encodeBare // an effect of that id and no parameters is encoded all the same
    };

    /** A chain of the device's catalogue effects with the given states and values. */
    static void fillChain (dori::KivDevice& device, dori::KivEffectInfoSet& set, const std::vector<Unit>& units,
                           UnknownIds unknownIds = UnknownIds::fail)
    {
        for (const auto& unit : units)
        {
            std::shared_ptr<dori::KivEffectInfo> effect;

            if (const auto& entry = device.getEffectFactory()->getEffectInfo (unit.id))
            {
                effect = entry->clone();
            }
            else
            {
                ASSERT_EQ (unknownIds, UnknownIds::encodeBare) << "effect " << unit.id;
                effect = std::make_shared<dori::KivEffectInfo>();
                effect->setId (unit.id);
            }

            effect->setOnState (unit.on);

            for (size_t i = 0; i < unit.params.size(); ++i)
                effect->setParamValue ((int)i, unit.params[i]);

            set.effects.push_back (effect);
        }
    }

    /** A patch message of the device's model with this name, chain and volume, made by a codec of its own
        from the catalogue's empty patch; none when the catalogue has no empty patch for the model.
    */
    static std::shared_ptr<dori::KivRawPresetData> makePatch (dori::KivDevice& device, const juce::String& name,
                                                              const std::vector<Unit>& units, int volume = 0,
                                                              UnknownIds unknownIds = UnknownIds::fail)
    {
        auto bytes = device.getEffectFactory()->createDefaultPatch (device.getDeviceId());

        if (bytes == nullptr)
            return nullptr;

        auto codec = std::make_shared<dori::DoriPatchData> (&device);
        codec->setRawData (bytes);
        codec->setName (name);

        dori::KivEffectInfoSet set;
        set.volume = volume;
        fillChain (device, set, units, unknownIds);
        codec->setEffects (set, 0);
        return bytes;
    }

protected:
    void TearDown() override
    {
        stopServing();
        dori::KivMain::deleteInstance();
        juce::File ("~/.config/Corvane Vora").deleteRecursively();
    }

    /** Serves the documents as resources 41 and 43, and the archive as 40 when there is one. */
    static void serve (const juce::String& oneOn, const juce::String& zivuvOzoru,
                       const std::optional<juce::MemoryBlock>& pictures = std::nullopt)
    {
        dori::DoriEffectFactory::setResourceReader (
            [oneOn, zivuvOzoru, pictures] (int id, juce::MemoryBlock& content)
            {
                switch (id)
                {
                    case dori::DoriEffectFactory::oneOnCatalogueResource:
                        content.replaceAll (oneOn.toRawUTF8(), oneOn.getNumBytesAsUTF8());
                        return true;
                    case dori::DoriEffectFactory::zivuvOzoruCatalogueResource:
                        content.replaceAll (zivuvOzoru.toRawUTF8(), zivuvOzoru.getNumBytesAsUTF8());
                        return true;
                    case dori::DoriEffectFactory::picturesResource:
                        if (! pictures.has_value())
                            return false;

                        content = *pictures;
                        return true;
                    default:
                        return false;
                }
            });
    }

    static void stopServing() { dori::DoriEffectFactory::setResourceReader ({}); }
};

} // namespace test
