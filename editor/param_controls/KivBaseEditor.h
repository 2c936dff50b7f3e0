#pragma once

#include "common/base/Seam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dori
{

class KivDevice;
class KivDeviceManager;
class KivEditorManager;

/** The base of the editor view's panels: they never write to the pedal themselves. A panel the user changed
    marks itself modified and sends a change message; the editor view, listening to every panel, writes the
    change and clears the flag.

    Its static helpers give every editor panel, row and popup the same spacing, background and frame.
*/
class KivBaseEditor
    : public juce::Component
    , public juce::ChangeBroadcaster
{
public:
    KivBaseEditor (KivDeviceManager* deviceManager, KivDevice* device);
    ~KivBaseEditor() override;

    virtual juce::String getTitle() { return {}; }
    virtual void initialize() {}
    virtual void updateContent() {}

    /** Sets the flag and, unless change messages are held, tells the editor view. */
    void markModified();

    /** Only a change to true sends a change message. */
    void setModified (bool value);
    bool isModified() const { return modified; }

    KivDeviceManager* getDeviceManager() const { return deviceManager; }
    KivDevice* getDevice() const { return device; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The font-height unit divided by 3.3, rounded: 5 with the standard unit. */
    static int getSpacing();

    /** Fills the component's bounds with the window background and, with the frame, draws drawFrame in them. */
    static void paintBackground (juce::Graphics& g, juce::Component* component, bool withFrame);

    /** The editor frame: a rounded outline 3 pixels inside the bounds. */
    static void drawFrame (juce::Graphics& g, const juce::Rectangle<int>& bounds);

    /** The editor view that holds the component, or null. */
    static KivEditorManager* findEditorManager (juce::Component* component);

    /** The editor view lives in a room above this one: it installs how a component finds it. */
    using EditorManagerFinder = std::function<KivEditorManager*(juce::Component*)>;
    static cmn::Seam<EditorManagerFinder>& editorManagerFinder();

    /** The patch menu for this panel's pedal; the information editor's menu button opens it too. */
    void showPatchMenu();

protected:
    KivDeviceManager* deviceManager;
    KivDevice* device;
    bool modified = false;

    /** Set by a panel around updates it makes itself, so that they do not reach the editor view as edits. */
    bool changeMessagesHeld = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (KivBaseEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivBaseEditor)
};

} // namespace dori
