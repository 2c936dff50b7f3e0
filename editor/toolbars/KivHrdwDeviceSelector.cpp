#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/app/DrawUtils.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/document/KivDevice.h"

#include <map>

namespace dori
{

namespace
{
const juce::Colour openTextColour (52, 59, 61);
const juce::Colour waitingColour (69, 80, 92);
const juce::Colour waitingTextColour (227, 231, 234);
constexpr int spinnerRepaintMs = 50;

/** What the selectors of one manager share: how many of them live, and how many list changes one of them
    has acted on. Every selector of a manager hears every list change, so a selector that has heard more
    changes than were acted on is the first of its round.
*/
struct ListRound
{
    int selectors = 0;
    int listChangesActedOn = 0;
};

std::map<const KivDeviceManager*, ListRound>& rounds()
{
    static std::map<const KivDeviceManager*, ListRound> perManager;
    return perManager;
}
} // namespace

KivHrdwDeviceSelector::KivHrdwDeviceSelector (KivDeviceManager* manager)
    : deviceManager (manager)
{
    setTextWhenNothingSelected ("Waiting for device to connect...");
    setTextWhenNoChoicesAvailable ("No device chosen");
    setOpaque (true);
    setEnabled (false);
    addListener (this);

    if (deviceManager != nullptr)
    {
        auto& round = rounds()[deviceManager];
        ++round.selectors;
        listChangesHeard = round.listChangesActedOn;
        deviceManager->addListener (this);
    }
}

KivHrdwDeviceSelector::~KivHrdwDeviceSelector()
{
    removeListener (this);
    stopTimer();

    if (deviceManager != nullptr)
    {
        deviceManager->removeListener (this);

        auto found = rounds().find (deviceManager);

        if (found != rounds().end() && --found->second.selectors <= 0)
            rounds().erase (found);
    }
}

//==============================================================================
void KivHrdwDeviceSelector::tryOpenDeviceAsync (int index)
{
    if (deviceManager == nullptr)
        return;

    // Weak: a request still on its way when the program shuts down finds no manager and does nothing.
    // Taken before the question, whose modal loop may delete this selector with its view.
    std::weak_ptr<KivDeviceManager> manager = deviceManager->weak_from_this();

    // The patch shown in the client window's editor goes with its pedal: its view may keep it.
    if (auto* client = findParentComponentOfClass<cmn::ClientWndBase>())
    {
        if (const auto editor = client->getEditorView())
        {
            const auto shown = std::dynamic_pointer_cast<KivDevice> (editor->getDocument());

            if (shown != nullptr && shown->isDeviceOpen() && ! editor->canClose (false))
                return;
        }
    }

    juce::MessageManager::callAsync (
        [manager, index]
        {
            if (auto m = manager.lock())
                m->openDevice (index);
        });
}

void KivHrdwDeviceSelector::showMessage (const juce::String& text, int milliseconds)
{
    if (text.isEmpty())
        return;

    startTimer (milliseconds);
    message = text;
    repaint();
}

void KivHrdwDeviceSelector::timerCallback()
{
    message.clear();
    stopTimer();
    repaint();
}

//==============================================================================
void KivHrdwDeviceSelector::fillItems()
{
    const auto names = deviceManager->getDeviceNames();

    for (int i = 0; i < names.size(); ++i)
        addItem (names[i], i + 1);
}

void KivHrdwDeviceSelector::deviceScanFinished()
{
    if (scannedOnce)
        return;

    scannedOnce = true;
    repaint();
}

void KivHrdwDeviceSelector::deviceListChanged()
{
    const auto previous = getSelectedId() > 0 ? getItemText (getSelectedItemIndex()) : juce::String();

    clear (juce::dontSendNotification);
    setEnabled (false);

    if (deviceManager == nullptr)
        return;

    // Marked before anything can ask the user: the question runs a modal loop, in which the other selectors
    // are not told of this change yet, and when they are, they find it taken care of.
    auto& round = rounds()[deviceManager];
    const bool firstToHear = ++listChangesHeard > round.listChangesActedOn;

    if (firstToHear)
        round.listChangesActedOn = listChangesHeard;

    fillItems();

    if (getNumItems() == 0 || ! firstToHear)
        return;

    tryOpenDeviceAsync (juce::jmax (0, deviceManager->getDeviceNames().indexOf (previous)));
}

void KivHrdwDeviceSelector::deviceOpened()
{
    if (deviceManager == nullptr || ! deviceManager->isDeviceOpen())
    {
        setEnabled (false);
        return;
    }

    const auto name = deviceManager->getCurrentDeviceName();

    if (getNumItems() == 0)
        fillItems();

    for (int i = 0; i < getNumItems(); ++i)
    {
        if (getItemText (i) == name)
        {
            setSelectedItemIndex (i, juce::dontSendNotification);
            setEnabled (true);
            return;
        }
    }

    setEnabled (false);
}

void KivHrdwDeviceSelector::deviceClosed()
{
    setEnabled (false);
}

void KivHrdwDeviceSelector::memoryUsageChanged()
{
    repaint();
}

void KivHrdwDeviceSelector::comboBoxChanged (juce::ComboBox* box)
{
    if (box != this || deviceManager == nullptr)
        return;

    const auto id = getSelectedId();

    if (id <= 0)
        return;

    // The choice shows only once the pedal is open (deviceOpened). Meanwhile, and when the opening failed,
    // the pedal that is still current is shown again.
    setSelectedId (0, juce::dontSendNotification);
    setEnabled (false);
    deviceManager->openDevice (id - 1);
    deviceOpened();
}

//==============================================================================
void KivHrdwDeviceSelector::showPopup()
{
    // With a single pedal there is nothing to choose. The box marked its list open before calling here; it
    // opens the list again only once told that it closed.
    if (! isEnabled() || getNumItems() <= 1)
    {
        hidePopup();
        return;
    }

    setMouseOver (false);

    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            it.getItem().isTicked = it.getItem().itemID == selectedId;

    int itemHeight = 0;

    for (auto* child : getChildren())
        if (auto* textBox = dynamic_cast<juce::Label*> (child))
            itemHeight = textBox->getHeight();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (itemHeight)
                             .withItemThatMustBeVisible (selectedId);

    juce::WeakReference<KivHrdwDeviceSelector> self (this);

    menu.showMenuAsync (options,
                        [self, selectedId] (int chosenId)
                        {
                            if (self == nullptr)
                                return;

                            // However the list closed (Escape, the open pedal, a click outside), a later click
                            // opens it again.
                            self->hidePopup();

                            if (chosenId > 0 && chosenId != selectedId)
                                self->tryOpenDeviceAsync (chosenId - 1);
                        });
}

void KivHrdwDeviceSelector::resized()
{
    cmn::AppComboBox::resized();

    // The selector paints its text itself.
    for (auto* child : getChildren())
        if (auto* textBox = dynamic_cast<juce::Label*> (child))
            textBox->setBounds ({});
}

//==============================================================================
juce::String KivHrdwDeviceSelector::getDisplayText()
{
    auto text = getText();

    if (deviceManager == nullptr)
        return text;

    const auto& version = deviceManager->getDeviceFirmwareVersion (text);

    if (version.isNotEmpty())
        text << " v. " << version;

    // The maker's name on every model says nothing in a chooser of the maker's pedals.
    text = text.replace ("Vora", {}).trim();

    if (deviceManager->currentDeviceSupportsEffectInstall())
    {
        // The pedals answer the share of their memory that is still free; the figure is the share in use,
        // rounded as a whole (a truncated whole with a rounded tenth showed 57.96 as "57.0").
        const auto inUse = juce::jlimit (0.0, 100.0, 100.0 - deviceManager->getCurrentMemoryUsagePercent());
        text << ",   Mem.: " << juce::String (inUse, 1) << "%";
    }

    return text;
}

void KivHrdwDeviceSelector::paint (juce::Graphics& g)
{
    if (isEnabled())
        paintOpen (g);
    else
        paintWaiting (g);
}

juce::Rectangle<int> KivHrdwDeviceSelector::getOpenTextArea() const
{
    const auto w = getWidth(), h = getHeight();

    // Beside the arrow's square when there is a choice.
    const auto textWidth = getNumItems() > 1 ? w - juce::jmin (w, h) : w;
    return { 2, 1, juce::jmax (0, textWidth - 4), juce::jmax (0, h - 2) };
}

bool KivHrdwDeviceSelector::isDisplayTextCut()
{
    const auto text = getDisplayText();
    return cmn::AppBase::getLookAndFeel().getBoldFont().getStringWidthFloat (text) >
           (float)getOpenTextArea().getWidth();
}

juce::String KivHrdwDeviceSelector::getTooltip()
{
    // The line keeps the toolbar's width; where that cuts it, the whole line shows under the pointer.
    if (isEnabled() && isDisplayTextCut())
        return getDisplayText();

    return cmn::AppComboBox::getTooltip();
}

void KivHrdwDeviceSelector::paintOpen (juce::Graphics& g)
{
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto w = getWidth(), h = getHeight();
    const bool choosable = getNumItems() > 1;

    juce::Colour on, off;
    KivDrawUtils::getIndicatorColours (on, off);

    auto top = on, bottom = off;

    if (choosable && isMouseOver)
    {
        const bool pressed = isMouseButtonDown();
        top = pressed ? on.darker (0.075f) : on.brighter (0.25f);
        bottom = pressed ? off.darker (0.075f) : off.brighter (0.25f);
    }

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float)h, false));
    g.fillRect (getLocalBounds());

    if (choosable)
    {
        const auto s = juce::jmin (w, h);
        lf.drawDownArrow (g, openTextColour, true, (float)(w - s + 2), 2.0f, (float)juce::jmax (0, s - 4),
                          (float)juce::jmax (0, h - 4));
    }

    g.setColour (openTextColour);
    g.setFont (lf.getBoldFont());
    g.drawText (getDisplayText(), getOpenTextArea(), juce::Justification::centred, true);
}

void KivHrdwDeviceSelector::paintWaiting (juce::Graphics& g)
{
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto w = getWidth(), h = getHeight();

    g.setGradientFill (
        juce::ColourGradient (waitingColour.brighter (0.2f), 0.0f, 0.0f, waitingColour, 0.0f, (float)h, false));
    g.fillRect (getLocalBounds());

    g.setColour (waitingTextColour);
    g.setFont (lf.getDefaultFont());
    g.drawText (message.isNotEmpty() ? message : getTextWhenNothingSelected(), 2, 1, juce::jmax (0, w - 4),
                juce::jmax (0, h - 2), juce::Justification::centred, true);

    const auto l = h / 5;
    const auto m = juce::jmin (2 * l, w);
    cmn::DrawUtils::drawSpinner (g,
                                 { m + l, l, juce::jmax (0, juce::jmin (w - m, h) - 2 * l), juce::jmax (0, h - 2 * l) },
                                 juce::Colours::transparentBlack);

    // The spinner turns for as long as the selector waits.
    juce::Component::SafePointer<KivHrdwDeviceSelector> self (this);
    juce::Timer::callAfterDelay (spinnerRepaintMs,
                                 [self]
                                 {
                                     if (self != nullptr)
                                         self->repaint();
                                 });
}

} // namespace dori
