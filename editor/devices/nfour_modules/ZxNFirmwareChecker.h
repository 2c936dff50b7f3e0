#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

/** Compares the firmware versions that an effect-library definition names per model ("modelVersion") with the
    newest version the system knows of each model, and reports every model whose versions differ.
*/
class ZxNFirmwareChecker
{
public:
    /** Checks the definition at once. */
    explicit ZxNFirmwareChecker (const juce::String& json);
    virtual ~ZxNFirmwareChecker();

    /** Walks the models; stops at the first model without an id or a version. */
    juce::Result check (const juce::String& json);

    const juce::Result& getResult() const { return result; }

    /** One line per model: "<name> has new firmware. Was: <known> Now: <named>" ending in CR LF. */
    const juce::String& getReport() const { return report; }

private:
    juce::Result result{ juce::Result::ok() };
    juce::String report;

    JUCE_DECLARE_NON_COPYABLE (ZxNFirmwareChecker)
};

} // namespace dori
