/*
 * Keeps a panel's modified flag, turns user edits into change messages and draws the background
 * and frame the panels share. Both setters raise the flag but differ in when they send. The way
 * from a component to its editor view is a function installed from outside through
 * editorManagerFinder.
 */
#include "editor/param_controls/KivBaseEditor.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/param_controls/KivPopupMenus.h"

namespace dori
{

KivBaseEditor::KivBaseEditor (KivDeviceManager* manager, KivDevice* shownDevice)
    : deviceManager (manager)
    , device (shownDevice)
{
    // paint fills the whole bounds, so JUCE need not draw what lies behind.
    setOpaque (true);
}

KivBaseEditor::~KivBaseEditor() = default;

// Sends on every call, even if the flag is already up, so each further edit is reported. While
// messages are held the flag still rises, silently.
void KivBaseEditor::markModified()
{
    modified = true;

    if (! changeMessagesHeld)
        sendChangeMessage();
}

// Clearing is silent, so a listener can reset the flag without calling itself again.
// changeMessagesHeld is not consulted here.
void KivBaseEditor::setModified (bool value)
{
    if (modified == value)
        return;

    modified = value;

    if (modified)
        sendChangeMessage();
}

void KivBaseEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, true);
}

void KivBaseEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showPatchMenu();
}

void KivBaseEditor::showPatchMenu()
{
    if (device != nullptr)
        KivPopupMenus::showPatchPopupMenu (device->hasExpressionPedal(), device->isCurrentCellExtra());
}

int KivBaseEditor::getSpacing()
{
    return juce::roundToInt (cmn::AppBase::getFontHeightUnit() / 3.3);
}

void KivBaseEditor::paintBackground (juce::Graphics& g, juce::Component* component, bool withFrame)
{
    if (component == nullptr)
        return;

    g.setColour (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
    g.fillRect (component->getLocalBounds());

    if (withFrame)
        drawFrame (g, component->getLocalBounds());
}

void KivBaseEditor::drawFrame (juce::Graphics& g, const juce::Rectangle<int>& bounds)
{
    // Bounds of 100 by 40 give a frame of 94 by 34; below 6 pixels the size stops at 0 instead of
    // going negative.
    const juce::Rectangle<int> frame (bounds.getX() + 3, bounds.getY() + 3, juce::jmax (0, bounds.getWidth() - 6),
                                      juce::jmax (0, bounds.getHeight() - 6));
    g.setColour (cmn::AppBase::getLookAndFeel().outlineColour);
    g.drawRoundedRectangle (frame.toFloat(), (float)(2 * getSpacing()), 1.0f);
}

cmn::Seam<KivBaseEditor::EditorManagerFinder>& KivBaseEditor::editorManagerFinder()
{
    static cmn::Seam<EditorManagerFinder> seam ("The editor view finder (KivEditorManager::install)");
    return seam;
}

KivEditorManager* KivBaseEditor::findEditorManager (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    const auto finder = editorManagerFinder().get();
    // Calling an empty std::function throws, so without an installed finder the answer is null.
    return finder ? finder (component) : nullptr;
}

} // namespace dori
