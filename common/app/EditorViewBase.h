#pragma once

#include "common/app/DocBase.h"
#include "common/app/ViewBase.h"

namespace cmn
{

/** The view that edits one document. It holds the document for its whole life, so the document outlives
    every view that edits it. As a change broadcaster it tells others (the client window) of its own changes.
*/
class EditorViewBase
    : public ViewBase
    , public juce::ChangeBroadcaster
    , public juce::ChangeListener
{
public:
    explicit EditorViewBase (std::shared_ptr<DocBase> documentToEdit);

    /** Edits a fresh, empty document of its own. */
    EditorViewBase();

    ~EditorViewBase() override;

    const std::shared_ptr<DocBase>& getDocument() const { return document; }

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** Registered nowhere by the base; a subclass listens where it needs to. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Asked before the application closes; returns true to allow it. With askUser the view may ask the
        user, for instance whether to save changes.
    */
    virtual bool canClose (bool askUser) = 0;

    /** True when the lobby is placed over this view, false when the lobby has gone again. */
    virtual void lobbyVisibilityChanged (bool lobbyShown) = 0;

private:
    const std::shared_ptr<DocBase> document;

    JUCE_DECLARE_NON_COPYABLE (EditorViewBase)
};

} // namespace cmn
