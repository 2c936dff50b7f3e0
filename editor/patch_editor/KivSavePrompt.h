#pragma once

#include "editor/patch_editor/KivEditorManager.h"

namespace dori
{

/** The question an editor view asks before it leaves unsaved edits: the program's own box with the auto-save toggle,
    or the seam that answers it instead (tests). The view decides what each answer does.
*/
class KivSavePrompt
{
public:
    /** Answers the question instead of the box; an empty seam brings the box back. */
    static void setSeam (KivEditorManager::SaveQuestionSeam seam);

    /** One of KivEditorManager::SaveAnswer; the question's autoSave holds the toggle as it was left. */
    static int ask (KivEditorManager::SaveQuestion& question);

private:
    /** The box itself: the question, the auto-save toggle and two or three buttons. */
    static int runBox (KivEditorManager::SaveQuestion& question);
};

} // namespace dori
