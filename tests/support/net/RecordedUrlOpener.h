#pragma once

#include "common/base/UrlOpener.h"

#include <juce_core/juce_core.h>

namespace test
{

/** While it lives, the addresses the program hands to the desktop's opener are recorded instead of opened. The
    opener may be called from any thread, so the record is locked.
*/
class RecordedUrlOpener
{
public:
    RecordedUrlOpener()
        : previous (cmn::UrlOpener::setFunction (
              [this] (const juce::URL& url)
              {
                  const juce::ScopedLock sl (lock);
                  opened.add (url.toString (true));
                  return true;
              }))
    {
    }

    ~RecordedUrlOpener() { cmn::UrlOpener::setFunction (previous); }

    juce::StringArray getOpened() const
    {
        const juce::ScopedLock sl (lock);
        return opened;
    }

private:
    juce::CriticalSection lock;
    juce::StringArray opened;
    cmn::UrlOpener::Function previous;

    JUCE_DECLARE_NON_COPYABLE (RecordedUrlOpener)
};

} // namespace test
