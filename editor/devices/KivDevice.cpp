#include "editor/devices/KivDevice.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

KivDevice::KivDevice (KivDeviceManager* manager, const juce::String& name, juce::uint8 id)
    : deviceManager (manager)
    , deviceId (id)
    , deviceName (name)
{
}

KivDevice::~KivDevice()
{
    // The store writes its file at the end, with this device's name and under its lock: it goes first.
    descManager.reset();
    effectFactory.reset();
    masterReference.clear();
}

std::shared_ptr<KivEffectFactory> KivDevice::createEffectFactory()
{
    return {};
}

std::shared_ptr<KivDescManager> KivDevice::createDescManager()
{
    return std::make_shared<KivDescManager> (this);
}

std::shared_ptr<KivEffectFactory> KivDevice::getEffectFactory()
{
    const juce::ScopedLock sl (deviceLock);

    if (effectFactory == nullptr)
        effectFactory = createEffectFactory();

    return effectFactory;
}

std::shared_ptr<KivDescManager> KivDevice::getDescManager()
{
    const juce::ScopedLock sl (deviceLock);

    if (descManager == nullptr)
    {
        descManager = createDescManager();
        initDescManager (descManager);

        // Without this the store would write empty texts over the user's saved descriptions at closing.
        if (descManager != nullptr)
            descManager->loadDescriptions();
    }

    return descManager;
}

juce::String KivDevice::getCellName (int cell)
{
    return "Cell " + getCellNumberText (cell) + " name";
}

juce::String KivDevice::getCellDescription (int cell)
{
    const juce::ScopedLock sl (deviceLock);

    if (cell < 0 || cell >= getCellCount() || descManager == nullptr)
        return {};

    return descManager->getDescription (cell);
}

void KivDevice::setCellDescription (int cell, const juce::String& description)
{
    const juce::ScopedLock sl (deviceLock);

    if (cell >= 0 && cell < getCellCount())
        getDescManager()->setDescription (cell, description);
}

void KivDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    const juce::ScopedLock sl (deviceLock);

    // Cells go when the device closes while workers may still be writing: a cell outside the list is ignored.
    if (cell < 0 || cell >= getCellCount())
        return;

    while (cells.size() <= cell)
        cells.add (nullptr);

    cells.set (cell, data);
}

const std::shared_ptr<KivRawPresetData>& KivDevice::getCellRawData (int cell)
{
    static const std::shared_ptr<KivRawPresetData> none;
    const juce::ScopedLock sl (deviceLock);

    if (cell < 0 || cell >= getCellCount() || cell >= cells.size())
        return none;

    return cells.getReference (cell);
}

} // namespace dori
