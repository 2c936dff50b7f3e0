// A seeded random walk of chain operations on the patch effects page, in the whole program on virtual V3i,
// Z1u and R1ad pedals: effects appended, dropped in from a palette-like tile, moved, replaced, removed (by
// command and by dragging them out), switched on and off, reset, selected, and their knobs turned. After each
// step, once the edit has had its time to reach the pedal, the page must show exactly the chain the pedal's
// own edit buffer holds, decoded by a model device of its own that never saw the program's patches.
//
//   CORVANE_CHAIN_WALK_SEED   the walk's seed (default 25301)
//   CORVANE_CHAIN_WALK_STEPS  how many steps per pedal (default 300); a failure names its seed and step
//
// Variables of their own: the editor view's walks take CORVANE_WALK_* and CORVANE_CLASSIC_WALK_STEPS.

#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNSelectionDamper.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/param_controls/KivParamEditorBool.h"
#include "editor/param_controls/KivParamEditorEnum.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/support/MainWindowFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace
{

/** The devices' clock runs ahead of the real one by what the walk lets pass between steps: the dampers find
    their delays over at their next tick, and a rested pause costs no real time.
*/
std::atomic<juce::uint32> clockLead{ 0 };

juce::MemoryBlock blockOf (const std::shared_ptr<dori::KivRawPresetData>& data)
{
    return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size()) : juce::MemoryBlock();
}

struct WalkedPedal
{
    const char* model;
    const char* firmware;
    bool fourFamily;
};

std::ostream& operator<< (std::ostream& out, const WalkedPedal& pedal)
{
    return out << pedal.model;
}

class EffectsChainRandomWalk
    : public test::MainWindowFixture
    , public ::testing::WithParamInterface<WalkedPedal>
{
protected:
    enum class Action
    {
        append,
        drop,
        reorder,
        replace,
        remove,
        dragOut,
        toggle,
        reset,
        knob,
        select,
        count
    };

    static const char* nameOf (Action action)
    {
        switch (action)
        {
            case Action::append:
                return "append";
            case Action::drop:
                return "drop";
            case Action::reorder:
                return "reorder";
            case Action::replace:
                return "replace";
            case Action::remove:
                return "remove";
            case Action::dragOut:
                return "drag out";
            case Action::toggle:
                return "toggle";
            case Action::reset:
                return "reset";
            case Action::knob:
                return "knob";
            case Action::select:
                return "select";
            case Action::count:
                break;
        }

        return "?";
    }

    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        clockLead = 0;
        dori::KivClock::setSource ([] { return juce::Time::getMillisecondCounter() + clockLead.load(); });
        dori::KivEditorManager::setSaveQuestionSeam ([] (dori::KivEditorManager::SaveQuestion&)
                                                     { return dori::KivEditorManager::saveAnswerDiscard; });

        // What the family refuses it reports; the walk counts it instead of a box on the screen.
        dori::ZxNPatchData::setWarningSink ([this] (const juce::String&) { ++refusals; });
    }

    void TearDown() override
    {
        dori::ZxNPatchData::setWarningSink ({});
        decoder.reset();
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
        dori::KivClock::setSource ({});
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }

    dori::KivPresetEffectsEditor& page() const { return *view->getEffectsEditor(); }
    dori::KivEffectsChain& chain() const { return *page().getEffectsChain(); }

    //==============================================================================
    /** Opens the program on the pedal and makes the decoding device: the same model, never opened, told the
        pedal's identity so that it reads the catalogue the program reads.
    */
    void openOn (const WalkedPedal& walked)
    {
        const auto name = juce::String ("Vora ") + walked.model;

        if (walked.fourFamily)
        {
            zxnPedal = layer->addZxNPedal (walked.model, walked.firmware);
            ASSERT_NE (zxnPedal, nullptr);
        }
        else
        {
            classicPedal = layer->addPedal (walked.model, walked.firmware);
            ASSERT_NE (classicPedal, nullptr);

            // The device's silence clock counts only what the pedal sends. A walk that writes a patch at every
            // step leaves no pause for the poll, and the rested pause, which the walk's clock takes in one leap,
            // ends with the write that a late tick sends without restarting that clock: a pedal that answers
            // each write keeps it from taking the walk for a lost pedal.
            classicPedal->setAcknowledgesPatchWrites (true);
        }

        openWindow();
        ASSERT_TRUE (waitForEditorOf (name, 60000));
        closeBoxes();
        device = client->getShownDevice();
        view = editor();
        ASSERT_NE (view->getEffectsEditor(), nullptr);
        ASSERT_NE (page().getEffectsChain(), nullptr);

        if (zxnPedal != nullptr)
        {
            auto* zxn = dynamic_cast<dori::ZxNDevice*> (device.get());
            ASSERT_NE (zxn, nullptr);

            // The walk's clock leaps: the keepalive would take each leap for a silent pedal.
            zxn->setKeepaliveSilence (1 << 30);

            const auto subType = zxnPedal->getConfig().subType;
            decoder = manager->createDevice (dori::ZxNDevice::familyDeviceId, subType, name);
            auto* reading = dynamic_cast<dori::ZxNDevice*> (decoder.get());
            ASSERT_NE (reading, nullptr);
            reading->setReadingIdentity (subType, walked.firmware);
        }
        else
        {
            const auto& model = classicPedal->getModel();
            decoder = manager->createDevice (model.deviceId, model.subType, name);
            auto* reading = dynamic_cast<dori::KivHrdwDevice*> (decoder.get());
            ASSERT_NE (reading, nullptr);

            // The identity reply as the pedal gives it carries the firmware that chooses the catalogue.
            juce::MemoryBlock identity;
            const juce::uint8 head[] = {
                0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, (juce::uint8)model.deviceId, 0x00, (juce::uint8)model.subType, 0x00
            };
            identity.append (head, sizeof (head));
            identity.append (classicPedal->getFirmwareVersion().toRawUTF8(), 4);
            identity.append ("\xF7", 1);
            reading->handleIdentityResponse (juce::MidiMessage (identity.getData(), (int)identity.getSize()), false);
        }

        ASSERT_NE (decoder, nullptr);
        ASSERT_FALSE (decoder->isDeviceOpen());
        ASSERT_EQ (decoder->getFirmwareVersion(), juce::String (walked.firmware));
        ASSERT_NE (decoder->getEffectFactory(), nullptr);
        ASSERT_NE (decoder->getEffectFactory(), device->getEffectFactory());

        // The ids a user can pick: the append menu's, every loaded effect of every category.
        const auto& catalogue = device->getEffectFactory();
        juce::Array<int> groups;
        catalogue->getGroupIds (groups);

        for (const auto group : groups)
        {
            juce::Array<int> ids;
            catalogue->getSortedEffectIds (group, ids);

            for (const auto id : ids)
                if (const auto& entry = catalogue->getEffectInfo (id);
                    id != 0 && entry != nullptr && entry->isLoaded() && ! menuIds.contains (id))
                    menuIds.add (id);
        }

        ASSERT_FALSE (menuIds.isEmpty());
    }

    //==============================================================================
    juce::MemoryBlock pedalEditBuffer() const
    {
        return zxnPedal != nullptr ? zxnPedal->getEditBuffer() : classicPedal->getEditBuffer();
    }

    bool pedalIdle() const
    {
        return zxnPedal != nullptr ? zxnPedal->waitUntilIdle (0) : classicPedal->waitUntilIdle (0);
    }

    int pedalTraffic() const
    {
        return zxnPedal != nullptr ? zxnPedal->getNumReceived() + zxnPedal->getNumSent()
                                   : classicPedal->getNumReceived() + classicPedal->getNumSent();
    }

    void clearPedalLog()
    {
        if (zxnPedal != nullptr)
            zxnPedal->clearLog();
        else
            classicPedal->clearLog();
    }

    juce::MemoryBlock programCopy() const
    {
        const juce::ScopedLock sl (device->getLock());
        return blockOf (device->getCellRawData (view->getShownCell()));
    }

    /** A rested pause: the user waits past every damper, and whatever the program sends reaches the pedal's
        edit buffer. True once the edit buffer holds the program's copy of the shown patch and nothing has moved
        between the pedal and the program for two rounds in a row.
    */
    bool rest (int timeoutMs = 5000)
    {
        if (zxnPedal != nullptr)
            clockLead += 1000;

        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        int traffic = -1, calm = 0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            pump();

            const auto now = pedalTraffic();
            const auto still = now == traffic && pedalIdle() && ! dori::ZxNSelectionDamper::isPending() &&
                               view->getShownCell() == device->getCurrentCell() && pedalEditBuffer() == programCopy();
            traffic = now;
            calm = still ? calm + 1 : 0;

            if (calm >= 3)
                return true;
        }

        return false;
    }

    /** Why a rest did not end, for the failure message. */
    juce::String restState()
    {
        auto* hardware = dynamic_cast<dori::KivHrdwDevice*> (device.get());
        juce::String text;
        text << "pedal idle " << (int)pedalIdle() << ", selection pending "
             << (int)dori::ZxNSelectionDamper::isPending() << ", shown cell " << view->getShownCell() << ", device's "
             << device->getCurrentCell() << ", device open " << (int)device->isDeviceOpen() << ", connection lost "
             << (hardware != nullptr ? hardware->getLostCount() : -1) << " times, edit buffer "
             << (pedalEditBuffer() == programCopy() ? "is" : "is not") << " the program's copy ("
             << (int)pedalEditBuffer().getSize() << " and " << (int)programCopy().getSize() << " bytes)";

        dori::KivEffectInfoSet held;
        int position = 0;
        decodePedal (held, position);
        text << "\n  pedal:";

        for (const auto& effect : held.effects)
            text << " " << describe (effect);

        dori::KivEffectInfoSet program;
        {
            const juce::ScopedLock sl (device->getLock());
            device->getCellEffects (view->getShownCell(), program, &position);
        }
        text << "\n  program:";

        for (const auto& effect : program.effects)
            text << " " << describe (effect);

        text << "\n  the pedal's log of the step:";

        const auto logged = [&text] (const auto& entries)
        {
            for (const auto& entry : entries)
                text << "\n    "
                     << (entry.direction == std::decay_t<decltype (entry.direction)>::received ? "in  " : "out ")
                     << (int)entry.time << " "
                     << juce::String::toHexString (entry.message.getRawData(),
                                                   juce::jmin (24, entry.message.getRawDataSize()))
                     << (entry.message.getRawDataSize() > 24
                             ? " ... (" + juce::String (entry.message.getRawDataSize()) + " bytes)"
                             : juce::String());
        };

        if (zxnPedal != nullptr)
            logged (zxnPedal->getLog());
        else
            logged (classicPedal->getLog());

        return text;
    }

    /** The chain in the pedal's own edit buffer, read by the decoding device. */
    void decodePedal (dori::KivEffectInfoSet& set, int& position)
    {
        const auto bytes = pedalEditBuffer();
        auto raw = std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                             (int)bytes.getSize());

        if (zxnPedal != nullptr)
        {
            const juce::ScopedLock sl (decoder->getLock());
            decoder->setCellRawData (0, raw);
            decoder->getCellEffects (0, set, &position);
        }
        else
        {
            dori::DoriPatchData codec (decoder.get());
            codec.setRawData (raw);
            codec.getEffects (set, position);
        }
    }

    /** The rows' parameters of an effect in row order, as the page lays them out; a parameter of a kind
        without an editor has no row.
    */
    static std::vector<int> rowIndicesOf (const dori::KivEffectInfo& effect)
    {
        std::vector<int> indices;
        const auto keepEditable = [&effect, &indices]
        {
            indices.erase (
                std::remove_if (indices.begin(), indices.end(),
                                [&effect] (int i)
                                { return ! dori::KivParamInfo::hasEditorType (effect.getParam (i)->getType()); }),
                indices.end());
            return indices;
        };

        const auto count = effect.getNumParams();
        const auto sets = effect.getPset();

        if (sets < 2)
        {
            for (int i = 0; i < count; ++i)
                indices.push_back (i);
        }
        else if (count > 0)
        {
            const auto perSet = (count - 1) / sets;
            const auto shownSet = juce::jlimit (0, sets - 1, effect.getParamValue (count - 1));

            for (int i = 0; i < perSet; ++i)
                indices.push_back (shownSet * perSet + i);

            for (int i = perSet * sets; i < count; ++i)
                indices.push_back (i);
        }

        return keepEditable();
    }

    static juce::String describe (const std::shared_ptr<dori::KivEffectInfo>& effect)
    {
        if (effect == nullptr)
            return "null";

        juce::String text;
        text << "0x" << juce::String::toHexString (effect->getId()) << (effect->getOnState() != 0 ? " on" : " off")
             << " [";

        for (int i = 0; i < effect->getNumParams(); ++i)
            text << (i > 0 ? " " : "") << effect->getParamValue (i);

        return text + "]";
    }

    /** What the page shows against what the pedal holds; empty when they agree. */
    juce::StringArray check()
    {
        juce::StringArray faults;
        dori::KivEffectInfoSet held;
        int position = 0;
        decodePedal (held, position);

        const auto count = chain().getNumItems();
        const auto heldCount = (int)held.effects.size();

        const auto chains = [&]
        {
            juce::String text ("\n  page: ");

            for (int i = 0; i < count; ++i)
                text << describe (chain().getItem (i)->getEffect()) << "  ";

            text << "\n  pedal:";

            for (const auto& effect : held.effects)
                text << " " << describe (effect) << " ";

            return text;
        };

        if (count != heldCount)
            faults.add ("the page shows " + juce::String (count) + " tiles, the pedal holds " +
                        juce::String (heldCount) + " effects");

        for (int i = 0; i < juce::jmin (count, heldCount); ++i)
        {
            const auto& shown = chain().getItem (i)->getEffect();
            const auto& kept = held.effects[(size_t)i];

            if (shown == nullptr || kept == nullptr)
            {
                faults.add ("tile " + juce::String (i) + " or the pedal's effect there has no effect");
                continue;
            }

            if (shown->getId() != kept->getId())
            {
                faults.add ("tile " + juce::String (i) + " is effect 0x" + juce::String::toHexString (shown->getId()) +
                            ", the pedal holds 0x" + juce::String::toHexString (kept->getId()));
                continue;
            }

            // An empty slot shows no state, and the family keeps none for it.
            if (! shown->isEmpty() && (shown->getOnState() != 0) != (kept->getOnState() != 0))
                faults.add ("tile " + juce::String (i) + " is " + (shown->getOnState() != 0 ? "on" : "off") +
                            ", the pedal's effect is not");

            if (shown->getNumParams() != kept->getNumParams())
                faults.add ("tile " + juce::String (i) + " has " + juce::String (shown->getNumParams()) +
                            " parameters, the pedal's effect " + juce::String (kept->getNumParams()));

            for (int p = 0; p < juce::jmin (shown->getNumParams(), kept->getNumParams()); ++p)
                if (shown->getParamValue (p) != kept->getParamValue (p))
                    faults.add ("tile " + juce::String (i) + " parameter " + juce::String (p) + " shows " +
                                juce::String (shown->getParamValue (p)) + ", the pedal holds " +
                                juce::String (kept->getParamValue (p)));
        }

        // The selected tile is one of the page's, and the rows edit its effect object.
        const auto selected = chain().getSelectedIndex();
        const auto& shownEffect = page().getSelectedEffect();
        const auto& rows = page().getParamEditors();

        if (count == 0)
        {
            if (selected != -1 || shownEffect != nullptr || ! rows.empty())
                faults.add ("an empty chain with a selection or rows");
        }
        else if (selected == -1)
        {
            // Removing the selected last effect leaves its position past the new end: no tile is selected then,
            // and nothing may be shown as if one were.
            if (shownEffect != nullptr || ! rows.empty() || page().getShownIndex() != -1)
                faults.add ("no tile is selected of " + juce::String (count) + ", yet an effect's rows are shown");
        }
        else if (! juce::isPositiveAndBelow (selected, count))
        {
            faults.add ("tile " + juce::String (selected) + " is selected of " + juce::String (count));
        }
        else
        {
            const auto& effect = chain().getItem (selected)->getEffect();

            if (shownEffect != effect)
                faults.add ("the rows' effect is not the selected tile's (tile " + juce::String (selected) + ")");

            if (page().getShownIndex() != selected)
                faults.add ("the page's shown index is " + juce::String (page().getShownIndex()) +
                            ", the selected tile " + juce::String (selected));

            const auto usable = effect != nullptr && effect->isLoaded() && ! effect->isOverProcessingLimit();
            const auto indices = usable ? rowIndicesOf (*effect) : std::vector<int>();

            if (rows.size() != indices.size())
                faults.add ("the selected tile's effect has " + juce::String ((int)indices.size()) +
                            " rows, the page " + juce::String ((int)rows.size()));
            else
                for (size_t r = 0; r < rows.size(); ++r)
                {
                    if (rows[r]->getParam() != effect->getParam (indices[r]))
                        faults.add ("row " + juce::String ((int)r) + " is bound to another parameter than " +
                                    juce::String (indices[r]) + " of the selected effect");
                    else if (rows[r]->getValue() != effect->getParamValue (indices[r]))
                        faults.add ("row " + juce::String ((int)r) + " shows " + juce::String (rows[r]->getValue()) +
                                    ", its parameter holds " + juce::String (effect->getParamValue (indices[r])));
                }
        }

        // The patch's own values travel with every chain.
        dori::KivEffectInfoSet shownSet;
        int shownSelected = -1;
        page().getPreset (shownSet, shownSelected);

        if (shownSet.pedalTarget != held.pedalTarget || shownSet.pedalParameter != held.pedalParameter ||
            shownSet.pedalMinimum != held.pedalMinimum || shownSet.pedalMaximum != held.pedalMaximum)
            faults.add ("the expression pedal's values differ from the pedal's");

        if (auto* volume = view->getVolumeEditor(); volume != nullptr && volume->getValue() != held.volume)
            faults.add ("the volume shows " + juce::String (volume->getValue()) + ", the pedal holds " +
                        juce::String (held.volume));

        if (! faults.isEmpty())
            faults.add (chains());

        return faults;
    }

    //==============================================================================
    int randomMenuId (juce::Random& random) const { return menuIds[random.nextInt (menuIds.size())]; }

    dori::KivEffectComp* randomTile (juce::Random& random) const
    {
        const auto count = chain().getNumItems();
        return count > 0 ? chain().getItem (random.nextInt (count)) : nullptr;
    }

    static juce::DragAndDropTarget::SourceDetails dragOf (dori::KivEffectComp* tile, juce::Point<int> position)
    {
        return { dori::KivEffectsChain::dragDescription, tile, position };
    }

    /** A point over the well at the slot, as the pointer would be while dragging over it. */
    juce::Point<int> wellCentre (int slot) const
    {
        const auto& wells = chain().getSlotRects();
        return wells[juce::jlimit (0, wells.size() - 1, slot)].getCentre();
    }

    /** Where a tile stands (or is gliding to), in the chain's coordinates. */
    static juce::Rectangle<int> placeOf (dori::KivEffectComp* tile)
    {
        return juce::Desktop::getInstance().getAnimator().getComponentDestination (tile);
    }

    /** A palette-like tile of a catalogue effect carried into the chain and dropped, as the tile overlay's drag
        ends: moved over the chain to the well, dropped there, then told the chain it came in.
    */
    juce::String dropFromPalette (int effectId, int slot)
    {
        auto* tile = device->getEffectFactory()->createEffectCompById (effectId);

        if (tile == nullptr)
            return " (no tile)";

        tile->setOverlayMode (dori::KivEffectComp::paletteOverlay);
        const auto position = wellCentre (slot);
        chain().effectDragStarted();
        chain().itemDragMove (dragOf (tile, position));
        chain().itemDragMove (dragOf (tile, position));
        chain().itemDropped (dragOf (tile, position));
        chain().effectDragEnded();

        if (tile->getParentComponent() != &chain())
        {
            // The chain did not take it (a chain the pedal's data already overfills): nobody holds it.
            delete tile;
            return " (not taken)";
        }

        chain().itemDroppedIn (tile, chain().indexOf (tile));
        chain().layoutItems (true);
        return " at " + juce::String (chain().indexOf (tile));
    }

    /** A tile moved through the chain's own drag path to the well, then the chain told of the move. */
    juce::String moveTile (dori::KivEffectComp* tile, int slot)
    {
        const auto from = chain().indexOf (tile);
        const auto position = wellCentre (slot);
        chain().effectDragStarted();
        tile->beingDragged = true;

        for (int i = 0; i < 3; ++i)
            chain().itemDragMove (dragOf (tile, position));

        chain().itemDropped (dragOf (tile, position));
        tile->beingDragged = false;
        chain().effectDragEnded();
        const auto to = chain().indexOf (tile);

        if (to >= 0 && to != from)
            chain().itemMoved (tile, from, to);

        chain().layoutItems (true);
        return juce::String (from) + " -> " + juce::String (to);
    }

    /** A tile dragged out of the chain and released outside: the chain lets it go, and it is deleted. */
    juce::String dragOut (dori::KivEffectComp* tile)
    {
        const auto from = chain().indexOf (tile);
        const auto position = placeOf (tile).getCentre();
        chain().effectDragStarted();
        tile->beingDragged = true;
        chain().itemDragMove (dragOf (tile, position));
        chain().itemDragExit (dragOf (tile, position));
        chain().effectDragEnded();

        if (tile->getParentComponent() != nullptr)
            return " (still held)";

        chain().itemDraggedOut (tile, from);
        delete tile;
        return " " + juce::String (from);
    }

    /** A user's turn of the row's control to another value; the row stores it and sends its change. */
    static juce::String turn (dori::KivParamEditorBase& row, juce::Random& random)
    {
        const auto before = row.getValue();

        if (auto* number = dynamic_cast<dori::KivParamEditorNum*> (&row))
        {
            auto& knob = number->getKnob();
            const auto interval = knob.getInterval() > 0 ? knob.getInterval() : 1.0;
            const auto steps = juce::roundToInt ((knob.getMaximum() - knob.getMinimum()) / interval);

            if (steps < 1)
                return " (a knob without range)";

            auto value = knob.getMinimum() + interval * random.nextInt (steps + 1);

            if (value == knob.getValue())
                value = value > knob.getMinimum() ? value - interval : value + interval;

            knob.setValue (value, juce::sendNotificationSync);
            return " knob " + juce::String (before) + " -> " + juce::String (row.getValue());
        }

        if (auto* list = dynamic_cast<dori::KivParamEditorNumList*> (&row))
        {
            auto& knob = list->getKnob();
            const auto top = juce::roundToInt (knob.getMaximum());

            if (top < 1)
                return " (a list of one)";

            auto value = random.nextInt (top + 1);

            if (value == juce::roundToInt (knob.getValue()))
                value = (value + 1) % (top + 1);

            knob.setValue (value, juce::sendNotificationSync);
            return " list " + juce::String (before) + " -> " + juce::String (row.getValue());
        }

        if (auto* choice = dynamic_cast<dori::KivParamEditorEnum*> (&row))
        {
            auto& box = choice->getComboBox();

            if (box.getNumItems() < 2)
                return " (a choice of one)";

            auto item = random.nextInt (box.getNumItems());

            if (box.getItemId (item) == box.getSelectedId())
                item = (item + 1) % box.getNumItems();

            box.setSelectedId (box.getItemId (item), juce::sendNotificationSync);
            return " choice " + juce::String (before) + " -> " + juce::String (row.getValue());
        }

        if (auto* toggle = dynamic_cast<dori::KivParamEditorBool*> (&row))
        {
            auto& button = toggle->getSwitch();
            button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
            return " switch " + juce::String (before) + " -> " + juce::String (row.getValue());
        }

        // Any other kind of row: its value set, then its change sent, as its control does.
        row.setValue (before + 1);
        row.sendChangeMessage();
        return " row " + juce::String (before) + " -> " + juce::String (row.getValue());
    }

    bool isRhythm (const dori::KivEffectComp* tile) const
    {
        return tile != nullptr && tile->getEffect() != nullptr &&
               tile->getEffect()->getId() == dori::KivEffectInfo::rhythmId && device->hasRhythm();
    }

    std::shared_ptr<dori::KivDevice> device, decoder;
    std::shared_ptr<dori::KivEditorManager> view;
    dori::VirtualZxNPedal* zxnPedal = nullptr;
    dori::VirtualPedal* classicPedal = nullptr;
    juce::Array<int> menuIds;
    int refusals = 0;
};

TEST_P (EffectsChainRandomWalk, EveryStepLeavesThePageShowingExactlyTheChainAndValuesThePedalHolds)
{
    const auto& walked = GetParam();
    const auto seed = juce::SystemStats::getEnvironmentVariable ("CORVANE_CHAIN_WALK_SEED", "25301").getLargeIntValue();
    const auto steps = juce::SystemStats::getEnvironmentVariable ("CORVANE_CHAIN_WALK_STEPS", "300").getIntValue();

    openOn (walked);

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (rest (10000)) << walked.model << ": the pedal and the program never settled after opening";
    clearPedalLog();

    {
        const auto faults = check();
        ASSERT_TRUE (faults.isEmpty()) << walked.model << " before the walk:\n" << faults.joinIntoString ("\n");
    }

    juce::Random random (seed);
    juce::StringArray recent;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    double spent[(int)Action::count] = {};
    int taken[(int)Action::count] = {};
    int refusedSteps = 0, changingSteps = 0;
    auto lastHeld = pedalEditBuffer();

    for (int step = 1; step <= steps; ++step)
    {
        const auto roll = random.nextInt (100);
        const auto action = roll < 13   ? Action::append
                            : roll < 24 ? Action::drop
                            : roll < 34 ? Action::reorder
                            : roll < 43 ? Action::replace
                            : roll < 50 ? Action::remove
                            : roll < 55 ? Action::dragOut
                            : roll < 65 ? Action::toggle
                            : roll < 70 ? Action::reset
                            : roll < 94 ? Action::knob
                                        : Action::select;

        // Now and then the next step comes before the last one reached the pedal, on top of the damper.
        const bool quick = random.nextInt (100) < 10;
        const auto refusalsBefore = refusals;
        const auto actionStart = juce::Time::getMillisecondCounterHiRes();
        juce::String what = juce::String (step) + (quick ? " quick " : " ") + nameOf (action);

        switch (action)
        {
            case Action::append:
            {
                const auto id = randomMenuId (random);
                what << " 0x" << juce::String::toHexString (id);
                view->appendEffect (id);
                break;
            }

            case Action::drop:
            {
                const auto id = randomMenuId (random);
                const auto slot = random.nextInt (chain().getSlotCount());
                what << " 0x" << juce::String::toHexString (id) << " over well " << slot;

                // Mostly the drag's own path; sometimes the tile is put in place and the chain only told.
                if (random.nextInt (4) != 0)
                {
                    what << dropFromPalette (id, slot);
                }
                else if (auto* tile = device->getEffectFactory()->createEffectCompById (id))
                {
                    const auto index = random.nextInt (chain().getNumItems() + 1);
                    tile->getEffect()->setOnState (1);
                    chain().insertItem (tile, index);
                    chain().layoutItems (true);
                    chain().itemDroppedIn (tile, index);
                    what << " put at " << index;
                }

                break;
            }

            case Action::reorder:
            {
                auto* tile = randomTile (random);

                if (tile == nullptr || chain().getNumItems() < 2)
                {
                    what << " (too few tiles)";
                    break;
                }

                what << " " << moveTile (tile, random.nextInt (chain().getSlotCount()));
                break;
            }

            case Action::replace:
            {
                const auto id = randomMenuId (random);
                what << " tile " << chain().getSelectedIndex() << " by 0x" << juce::String::toHexString (id);
                view->replaceSelectedEffect (id);
                break;
            }

            case Action::remove:
                what << " tile " << chain().getSelectedIndex();
                view->removeSelectedEffect();
                break;

            case Action::dragOut:
            {
                auto* tile = randomTile (random);

                if (tile == nullptr)
                {
                    what << " (no tiles)";
                    break;
                }

                what << dragOut (tile);
                break;
            }

            case Action::toggle:
            {
                // The rhythm's switch opens the drums popup instead; the walk leaves it alone.
                if (random.nextBool())
                {
                    auto* tile = randomTile (random);

                    if (tile == nullptr || isRhythm (tile))
                    {
                        what << " (no tile to switch)";
                        break;
                    }

                    what << " tile " << chain().indexOf (tile);
                    chain().toggleEffectOnOff (tile);
                }
                else
                {
                    auto& onOff = page().getOnOffSwitch();

                    if (! onOff.isVisible() || isRhythm (chain().getItem (chain().getSelectedIndex())))
                    {
                        what << " (no switch)";
                        break;
                    }

                    what << " switch of tile " << chain().getSelectedIndex();
                    onOff.setToggleState (! onOff.getToggleState(), juce::sendNotificationSync);
                }

                break;
            }

            case Action::reset:
                what << " tile " << chain().getSelectedIndex();
                view->resetSelectedEffect();
                break;

            case Action::knob:
            {
                const auto& rows = page().getParamEditors();
                std::vector<dori::KivParamEditorBase*> shown;

                for (const auto& row : rows)
                    if (row->isVisible())
                        shown.push_back (row.get());

                if (shown.empty())
                {
                    what << " (no rows)";
                    break;
                }

                const auto r = random.nextInt ((int)shown.size());
                what << " tile " << chain().getSelectedIndex() << " row " << r << turn (*shown[(size_t)r], random);
                break;
            }

            case Action::select:
            {
                auto* tile = randomTile (random);

                if (tile == nullptr)
                {
                    what << " (no tiles)";
                    break;
                }

                what << " tile " << chain().indexOf (tile);
                tile->setToggleState (true, juce::sendNotificationSync);
                break;
            }

            case Action::count:
                break;
        }

        // Changes sent by the page reach the view on the message loop.
        pump();

        if (refusals != refusalsBefore)
        {
            what << " (refused)";
            ++refusedSteps;
        }

        recent.add (what);

        if (recent.size() > 12)
            recent.remove (0);

        const auto where = [&]
        {
            return "seed " + juce::String (seed) + ", " + walked.model + " step " + juce::String (step) + " (" + what +
                   ")\nlast steps:\n" + recent.joinIntoString ("\n");
        };

        if (quick && step < steps)
            continue;

        ASSERT_TRUE (rest()) << where() << "\nthe edit never reached the pedal's edit buffer: " << restState();
        clearPedalLog();

        const auto faults = check();
        ASSERT_TRUE (faults.isEmpty()) << where() << "\n" << faults.joinIntoString ("\n");

        if (const auto held = pedalEditBuffer(); held != lastHeld)
        {
            ++changingSteps;
            lastHeld = held;
        }

        spent[(int)action] += juce::Time::getMillisecondCounterHiRes() - actionStart;
        ++taken[(int)action];
    }

    for (int i = 0; i < (int)Action::count; ++i)
        std::printf ("[ walk     ] %-9s %4d steps, %6.1f ms each\n", nameOf ((Action)i), taken[i],
                     taken[i] > 0 ? spent[i] / taken[i] : 0.0);

    std::printf ("[ walk     ] %s: seed %lld, %d steps (%d changed the pedal's patch, %d refused by the family) in "
                 "%.1f s\n",
                 walked.model, (long long)seed, steps, changingSteps, refusedSteps,
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
}

INSTANTIATE_TEST_SUITE_P (OnThreePedals, EffectsChainRandomWalk,
                          ::testing::Values (WalkedPedal{ "V3i", "2.20", true }, WalkedPedal{ "Z1u", "1.00", true },
                                             WalkedPedal{ "R1ad", "1.30", false }),
                          [] (const ::testing::TestParamInfo<WalkedPedal>& info)
                          { return std::string (info.param.model); });

} // namespace
