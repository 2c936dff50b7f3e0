// The file manager's seams set for a fuzzer run, shared by the targets that read patch files.
#pragma once

#include "editor/model/KivFileManager.h"

namespace fuzz
{

/** No dialog, message box or file chooser of the file manager appears during a run: messages are dropped, every
    question is answered with its first button and every chooser is cancelled.
*/
inline void keepFileManagerQuiet()
{
    dori::KivFileManager::setMessageSeam ([] (bool, const juce::String&) {});
    dori::KivFileManager::setQuestionSeam ([] (const juce::String&) { return 0; });
    dori::KivFileManager::setChooserSeam ([] (const dori::KivFileManager::ChooserRequest&)
                                          { return juce::Array<juce::URL>(); });
}

} // namespace fuzz
