/*
 * Builds the rows, list and buttons for one effect's record in the constructor and stacks them
 * from top to bottom. A part whose condition fails is not created, and its null pointer is what
 * the layout and the click handling go by. The patch list reads its rows straight from the record,
 * and a selected row enables the button that goes to the patch. A click becomes an action number
 * and a value, posted as a message to the view, and the call-out is then dismissed.
 */
#include "editor/patch_editor/KivEffectPropertiesComp.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/patch_editor/KivEditorManager.h"

namespace dori
{

namespace
{
// The left margin is repeated on the right: 12 + 356 + 12 gives the panel's 380.
constexpr int left = 12;
constexpr int contentWidth = 356;
constexpr int panelWidth = 380;

// The numbers start at 1 because buttonClicked uses 0 for a click that asks for nothing.
enum Action
{
    installAction = 1,
    uninstallAction = 2,
    goToPatchAction = 3,
    flipFavoriteAction = 4
};
} // namespace

// The record is moved into the member, so the parameter is empty from here on and the body reads
// properties. Components are made first and placed afterwards, because the label column depends on
// the widest label in use.
KivEffectPropertiesComp::KivEffectPropertiesComp (KivEditorManager* view, std::shared_ptr<KivEffectProperties> record)
    : editorView (view)
    , properties (std::move (record))
{
    setOpaque (true);
    const auto& laf = cmn::AppBase::getLookAndFeel();
    const auto rowH = juce::roundToInt (laf.fontHeightUnit * 1.7);

    if (view != nullptr)
        device = view->getDevice().get();

    if (properties != nullptr)
    {
        if (properties->name.isNotEmpty())
            makeRow (categoryLabel, categoryValue, "Category:", properties->category);

        if (properties->dspText.isNotEmpty())
            makeRow (dspLabel, dspValue, "DSP required:", properties->dspText);

        if (properties->version.isNotEmpty())
            makeRow (versionLabel, versionValue, "Version:", properties->version);

        if (properties->installed.isNotEmpty())
        {
            makeRow (installedLabel, installedValue, "Installed:", properties->installed);

            // Offered for an effect that the device reports as installable, and inside this block
            // because the button shares the line of the installed text.
            if (device != nullptr && device->isEffectInstallable (properties->effectId))
            {
                // buttonClicked repeats this comparison, also ignoring case, so caption and action
                // agree: yes gives Uninstall, other texts give Install.
                installButton = std::make_unique<juce::TextButton> (
                    properties->installed.equalsIgnoreCase ("yes") ? "Uninstall" : "Install");
                installButton->addListener (this);
                addAndMakeVisible (*installButton);
            }
        }

        if (! properties->compatibleModels.isEmpty())
            makeRow (availabilityLabel, availabilityValue,
                     "Availability:", properties->compatibleModels.joinIntoString (", "));
    }

    // A missing record counts as no uses: the line then reads "Used in 0 patches:" and no list is
    // made.
    const auto uses = properties != nullptr ? (int)properties->usedInPatches.size() : 0;
    usedInLabel = std::make_unique<cmn::AppLabel> (
        juce::String(), juce::String ("Used in _NUM_ patches:").replace ("_NUM_", juce::String (uses)));
    addAndMakeVisible (*usedInLabel);

    if (properties != nullptr && properties->favorite.isNotEmpty())
    {
        const juce::String tip ("Effect marked as favorites will show up on the top of the 'Effects' list");
        favoriteLabel = std::make_unique<cmn::AppLabel> (juce::String(), "Favorite:");
        favoriteLabel->setTooltip (tip);
        addAndMakeVisible (*favoriteLabel);
        favoriteSwitch = std::make_unique<cmn::SwitchButton>();
        // Set silently and before the listener is added; a notified change would count as a click
        // and flip the favourite.
        favoriteSwitch->setToggleState (properties->favorite.equalsIgnoreCase ("yes"), juce::dontSendNotification);
        favoriteSwitch->setTooltip (tip);
        favoriteSwitch->addListener (this);
        addAndMakeVisible (*favoriteSwitch);
    }

    if (uses > 0)
    {
        patchList = std::make_unique<cmn::AppListBox>();
        patchList->setModel (this);
        patchList->setOutlineThickness (1);
        patchList->setRowHeight (rowH);
        patchList->setOpaque (false);
        addAndMakeVisible (*patchList);

        goToPatchButton = std::make_unique<juce::TextButton> ("Go To Patch");
        // Nothing is selected yet; selectedRowsChanged enables the button once a row is.
        goToPatchButton->setEnabled (false);
        goToPatchButton->addListener (this);
        addAndMakeVisible (*goToPatchButton);
    }

    int labelW = 0;

    for (auto* label : { categoryLabel.get(), dspLabel.get(), versionLabel.get(), installedLabel.get(),
                         availabilityLabel.get(), favoriteLabel.get() })
        if (label != nullptr)
            labelW = juce::jmax (labelW, laf.defaultFont.getStringWidth (label->getText()));

    // One row height is the gap between the columns: a widest label of 100 pixels and rows of 24
    // give a label column of 124 and values 232 wide.
    if (labelW > 0)
        labelW += rowH;

    labelW = juce::jmin (labelW, contentWidth);
    int y = 8;

    // Puts a pair on the current line and moves y to the next, so the order of the calls is the
    // order on screen.
    auto place = [&] (cmn::AppLabel* label, cmn::AppLabel* value)
    {
        label->setBounds (left, y, labelW, rowH);
        value->setBounds (left + labelW, y, contentWidth - labelW, rowH);
        y += rowH;
    };

    // On screen the installed state comes apart from the descriptive rows, below them.
    for (auto [label, value] :
         { std::pair{ categoryLabel.get(), categoryValue.get() }, std::pair{ dspLabel.get(), dspValue.get() },
           std::pair{ versionLabel.get(), versionValue.get() },
           std::pair{ availabilityLabel.get(), availabilityValue.get() } })
        if (label != nullptr)
            place (label, value);

    if (installedLabel != nullptr)
    {
        y += rowH / 4;

        // The button is placed before the pair because place advances y, and both belong on one
        // line.
        if (installButton != nullptr)
        {
            // Beside a short value the button keeps its own width at the right; a wide label column squeezes
            // it into what is left.
            const auto w = contentWidth - 20 - labelW;

            // A label column of 216 leaves w = 120, and 228 is then just where the value column
            // starts, so the fixed place does not reach into the labels. A column of 300 gives a
            // button at 312, 36 wide; above 336 the width would be negative and is set to 0.
            if (w > 119)
                installButton->setBounds (228, y, 120, rowH);
            else if (contentWidth - labelW >= 20)
                installButton->setBounds (left + labelW, y, w, rowH);
            else
                installButton->setBounds (left + labelW, y, 0, rowH);
        }

        place (installedLabel.get(), installedValue.get());
    }

    if (favoriteLabel != nullptr)
    {
        y += rowH / 4;
        favoriteLabel->setBounds (left, y, labelW, rowH);
        favoriteSwitch->setBounds (left + labelW, y, 2 * rowH, rowH);
        y += rowH;
    }

    y += rowH / 2;
    usedInLabel->setBounds (left, y, contentWidth, rowH);
    y += rowH;

    if (patchList != nullptr)
    {
        patchList->setBounds (left, y, contentWidth, 4 * rowH);
        y += 4 * rowH;
        y += rowH / 2;
        goToPatchButton->setBounds (130, y, 120, rowH);
        y += rowH;
    }

    y += rowH / 2;
    // The height is whatever the parts used. resized does nothing, so the positions set above stay
    // as they are.
    setSize (panelWidth, y);
}

KivEffectPropertiesComp::~KivEffectPropertiesComp()
{
    // The list paints through this model up to its own end; it must not outlive it as its model.
    if (patchList != nullptr)
        patchList->setModel (nullptr);
}

void KivEffectPropertiesComp::makeRow (std::unique_ptr<cmn::AppLabel>& label, std::unique_ptr<cmn::AppLabel>& value,
                                       const juce::String& labelText, const juce::String& valueText)
{
    label = std::make_unique<cmn::AppLabel> (juce::String(), labelText);
    value = std::make_unique<cmn::AppLabel> (juce::String(), valueText);
    addAndMakeVisible (*label);
    addAndMakeVisible (*value);
}

void KivEffectPropertiesComp::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

//==============================================================================
int KivEffectPropertiesComp::getNumRows()
{
    return properties != nullptr ? (int)properties->usedInPatches.size() : 0;
}

void KivEffectPropertiesComp::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintListBoxItem (row, g, width, height, selected, false);
}

void KivEffectPropertiesComp::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected,
                                                bool mouseOver)
{
    // The list can ask for rows past the last one to fill its area, and those have no entry in
    // usedInPatches.
    if (row < 0 || row >= getNumRows())
        return;

    auto& laf = cmn::AppBase::getLookAndFeel();
    laf.fillListRowBackground (g, 0, 0, width, height, selected, mouseOver, true);

    const auto& use = properties->usedInPatches[(size_t)row];
    g.setFont (laf.defaultFont);
    g.setColour (laf.textColour);
    g.drawFittedText (use.cellText + "  " + use.patchName, left, 0, width - 2 * left, height,
                      juce::Justification::centredLeft, 1);
}

void KivEffectPropertiesComp::selectedRowsChanged (int)
{
    if (goToPatchButton != nullptr && patchList != nullptr)
        goToPatchButton->setEnabled (patchList->getNumSelectedRows() > 0);
}

juce::MouseCursor KivEffectPropertiesComp::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

// Works out one action and one value from the button, posts them and closes the call-out. The
// record and the list are read here, at the click, so the message needs nothing of the panel.
void KivEffectPropertiesComp::buttonClicked (juce::Button* button)
{
    /** The action reaches the view after the click has been handled. The view and its pedal may be gone by
        then (the pedal lost, the window closed), so both are held weakly and checked when the message runs.
    */
    class HandleCallback : public juce::CallbackMessage
    {
    public:
        HandleCallback (KivEditorManager* view, KivDevice* pedal, int actionToRun, int actionValue)
            : editorView (view)
            , device (pedal)
            , action (actionToRun)
            , value (actionValue)
        {
        }

        void messageCallback() override
        {
            // The view may also have moved on to another device by now. The effect id or patch
            // cell was read for the old one, so the message is dropped unless the device is the
            // same and still open.
            auto* view = editorView.get();

            if (view == nullptr || device == nullptr || view->getDevice().get() != device.get() ||
                ! device->isDeviceOpen())
                return;

            switch (action)
            {
                case installAction:
                    view->setEffectInstalled (value, true);
                    break;
                case uninstallAction:
                    view->setEffectInstalled (value, false);
                    break;
                case goToPatchAction:
                    view->selectPatchRow (value);
                    break;
                case flipFavoriteAction:
                    view->toggleFavoriteEffect (value);
                    break;
                default:
                    break;
            }
        }

    private:
        juce::WeakReference<KivEditorManager> editorView;
        juce::WeakReference<KivDevice> device;
        int action;
        int value;
    };

    if (properties == nullptr || button == nullptr)
        return;

    // The effect id serves three of the actions; going to a patch replaces it by the patch's cell.
    int action = 0;
    int value = properties->effectId;

    if (button == installButton.get())
    {
        action = properties->installed.equalsIgnoreCase ("Yes") ? uninstallAction : installAction;
    }
    else if (button == goToPatchButton.get())
    {
        const auto row = patchList != nullptr ? patchList->getSelectedRow() : -1;

        // Without a selected row the action stays 0: nothing is posted, yet the call-out still
        // closes.
        if (row >= 0 && row < getNumRows())
        {
            action = goToPatchAction;
            value = properties->usedInPatches[(size_t)row].cell;
        }
    }
    else if (button == favoriteSwitch.get())
    {
        action = flipFavoriteAction;
    }

    // Posted before the call-out's own dismissal, so the action runs while the call-out is still open.
    if (action != 0)
        (new HandleCallback (editorView.get(), device.get(), action, value))->post();

    cmn::CallOutDialog::dismiss (findParentComponentOfClass<cmn::CallOutDialog>());
}

} // namespace dori
