// Ends a fuzz run at the framework's first failed assertion, which would otherwise be logged and passed over.
#pragma once

#include <juce_core/juce_core.h>

namespace fuzz
{

/** The logger of every fuzz target: the fuzz build routes the framework's failed assertions through the logger
    (JUCE_LOG_ASSERTIONS), and this one aborts on those an input meets, so that libFuzzer keeps the input as a
    crash; those at start-up and exit are only written out. Any other
    message goes to the standard error as the framework's own output would.
*/
class AssertionAbort : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override;

    /** Made the current logger before any fuzzer code runs (a static object in AssertionAbort.cpp). */
    static AssertionAbort& getInstance();
};

} // namespace fuzz
