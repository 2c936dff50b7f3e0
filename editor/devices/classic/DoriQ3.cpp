/*
 * Ties the shared ZivuvOzoru base to this model's id and code, and turns cell indexes into labels.
 */
#include "editor/devices/classic/DoriQ3.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriQ3::DoriQ3 (KivDeviceManager* manager, const juce::String& name)
    : BaseZoDevice (manager, sysExId, name)
{
}

DoriQ3::~DoriQ3() = default;

juce::String DoriQ3::getModelCode() const
{
    return KivModelDescriptor::q3.modelCode;
}

juce::StringArray DoriQ3::getCompatibleModelCodes() const
{
    return { getModelCode() };
}

juce::String DoriQ3::getCellNumberText (int cell) const
{
    static const char* const letters[] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" };
    // Cell 37 gives "D7". The clamp protects only the letter lookup, so cell 105 would read "J5".
    return letters[juce::jlimit (0, 9, cell / 10)] + juce::String (cell % 10);
}

} // namespace dori
