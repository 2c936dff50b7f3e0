/*
 * Shows the forum in an embedded web view, with a panel below that offers the patch found on the
 * loaded page. Page callbacks drive it: a finished thread page starts a worker that downloads and
 * parses the attachment and posts its result back to the message thread. Panel states go through
 * setPanelState, which first ends a running download and a trial of a patch. The current cell is
 * copied when the browser is made, and a trial puts that copy back when it ends. For an install,
 * the chosen cell and patch go to the forum manager before the command is posted.
 */
#include "editor/online/KivOnlineBrowser.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/base/AddressEscapes.h"
#include "common/base/UrlOpener.h"
#include "common/controls/CallOutDialog.h"
#include "common/controls/PopupMenuButton.h"
#include "common/controls/SvgDrawableButton.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivForumRequests.h"
#include "editor/online/KivWebViewSupport.h"

#include <string>

namespace dori
{

namespace
{
constexpr int offlinePageResource = 157;
constexpr int patchIconResource = 116;
constexpr int expandIconResource = 23;
constexpr int collapseIconResource = 22;
constexpr int panelSlideMilliseconds = 300;

// One callback for the whole program, shared by all browsers. It is empty until setEventSeam fills
// it, and report then does nothing.
KivOnlineBrowser::EventSeam eventSeam;

void report (KivOnlineBrowser::Event event, const juce::String& text)
{
    if (eventSeam)
        eventSeam (event, text);
}

// isForumPath looks for these anywhere in the text, so a match says nothing about the host;
// isForumPage adds that test.
const juce::String threadsPath ("/forums/threads/");
const juce::String forumsPath ("/forums/forums/");

/** The host a web view loads the address from. The framework's domain ends at the first colon, so a user part
    ("http://forum-host:x@other-host/...") would read as the forum's host; a web view also ends the authority at
    a backslash, a query or an anchor.

    Read character by character rather than with the framework's one-argument substring: that copies a string's
    bytes as they are into room sized by their decoding, and an overlong UTF-8 sequence, which the framework takes
    for valid, makes the two differ.
*/
juce::String hostOf (const juce::String& url)
{
    std::wstring text;

    // The loop ends at the terminating null, which getAndAdvance returns as 0.
    for (auto p = url.getCharPointer(); const auto c = p.getAndAdvance();)
        text.push_back ((wchar_t)c);

    size_t schemeEnd = 0;

    while (schemeEnd < text.size() && (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar)text[schemeEnd]) ||
                                       text[schemeEnd] == L'+' || text[schemeEnd] == L'-' || text[schemeEnd] == L'.'))
        ++schemeEnd;

    auto start = text.compare (schemeEnd, 3, L"://") == 0 ? schemeEnd + 3 : 0;

    while (start < text.size() && (text[start] == L'/' || text[start] == L'\\'))
        ++start;

    const auto end = text.find_first_of (L"/\\?#", start);
    auto host = text.substr (start, end == std::wstring::npos ? std::wstring::npos : end - start);

    if (const auto at = host.rfind (L'@'); at != std::wstring::npos)
        host.erase (0, at + 1);

    // The forum's hosts are names: a port is no part of one.
    return juce::String (host.substr (0, host.find (L':')).c_str());
}

// Saved bytes, trial bytes and the cell's own data are kept as separate objects by cloning, so a
// change to one does not reach another. Null stays null.
std::shared_ptr<KivRawPresetData> copyOf (const std::shared_ptr<KivRawPresetData>& data)
{
    return data != nullptr ? KivRawPresetData::clone (*data) : nullptr;
}

/** A worker's hold on the device while it reads with it, let go of on the message thread: the pedal may have been
    closed meanwhile, and then this hold is the last one, whose end destroys the device with its timers and
    broadcasters, which belong to the message thread. Once the message loop has ended (the program quits) no
    message is taken any more, and the hold ends where it is.
*/
class MessageThreadHold
{
public:
    explicit MessageThreadHold (std::shared_ptr<KivDevice> deviceToHold)
        : held (std::move (deviceToHold))
    {
    }

    ~MessageThreadHold()
    {
        // Moving empties held, so this thread keeps no reference of its own once the message is
        // posted. The lambda is mutable because reset changes the captured pointer.
        if (held != nullptr)
            juce::MessageManager::callAsync ([device = std::move (held)]() mutable { device.reset(); });
    }

    KivDevice* get() const { return held.get(); }

private:
    std::shared_ptr<KivDevice> held;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
} // namespace

//==============================================================================================================
/** The download of one thread's patch. It keeps nothing of the browser but a weak reference made on the message
    thread, and of the forum manager only its gate, so it may outlive both: a browser that goes asks it to stop
    and retires it without waiting; it then ends alone and its result is dropped.
*/
class KivOnlineBrowser::DownloadPatchThread : public juce::Thread
{
public:
    // Runs on the message thread and gathers all that run needs, so the worker does not reach into
    // the browser. The device is held weakly: a slow download must not keep a closed pedal alive.
    DownloadPatchThread (KivOnlineBrowser& browser, int id, int serialNumber)
        : juce::Thread ("Download patch thread")
        , owner (&browser)
        , forum (browser.forumManager.getWorkerGate())
        , device (browser.sharedDevice)
        , threadId (id)
        , serial (serialNumber)
    {
    }

    // A negative time waits for the end without a limit and never kills the thread. retire keeps
    // running threads in its list, so a thread it destroys has nothing left to wait for.
    ~DownloadPatchThread() override { stopThread (-1); }

    void run() override;

    /** Asks it to stop; a thread still going is kept until it has ended. */
    static void retire (std::unique_ptr<DownloadPatchThread> thread);

private:
    const juce::WeakReference<KivOnlineBrowser> owner;
    const std::shared_ptr<KivForumManager::WorkerGate> forum;
    const std::weak_ptr<KivDevice> device;
    const int threadId;
    // Compared with downloadSerial in downloadFinished, to tell this download's result from that
    // of an earlier one.
    const int serial;
};

void KivOnlineBrowser::DownloadPatchThread::retire (std::unique_ptr<DownloadPatchThread> thread)
{
    // The list belongs to no browser, so a thread in it can outlast the one that started it. Ended
    // threads are removed at the next call, whichever browser makes it.
    static juce::CriticalSection lock;
    static std::vector<std::unique_ptr<DownloadPatchThread>> retired;
    const juce::ScopedLock sl (lock);

    retired.erase (
        std::remove_if (retired.begin(), retired.end(), [] (const auto& t) { return ! t->isThreadRunning(); }),
        retired.end());

    // Null is an ordinary argument: callers pass downloadThread on whether or not a download runs,
    // and the call still clears out ended threads.
    if (thread == nullptr)
        return;

    // Not waited for: a read sees the request within 50 ms, and that wait, on top of the window being drawn
    // again as the browser leaves, took the message thread's hold past 100 ms.
    thread->signalThreadShouldExit();

    // A thread that ended between the request and this test is not kept; it is destroyed with the
    // parameter.
    if (thread->isThreadRunning())
        retired.push_back (std::move (thread));
}

// Downloads the thread's attachments, parses the first one with the device's file manager and
// posts one result. It checks for a stop request after the network call, and it ends without a
// message if the device is gone.
void KivOnlineBrowser::DownloadPatchThread::run()
{
    // Without a device nothing could parse the patch, so no request is sent.
    if (device.expired())
        return;

    juce::String title;
    KivAttachmentList attachments;
    const auto error = KivForumRequests::downloadThreadPatch (forum, this, threadId, title, attachments);

    if (threadShouldExit())
        return;

    // The result travels in the message, so nothing of this thread is read once it has gone.
    auto post = [browser = owner, id = serial] (const juce::Result& result, const juce::String& name,
                                                const std::vector<std::shared_ptr<KivPresetInfo>>& patches)
    {
        // The weak reference is looked at on the message thread, where the browser is destroyed,
        // so the browser cannot go between the test and the call.
        juce::MessageManager::callAsync (
            [browser, id, result, name, patches]
            {
                if (auto* b = browser.get())
                    b->downloadFinished (id, result, name, patches);
            });
    };

    // A thread without an attachment is no error: it is posted as ok with an empty list.
    // downloadFinished leads both that and a failure to noPatchState.
    if (error.isNotEmpty() || attachments.empty() || attachments.front() == nullptr)
    {
        post (error.isNotEmpty() ? juce::Result::fail (error) : juce::Result::ok(), {}, {});
        return;
    }

    // Locked only now, after the network wait, and held until run returns, so the file manager
    // stays valid while it parses.
    const MessageThreadHold reader (device.lock());
    auto* files = reader.get() != nullptr ? reader.get()->getFileManager() : nullptr;

    if (files == nullptr)
        return;

    const auto& attachment = *attachments.front();
    // The stream reads the attachment's bytes in place, without a copy (false), so attachments
    // must live as long as the stream. Both are locals of run.
    juce::MemoryInputStream stream (attachment.data, false);
    KivFileManager::PresetList read;
    const auto result = files->readPresetsFromStream (&stream, read, true, attachment.fileName);

    // The title is passed on only with patches that could be read.
    if (result.wasOk())
        post (result, title, { read.begin(), read.end() });
    else
        post (result, {}, {});
}

//==============================================================================================================
class KivOnlineBrowser::RedirectWebBrowserComponent : public juce::WebBrowserComponent
{
public:
    // By default the framework drops the page of a hidden web view. showWebComponent hides this
    // one and shows it again, and the page has to be there still.
    explicit RedirectWebBrowserComponent (KivOnlineBrowser& ownerToUse)
        : juce::WebBrowserComponent (Options{}.withKeepPageLoadedWhenBrowserIsHidden())
        , owner (ownerToUse)
    {
    }

    // The callbacks only pass the call on. The owner holds this view, so the reference stays valid
    // for the view's whole life.
    bool pageAboutToLoad (const juce::String& url) override { return owner.pageAboutToLoad (url); }
    void pageFinishedLoading (const juce::String& url) override { owner.pageFinishedLoading (url); }
    bool pageLoadHadNetworkError (const juce::String& error) override { return owner.pageLoadHadNetworkError (error); }
    void newWindowAttemptingToLoad (const juce::String& url) override { owner.newWindowAttemptingToLoad (url); }

    KivOnlineBrowser& owner;
    // True until the first noPatchState after the view is made, so each browser asks the user once
    // to select a topic and later says that no patch was found.
    bool firstTopicHint = true;
    // The last address that passed isForumPath as its load began; the offline page links back to
    // it.
    juce::String lastForumAddress;
    juce::String errorPageAddress;
};

//==============================================================================================================
class KivOnlineBrowser::PatchPanel
    : public juce::Component
    , public juce::Button::Listener
{
public:
    // All sizes are worked out once from the font height unit. With a unit of 12 the header is
    // round(20 * 1.25) = 25 high, the margin 10 and the button row 22; a button is 6 * 22 = 132
    // wide and the gap 44.
    explicit PatchPanel (KivOnlineBrowser& browser)
        : owner (browser)
        , unit (cmn::AppBase::getFontHeightUnit())
        , headerHeight (juce::roundToInt (juce::roundToInt (1.7 * unit) * 1.25))
        , margin (juce::roundToInt (juce::roundToInt (1.7 * unit) * 0.5))
        , buttonGap (2 * juce::roundToInt (1.8 * unit))
        , buttonRowHeight (juce::roundToInt (1.8 * unit))
        , buttonWidth (6 * juce::roundToInt (1.8 * unit))
        , soundCheckButton ("Sound check", "Temporary load the patch to device memory for check sound")
        , installButton ("Load to device", "Load the patch to the device cell", true)
        , expandButton (expandIconResource, juce::DrawableButton::ImageFitted, false, 0.25f, 1.0f)
        , collapseButton (collapseIconResource, juce::DrawableButton::ImageFitted, false, 0.25f, 1.0f)
        , patchIcon (cmn::BinResManager::getSvgDrawable (patchIconResource, 1.0f))
    {
        expandButton.setIconAlpha (0.75f);
        collapseButton.setIconAlpha (0.75f);

        for (auto* button : { (juce::Button*)&soundCheckButton, (juce::Button*)&installButton })
        {
            button->setWantsKeyboardFocus (false);
            button->addListener (this);
            addAndMakeVisible (*button);
        }

        // Added without being shown: an arrow makes sense only with a patch, so setPanelPatch and
        // setExpanded decide which one is visible.
        for (auto* button : { &expandButton, &collapseButton })
        {
            button->addListener (this);
            addChildComponent (*button);
        }
    }

    ~PatchPanel() override
    {
        for (auto* button : { (juce::Button*)&soundCheckButton, (juce::Button*)&installButton,
                              (juce::Button*)&expandButton, (juce::Button*)&collapseButton })
            button->removeListener (this);
    }

    // Header, a margin above and below the buttons, and the button row: with a unit of 12 that is
    // 25 + 2 * 10 + 22 = 67.
    int getExpandedHeight() const { return headerHeight + 2 * margin + buttonRowHeight; }

    // The flag changes before animatePanel is called, because the target height is read from it.
    // Without a patch both arrows stay hidden.
    void setExpanded (bool shouldExpand)
    {
        expanded = shouldExpand;
        expandButton.setVisible (hasPatch && ! expanded);
        collapseButton.setVisible (hasPatch && expanded);
        owner.animatePanel (expanded);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (hasPatch && ! expanded)
            setExpanded (true);
    }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        if (hasPatch)
            setExpanded (! expanded);
    }

    void buttonClicked (juce::Button* button) override
    {
        if (button == &soundCheckButton || button == &installButton)
        {
            // Posted, so that the click has finished (and the button drawn its release) before the pedal is
            // written or a call-out opens; the panel or the button may be gone by then.
            juce::Component::SafePointer<PatchPanel> panel (this);
            juce::Component::SafePointer<juce::Button> clicked (button);
            juce::MessageManager::callAsync (
                [panel, clicked]
                {
                    if (panel == nullptr || clicked == nullptr)
                        return;

                    clicked->repaint();

                    if (clicked.getComponent() == &panel->soundCheckButton)
                        panel->owner.onSoundCheckButton (clicked);
                    else
                        panel->owner.onInstallButton (clicked);
                });
        }
        else if (button == &expandButton)
        {
            setExpanded (true);
        }
        else if (button == &collapseButton)
        {
            setExpanded (false);
        }
    }

    // The panel may be given any height, down to 0 when no patch is offered, so each piece cut off
    // is limited to what is left and no size turns negative.
    void resized() override
    {
        auto area = getLocalBounds();
        auto header = area.removeFromTop (juce::jmin (headerHeight, area.getHeight()));
        header.removeFromRight (juce::jmin (8, header.getWidth()));
        const auto side = juce::jmin (headerHeight, header.getWidth());
        auto square = header.removeFromRight (side);
        // Both arrows share this square, as at most one of them is visible. The inset is 6 on each
        // side but never more than half, so a 25-pixel header leaves 13.
        square = square.reduced (juce::jmin (6, square.getWidth() / 2), juce::jmin (6, square.getHeight() / 2));
        expandButton.setBounds (square);
        collapseButton.setBounds (square);

        area.removeFromTop (juce::jmin (margin, area.getHeight()));
        auto row = area.removeFromTop (juce::jmax (0, juce::jmin (buttonRowHeight, area.getHeight())));
        // Centres the two buttons with their gap. At a unit of 12 the total is 44 + 2 * 132 = 308,
        // so in a panel 500 wide the first button starts at 96 and the second at 96 + 132 + 44 =
        // 272.
        const auto total = buttonGap + 2 * buttonWidth;
        auto x = juce::jmin ((getWidth() - total) / 2, getWidth());
        auto take = [&] (int width)
        {
            // A piece that would pass the right edge is cut there, and one that lies wholly beyond
            // it gets width 0.
            const auto piece = juce::jmax (0, juce::jmin (width, getWidth() - x));
            const juce::Rectangle<int> bounds (x, row.getY(), piece, row.getHeight());
            x += piece;
            return bounds;
        };

        soundCheckButton.setBounds (take (buttonWidth));
        // Only moves x past the gap; the returned rectangle is not needed.
        take (buttonGap);
        installButton.setBounds (take (buttonWidth));
    }

    void paint (juce::Graphics& g) override
    {
        const auto& lf = cmn::AppBase::getLookAndFeel();
        g.fillAll (juce::Colour (47, 48, 51));

        const juce::Rectangle<float> plate (4.0f, 4.0f, (float)juce::jmax (0, getWidth() - 8),
                                            (float)juce::jmax (0, headerHeight - 8));
        g.setColour (juce::Colour (21, 21, 21));
        g.fillRoundedRectangle (plate, 4.0f);
        g.setColour (lf.outlineColour);
        g.drawRoundedRectangle (plate, 4.0f, 1.0f);

        if (caption.isEmpty())
            return;

        const auto font = lf.getDefaultFont();
        // A header's height is left free on both sides: on the right for the arrow, on the left so
        // that the caption stays centred in the panel.
        const juce::Rectangle<int> text (headerHeight, 0, juce::jmax (0, getWidth() - 2 * headerHeight),
                                         juce::jmin (headerHeight, getHeight()));

        // The icon's side is the header height less 20, so a header of 20 or less has no room for
        // it.
        if (hasPatch && text.getHeight() > 20 && patchIcon != nullptr)
        {
            const auto captionWidth = juce::roundToInt (font.getStringWidthFloat (caption));
            const auto side = text.getHeight() - 20;
            // Puts the icon left of the centred caption. With a panel 500 wide, a header of 25 and
            // a caption of 100, left is 25 + (450 - 112) / 2 - 25 + 10 = 179; the icon is 5 wide
            // and ends at 184, and the caption starts at 200. A long caption counts as no wider
            // than the text area.
            const auto left = text.getX() + (text.getWidth() - juce::jmin (captionWidth + 12, text.getWidth())) / 2 -
                              text.getHeight() + 10;
            KivDrawUtils::drawDrawableFitted (g, *patchIcon, juce::Rectangle<int> (left, 10, side, side).toFloat(),
                                              false, 1.0f);
        }

        g.setFont (font);
        // The install button is enabled exactly when setPanelPatch got a patch, so the accent
        // colour marks an offered patch and plain status texts stay light grey.
        g.setColour (installButton.isEnabled() ? lf.accentColour : juce::Colour (240, 240, 240));
        g.drawText (caption, text, juce::Justification::centred, true);
    }

    KivOnlineBrowser& owner;
    // Declared ahead of the sizes: members are initialised in the order of their declaration, and
    // the sizes are calculated from this one.
    const int unit;
    const int headerHeight, margin, buttonGap, buttonRowHeight, buttonWidth;
    juce::TextButton soundCheckButton;
    cmn::PopupMenuButton installButton;
    cmn::SvgDrawableButton expandButton, collapseButton;
    std::unique_ptr<juce::Drawable> patchIcon;
    juce::String caption;
    bool hasPatch = false;
    bool expanded = false;
};

//==============================================================================================================
KivOnlineBrowser::KivOnlineBrowser (KivForumManager& manager, KivDevice* deviceToUse)
    : forumManager (manager)
    , device (deviceToUse)
    , toolbar (deviceToUse != nullptr ? deviceToUse->getDeviceManager() : nullptr)
{
    // The download worker needs shared ownership to keep the device alive while it reads. If no
    // shared pointer owns the device this stays empty, and the worker ends before it sends a
    // request.
    if (deviceToUse != nullptr)
        sharedDevice = std::static_pointer_cast<KivDevice> (deviceToUse->weak_from_this().lock());

    setOpaque (true);
    addAndMakeVisible (toolbar);
    patchPanel = std::make_unique<PatchPanel> (*this);
    addAndMakeVisible (*patchPanel);
    // The animator reports its end to changeListenerCallback, which then lays everything out once
    // more.
    animator.addChangeListener (this);

    // Has to come before the view loads its first page, because it fills shareId, from which the
    // address is made.
    saveCurrentCell();

    if (! isSoundCheckOffered())
        patchPanel->soundCheckButton.setTooltip (soundCheckUnavailableText);

    // Without WebKit's libraries the framework's view stays white and says nothing: the user hears why, once.
    // Asked before the view is made, which also keeps the libraries loaded for the framework.
    static bool toldUnavailable = false;

    if (! KivWebViewSupport::isAvailable() && ! std::exchange (toldUnavailable, true))
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->showMessage (KivWebViewSupport::getUnavailableText());

    webView = std::make_unique<RedirectWebBrowserComponent> (*this);
    webView->setSize (10, 10);
    addAndMakeVisible (*webView);
    webView->goToURL (forumManager.getBrowserURL (shareId));

    // Comes after the view is made, since the first-topic hint is kept there; without a view the
    // caption would say that no patch was found.
    setPanelState (noPatchState);

    juce::Component::SafePointer<KivOnlineBrowser> self (this);
    // Shrinking the view first makes the layout that follows a real change of size: the framework
    // ignores bounds equal to the present ones. The browser may be gone by then, hence the safe
    // pointer.
    juce::Timer::callAfterDelay (500,
                                 [self]
                                 {
                                     if (self != nullptr)
                                     {
                                         self->webView->setSize (10, 10);
                                         self->resized();
                                     }
                                 });
    juce::Timer::callAfterDelay (750,
                                 [self]
                                 {
                                     if (self != nullptr)
                                         cmn::AppBase::postCommand (showOnlineGuideCommand, true);
                                 });
}

KivOnlineBrowser::~KivOnlineBrowser()
{
    // Comes first, while the device reference and the saved copies are still there to restore the
    // cell from.
    stopSoundCheck();
    // Unhooked before the cancelling, so the animator's change message cannot reach a browser that
    // is being destroyed. The false leaves the panel where it is.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    // From here on weak references to this browser read as null, so a download result still in the
    // message queue is dropped.
    masterReference.clear();

    // Never killed, and never waited for: a download that goes on ends alone (its reads stop when asked).
    DownloadPatchThread::retire (std::move (downloadThread));

    waitCursor.reset();

    // The call-out may still be open with its selector. Unhooked, the selector cannot report a
    // choice to a listener that no longer exists.
    if (auto* selector = cellSelector.get())
        selector->removeListener (this);

    cellSelector = nullptr;
}

//==============================================================================================================
KivDevice* KivOnlineBrowser::getOpenDevice() const
{
    // Null stands for both no device and a closed one, so the caller needs a single test.
    auto* d = device.get();
    return d != nullptr && d->isDeviceOpen() ? d : nullptr;
}

// Keeps what a trial will overwrite: the current cell's number, bytes and description. With no
// device, or a closed one, cellSaved is not set and startSoundCheck refuses.
void KivOnlineBrowser::saveCurrentCell()
{
    auto* d = device.get();

    if (d == nullptr)
        return;

    // Held throughout, so the cell number and the data read for it belong to the same moment.
    const juce::ScopedLock sl (d->getLock());

    if (! d->isDeviceOpen())
        return;

    shareId = juce::String (d->getModelIndex());
    savedCell = d->getCurrentCell();
    savedPatchBytes = copyOf (d->getCellRawData (savedCell));
    savedDescription = d->getCellDescription (savedCell);
    cellSaved = true;
}

bool KivOnlineBrowser::isSoundCheckOffered() const
{
    // A pedal that saves every patch it receives would keep the trial patch for good if the program ended, or the
    // pedal moved on, before the saved one went back: no order of writes makes that safe.
    auto* d = device.get();
    return d != nullptr && ! d->keepsEveryPatchWrite();
}

// Writes a copy of the patch into the saved cell and sends it to the pedal. A refusal gives no
// message; the caller learns it from soundCheckActive, which is set only after the cell has been
// written.
void KivOnlineBrowser::startSoundCheck (const std::shared_ptr<KivPresetInfo>& patch)
{
    auto* d = getOpenDevice();

    if (d == nullptr || patch == nullptr || ! cellSaved || ! isSoundCheckOffered())
        return;

    {
        const juce::ScopedLock sl (d->getLock());

        // The unsigned comparison tests both bounds at once: a cell of -1 turns into a huge number
        // and fails like one past the end. The device's extra cell lies outside this range and is
        // let through below.
        const auto regular = (unsigned int)savedCell < (unsigned int)d->getCellCount();

        if (! (regular || savedCell == d->getExtraCellIndex()))
            return;

        // The pedal's edit memory belongs to its current cell: moved elsewhere meanwhile, the patch would land
        // in another cell's data.
        if (d->getCurrentCell() != savedCell)
            return;

        // A copy goes in, because the pending patch may still be installed later and must not
        // share its bytes with the cell.
        d->setCellRawData (savedCell, copyOf (patch->getRawData()));
        d->setCellDescription (savedCell, patch->getDescription());
        soundCheckActive = true;
    }

    // Outside the lock: an immediate send waits for the pedal, whose reports are taken under it.
    d->sendPatchData (true, nullptr);
}

// May be called at any time and does nothing without a trial. If the device is closed or its
// current cell is not valid, soundCheckActive stays set and a later call tries again.
void KivOnlineBrowser::stopSoundCheck()
{
    auto* d = device.get();

    if (d == nullptr || ! cellSaved || ! soundCheckActive)
        return;

    bool send = false;

    {
        const juce::ScopedLock sl (d->getLock());

        if (! d->isDeviceOpen() || ! d->isCurrentCellValid())
            return;

        // Only the saved cell gets its bytes back; the pedal's edit memory is written only while it is that
        // cell's. A pedal moved elsewhere dropped the trial patch from its edit memory itself.
        d->setCellRawData (savedCell, copyOf (savedPatchBytes));
        d->setCellDescription (savedCell, savedDescription);
        // Decided under the lock, together with the restore, so it refers to the same current
        // cell; the sending follows once the lock is released, as in startSoundCheck.
        send = d->getCurrentCell() == savedCell;
        soundCheckActive = false;
    }

    if (send)
        d->sendPatchData (true, nullptr);
}

// The button goes off only if the trial has really ended. While soundCheckActive is still set it
// keeps showing the trial.
void KivOnlineBrowser::endSoundCheck()
{
    stopSoundCheck();

    if (! soundCheckActive && patchPanel != nullptr)
        patchPanel->soundCheckButton.setToggleState (false, juce::dontSendNotification);
}

void KivOnlineBrowser::onSoundCheckButton (juce::Button* button)
{
    if (button == nullptr || ! button->isVisible() || forumManager.getPendingPatch() == nullptr)
        return;

    if (button->getToggleState())
    {
        stopSoundCheck();
        button->setToggleState (false, juce::dontSendNotification);
    }
    else
    {
        startSoundCheck (forumManager.getPendingPatch());
        // Shows whether the trial began, not that the button was clicked, so a refused start
        // leaves it off.
        button->setToggleState (soundCheckActive, juce::dontSendNotification);
    }
}

void KivOnlineBrowser::onInstallButton (juce::Button* button)
{
    if (button == nullptr)
        return;

    auto* d = device.get();
    auto* selector =
        new KivCellSelector (d != nullptr ? d->getDeviceManager() : nullptr, installDownloadedPatchCommand);
    // Kept only so that the destructor can unhook the selector; the browser does not delete it.
    // The choice arrives later in userChooseByCellSelector.
    cellSelector = selector;
    selector->addListener (this);
    cmn::CallOutDialog::launch ("Select a device cell to install patch", selector, button->getScreenBounds());
}

void KivOnlineBrowser::userChooseByCellSelector (int cell, int)
{
    cellSelector = nullptr;

    // Done before the choice is looked at, so the button is drawn released even when no cell was
    // chosen.
    if (patchPanel != nullptr)
    {
        patchPanel->installButton.setState (juce::Button::buttonNormal);
        patchPanel->installButton.repaint();
    }

    if (cell < 0 || downloadedPatches.empty())
        return;

    // The saved contents go back before the install is posted, so the trial patch does not stay
    // behind in the current cell.
    stopSoundCheck();
    patchPanel->soundCheckButton.setToggleState (false, juce::dontSendNotification);
    // Cell and patch must both be with the forum manager before the command is posted, as the
    // command itself carries neither.
    forumManager.setPendingCell (cell);
    forumManager.setPendingPatch (downloadedPatches.front());
    cmn::AppBase::postCommand (installDownloadedPatchCommand, true);
}

//==============================================================================================================
void KivOnlineBrowser::setPanelState (int state)
{
    // Whatever the new state, the old download's result is no longer wanted and a trial must not
    // outlast the patch it came from. checkingState starts its own download after this.
    stopDownload();
    stopSoundCheck();

    switch (state)
    {
        case loadingState:
            forumManager.setPendingPatch ({});
            setPanelPatch ("Loading...", {});
            break;

        case noPatchState:
        {
            forumManager.setPendingPatch ({});
            juce::String caption ("No compatible patches were found on the current page");

            if (webView != nullptr && webView->firstTopicHint)
            {
                caption = "Please select the appropriate topic";
                webView->firstTopicHint = false;
            }

            setPanelPatch (caption, {});
            break;
        }

        case checkingState:
            forumManager.setPendingPatch ({});
            startDownload();
            setPanelPatch ("Checking for a patch...", {});
            break;

        case offeredState:
            // Relies on downloadFinished having stored the patches and the title first. Only the
            // first patch is offered, under the thread's title or, if that is empty, its own name.
            if (! downloadedPatches.empty())
            {
                const auto& first = downloadedPatches.front();
                forumManager.setPendingPatch (first);
                setPanelPatch (threadTitle.isNotEmpty() ? threadTitle : first->getName(), first);
            }
            else
            {
                setPanelPatch ({}, {});
            }
            break;

        default:
            break;
    }
}

// Sets the panel's contents and height for a state. Without a patch the target height is 0, so the
// panel closes, yet the caption can still be read through getCaption and the event callback.
void KivOnlineBrowser::setPanelPatch (const juce::String& text, const std::shared_ptr<KivPresetInfo>& patch)
{
    offeredPatch = patch;
    auto& panel = *patchPanel;
    panel.hasPatch = patch != nullptr;
    panel.caption = panel.hasPatch ? "Patch:  " + text : text;
    panel.repaint();
    report (Event::caption, panel.caption);

    for (auto* button : { (juce::Button*)&panel.soundCheckButton, (juce::Button*)&panel.installButton })
    {
        // Install needs only a patch; a sound check also needs a device that does not keep each
        // patch it is sent.
        button->setEnabled (panel.hasPatch && (button != &panel.soundCheckButton || isSoundCheckOffered()));
        button->setToggleState (false, juce::dontSendNotification);
    }

    // A newly offered patch opens the panel fully, even if the user had collapsed it for the one
    // before.
    panel.expanded = panel.hasPatch;
    panel.expandButton.setVisible (false);
    panel.collapseButton.setVisible (panel.expanded && panel.hasPatch);
    animatePanel (panel.expanded);
}

// There are three heights: expanded, header alone for a collapsed panel with a patch, and 0
// without one. At a unit of 12 these are 67, 25 and 0.
int KivOnlineBrowser::getPanelTargetHeight() const
{
    const auto& panel = *patchPanel;

    if (panel.expanded)
        return panel.getExpandedHeight();

    return offeredPatch != nullptr ? panel.headerHeight : 0;
}

// Call it after offeredPatch and the panel's flags are set, as the target height comes from them.
// A change between two states without a patch finds the height at 0 already and returns.
void KivOnlineBrowser::animatePanel (bool)
{
    const auto target = getPanelTargetHeight();

    if (patchPanel->getHeight() == target)
        return;

    const auto final = getLocalBounds().removeFromBottom (juce::jmin (target, getHeight()));
    resized();
    animator.animateComponent (patchPanel.get(), final, 1.0f, panelSlideMilliseconds, false, 12.0, 0.0);
}

//==============================================================================================================
void KivOnlineBrowser::startDownload()
{
    DownloadPatchThread::retire (std::move (downloadThread));
    // Each download gets a new number, so a late result can be told from that of the present one.
    downloadThread = std::make_unique<DownloadPatchThread> (*this, threadId, ++downloadSerial);
    downloadThread->startThread();
}

void KivOnlineBrowser::stopDownload()
{
    // A result already on its way belongs to the state being left: retiring the thread drops it.
    DownloadPatchThread::retire (std::move (downloadThread));
}

void KivOnlineBrowser::downloadFinished (int serial, const juce::Result& result, const juce::String& title,
                                         const std::vector<std::shared_ptr<KivPresetInfo>>& patches)
{
    // A retired download's result belongs to a page that is no longer shown.
    if (downloadThread == nullptr || serial != downloadSerial)
        return;

    // The worker posts before it returns from run, so it may still be finishing; retiring it
    // avoids waiting for that here.
    DownloadPatchThread::retire (std::move (downloadThread));
    downloadedPatches = patches;
    threadTitle = title;

    setPanelState (result.wasOk() && ! downloadedPatches.empty() ? offeredState : noPatchState);
}

//==============================================================================================================
bool KivOnlineBrowser::isForumPath (const juce::String& url)
{
    // A loose test on the text alone, enough for the loading caption and the remembered address. A
    // download requires the stricter isForumPage.
    return url.isNotEmpty() && (url.contains (threadsPath) || url.contains (forumsPath));
}

bool KivOnlineBrowser::isForumHost (const juce::String& host)
{
    if (host.isEmpty())
        return false;

    // The dot in front of the forum host matters: with a host "forum.test", "a.forum.test" passes
    // but "myforum.test" does not.
    for (const auto& forumHost : KivForumManager::getForumHosts())
        if (forumHost.isNotEmpty() && (host == forumHost || host.endsWith ("." + forumHost)))
            return true;

    return false;
}

bool KivOnlineBrowser::isForumPage (const juce::String& url)
{
    if (! isForumPath (url) || ! juce::URL::isProbablyAWebsiteURL (url) || ! cmn::AddressEscapes::decodeToText (url))
        return false;

    return isForumHost (hostOf (url));
}

// Returns the number after the first dot of the third path part, or -1 if the address has another
// shape. With the forum's path word in front, "threads/my-patch.123/" and the word "threads" give
// 123.
int KivOnlineBrowser::getIdFromURL (const juce::String& url, const juce::String& word)
{
    if (! juce::URL::isProbablyAWebsiteURL (url) || ! cmn::AddressEscapes::decodeToText (url))
        return -1;

    // Decoded and written again first: the framework's sub-path copies the text's bytes as they are, which an
    // overlong UTF-8 sequence makes longer than the room sized by their decoding.
    const juce::URL address (juce::String (url.toUTF32()));

    if (address.getDomain().isEmpty())
        return -1;

    juce::StringArray parts;
    // The false leaves out the query, so a slash or dot in it cannot disturb the parts.
    parts.addTokens (address.getSubPath (false), "/", {});

    if (parts.size() < 3 || parts[0] != KivForumManager::getForumPathWord() || parts[1] != word)
        return -1;

    juce::StringArray pieces;
    pieces.addTokens (parts[2], ".", {});

    if (pieces.size() < 2 || pieces[1].isEmpty())
        return -1;

    return pieces[1].getIntValue();
}

juce::String KivOnlineBrowser::makeOfflinePage (const juce::String& lastForumAddress)
{
    // The address comes from a page's links: only a web address whose escapes are text goes into the link, and
    // escaped, so that it cannot close the attribute and write into the page.
    juce::String target;

    // The ampersand has to be replaced first, or the ampersands that the other replacements bring
    // in would be escaped a second time.
    if (cmn::AddressEscapes::decodeToText (lastForumAddress) &&
        cmn::UrlOpener::isWebAddress (juce::URL (lastForumAddress)))
        target = lastForumAddress.replace ("&", "&amp;")
                     .replace ("\"", "&quot;")
                     .replace ("'", "&#39;")
                     .replace ("<", "&lt;")
                     .replace (">", "&gt;");

    // An address that fails the tests leaves target empty, so the placeholder is just removed.
    return cmn::BinResManager::getString (offlinePageResource).replace ("__URL_PLACEHOLDER__", target);
}

//==============================================================================================================
bool KivOnlineBrowser::pageAboutToLoad (const juce::String& url)
{
    // Another load may begin before the first has finished; one cursor serves them all until
    // pageFinishedLoading lets it go.
    if (waitCursor == nullptr)
        waitCursor = std::make_unique<cmn::ScopedWaitCursor>();

    // The panel's state change also ends a sound check.
    if (isForumPath (url))
    {
        setPanelState (loadingState);
        webView->lastForumAddress = url;
    }

    // True lets the page load. No address is held back here; a forum address only changes the
    // panel and is remembered.
    return true;
}

void KivOnlineBrowser::pageFinishedLoading (const juce::String& url)
{
    resized();
    waitCursor.reset();
    ++loadedPages;
    report (Event::pageLoaded, url);

    // Pages outside the forum, the offline page among them, change neither threadId nor the panel.
    if (! isForumPage (url))
        return;

    const auto id = getIdFromURL (url, "threads");

    if (id == threadId)
        return;

    // Stored before the state changes, because checkingState starts a download that reads it.
    threadId = id;
    setPanelState (id != -1 ? checkingState : noPatchState);
}

bool KivOnlineBrowser::pageLoadHadNetworkError (const juce::String&)
{
    const auto html = makeOfflinePage (webView->lastForumAddress);
    // Points into html's own storage, so html must stay alive and unchanged until the encoding is
    // done.
    const auto bytes = html.toRawUTF8();
    webView->errorPageAddress = "data:text/html;base64," + juce::Base64::toBase64 (bytes, std::strlen (bytes));
    webView->goToURL (webView->errorPageAddress);
    // False keeps the framework from putting its own error page over the offline page just
    // requested.
    return false;
}

void KivOnlineBrowser::newWindowAttemptingToLoad (const juce::String& url)
{
    // Through the program's opener: web addresses only, handed over as one argument, never to a shell.
    cmn::UrlOpener::open (juce::URL (url));
}

//==============================================================================================================
void KivOnlineBrowser::showWebComponent (bool show)
{
    juce::Component::SafePointer<KivOnlineBrowser> self (this);
    juce::Timer::callAfterDelay (100,
                                 [self, show]
                                 {
                                     if (self == nullptr)
                                         return;

                                     auto& view = *self->webView;

                                     if (show)
                                     {
                                         // Made visible before the layout, because resized gives
                                         // bounds only to a visible view.
                                         view.setVisible (true);
                                         view.toFront (true);
                                         self->resized();
                                     }
                                     else
                                     {
                                         view.setSize (1, 1);
                                         view.toBack();
                                         view.setVisible (false);
                                     }
                                 });
}

// This and the next two commands are posted, so the view acts after the command's handling has
// returned; the browser may be gone by then and is checked first.
void KivOnlineBrowser::handleBackCmd()
{
    juce::Component::SafePointer<KivOnlineBrowser> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->webView->goBack();
        });
}

void KivOnlineBrowser::handleForwardCmd()
{
    juce::Component::SafePointer<KivOnlineBrowser> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->webView->goForward();
        });
}

void KivOnlineBrowser::handleRefreshCmd()
{
    juce::Component::SafePointer<KivOnlineBrowser> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->webView->refresh();
        });
}

// Goes back to the address the browser started with. The panel is cleared at once rather than when
// the page arrives, which also ends a download or a trial.
void KivOnlineBrowser::showPatchList()
{
    webView->goToURL (forumManager.getBrowserURL (shareId));
    setPanelState (noPatchState);
}

//==============================================================================================================
void KivOnlineBrowser::setEventSeam (EventSeam seam)
{
    // An empty function switches the reports off again.
    eventSeam = std::move (seam);
}

const juce::String& KivOnlineBrowser::getCaption() const
{
    // The text as shown, so with a patch it includes the "Patch:" prefix.
    return patchPanel->caption;
}

juce::String KivOnlineBrowser::getLastForumAddress() const
{
    return webView->lastForumAddress;
}

juce::String KivOnlineBrowser::getErrorPageAddress() const
{
    // Holds the complete offline page as a data address, and is empty until a load has failed.
    return webView->errorPageAddress;
}

juce::WebBrowserComponent& KivOnlineBrowser::getWebView()
{
    return *webView;
}

juce::Component& KivOnlineBrowser::getPatchPanel()
{
    return *patchPanel;
}

juce::Button& KivOnlineBrowser::getSoundCheckButton()
{
    return patchPanel->soundCheckButton;
}

juce::Button& KivOnlineBrowser::getInstallButton()
{
    return patchPanel->installButton;
}

//==============================================================================================================
void KivOnlineBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (250, 250, 250));
}

void KivOnlineBrowser::resized()
{
    // The framework may ask for a layout while the constructor is still running and there is no
    // panel yet.
    if (patchPanel == nullptr)
        return;

    // A layout during a panel slide ends the slide where the layout puts the panel.
    if (animator.isAnimating())
        animator.cancelAllAnimations (false);

    auto area = getLocalBounds();

    if (toolbar.isVisible())
    {
        auto* app = cmn::AppBase::getInstanceWithoutCreating();
        const auto height = app != nullptr ? app->getToolbarHeight() : toolbar.getThickness();
        toolbar.setBounds (area.removeFromTop (juce::jmin (height, area.getHeight())));
    }

    // Cut off after the toolbar, so in a low window the toolbar keeps its height and the panel
    // takes at most the rest; the web view gets what remains.
    patchPanel->setBounds (area.removeFromBottom (juce::jmin (getPanelTargetHeight(), area.getHeight())));

    if (webView != nullptr && webView->isVisible())
        webView->setBounds (area);
}

void KivOnlineBrowser::childBoundsChanged (juce::Component* child)
{
    // While the animator moves the panel, the web view follows the panel's actual height instead
    // of its target. resized cancels the animation before it places the panel, so its own change
    // of bounds ends here.
    if (child != patchPanel.get() || ! animator.isAnimating() || webView == nullptr)
        return;

    auto area = getLocalBounds();
    area.removeFromBottom (juce::jmin (patchPanel->getHeight(), getHeight()));

    if (toolbar.isVisible())
        area.removeFromTop (juce::jmin (toolbar.getHeight(), area.getHeight()));

    webView->setBounds (area);
}

void KivOnlineBrowser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator broadcasts when an animation starts as well as when it ends; only the end calls
    // for a layout.
    if (source == &animator && ! animator.isAnimating())
        resized();
}

} // namespace dori
