/*
 * Checks a definition text and leaves behind a result and a report. The constructor and later
 * calls share one path: check clears both, walks the models in document order and compares the
 * firmware each one names with the newest the system knows. A failure part-way keeps the report
 * lines of the models before it.
 */
#include "editor/devices/nfour_modules/ZxNFirmwareChecker.h"

#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/nfour_modules/ZxNEffectLibrary.h"

namespace dori
{

ZxNFirmwareChecker::ZxNFirmwareChecker (const juce::String& json)
{
    check (json);
}

ZxNFirmwareChecker::~ZxNFirmwareChecker() = default;

juce::Result ZxNFirmwareChecker::check (const juce::String& json)
{
    result = juce::Result::ok();
    report = {};

    juce::var document;
    ZxNEffectLibrary::parseJson (json, document);

    const auto* models = document["models"].getArray();

    if (models == nullptr || models->isEmpty())
    {
        result = juce::Result::fail ("Invalid the library definition: models definition not found or invalid");
        return result;
    }

    for (const auto& model : *models)
    {
        if (! model.hasProperty ("modelId") || ! model.hasProperty ("modelVersion"))
        {
            result = juce::Result::fail ("Invalid the library definition: the model definition not found or invalid");
            return result;
        }

        const auto* descriptor =
            ZxNEffectLibrary::getModelDescriptor (ZxNEffectLibrary::parseHex (model["modelId"].toString()));

        // The empty list is ruled out here, so getNewestFirmware is asked only of a model that has
        // a version to give.
        if (descriptor == nullptr || descriptor->supportedFirmware.isEmpty())
            continue;

        const auto named = model["modelVersion"].toString();
        const auto& newest = descriptor->getNewestFirmware();

        // A test for different text, not for order: an older named version is reported too.
        if (newest != named)
            report << descriptor->displayName << " has new firmware."
                   << " Was: " << newest << " Now: " << named << "\r\n";
    }

    return result;
}

} // namespace dori
