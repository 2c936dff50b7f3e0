#pragma once

#include "editor/online/KivOnlineToolbar.h"
#include "editor/toolbars/KivCellSelector.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

namespace cmn
{
class PopupMenuButton;
class ScopedWaitCursor;
class SvgDrawableButton;
} // namespace cmn

namespace dori
{

class KivDevice;
class KivForumManager;
class KivPresetInfo;
class KivRawPresetData;

/** The forum's patch pages inside the editor view: the online toolbar, an embedded web view and a patch panel
    along the bottom. When a page of the forum is a thread, a worker asks the forum for the thread's first
    attachment and reads it as patches of the pedal; the panel then offers the first one to try on the pedal
    for a moment ("Sound check", in the cell that was current when the browser opened) or to install into a
    chosen cell (command 10038, carried out by the client window).

    The editor view makes it when it enters its online mode and releases it when it leaves: one web view costs
    hundreds of megabytes with WebKit's processes. Message thread only, except the download.
*/
class KivOnlineBrowser
    : public juce::Component
    , public juce::ChangeListener
    , public KivCellSelector::Listener
{
public:
    static constexpr int editorCommand = 10000;
    static constexpr int installDownloadedPatchCommand = 10038;
    static constexpr int showOnlineGuideCommand = 10042;

    /** The sound check button's tooltip on a pedal where it is not offered (isSoundCheckOffered). */
    static constexpr const char* soundCheckUnavailableText =
        "Sound check is not available for this pedal: it saves every patch it receives";

    /** Panel states: what the patch panel shows. */
    enum PanelState
    {
        loadingState = 1,
        noPatchState = 2,
        checkingState = 3,
        offeredState = 4
    };

    /** The device is the connected pedal; it may be closed or go away at any time after this. */
    KivOnlineBrowser (KivForumManager& forumManager, KivDevice* device);
    ~KivOnlineBrowser() override;

    // Commands of the editor view --------------------------------------------------------------------------------

    /** 100 ms later shows the web view, or hides it (the lobby lies over the browser meanwhile). */
    void showWebComponent (bool show);
    void handleBackCmd();
    void handleForwardCmd();
    void handleRefreshCmd();
    void showPatchList();
    /** Puts the saved patch back into the pedal when a sound check runs. */
    void endSoundCheck();

    // Addresses (pure, any thread) -------------------------------------------------------------------------------

    /** The number after the first dot of the third part of the address's path, when the first two parts are the
        forum's path word and word; -1 otherwise.
    */
    static int getIdFromURL (const juce::String& url, const juce::String& word);
    /** Whether a page with this address is one of the forum's thread or forum pages, on one of its hosts. */
    static bool isForumPage (const juce::String& url);
    /** Whether a page start with this address is a forum page in the loose sense that withdraws an offer. */
    static bool isForumPath (const juce::String& url);
    /** Whether the host is one of the forum's hosts or lies under one. */
    static bool isForumHost (const juce::String& host);
    /** The offline page with its "Try again" link to the address: only an http(s) address, HTML-escaped. */
    static juce::String makeOfflinePage (const juce::String& lastForumAddress);

    // State, for the tests ---------------------------------------------------------------------------------------

    const juce::String& getCaption() const;
    bool hasOfferedPatch() const { return offeredPatch != nullptr; }
    bool isSoundCheckActive() const { return soundCheckActive; }
    /** False on a pedal that saves every patch it receives: there a trial patch could stay stored in the cell. */
    bool isSoundCheckOffered() const;
    int getSavedCell() const { return savedCell; }
    int getThreadId() const { return threadId; }
    const juce::String& getShareId() const { return shareId; }
    juce::String getLastForumAddress() const;
    juce::String getErrorPageAddress() const;
    /** How many pages have finished loading. */
    int getLoadedPageCount() const { return loadedPages; }
    KivOnlineToolbar& getToolbar() { return toolbar; }
    juce::WebBrowserComponent& getWebView();
    juce::Component& getPatchPanel();
    juce::Button& getSoundCheckButton();
    juce::Button& getInstallButton();
    bool hasWaitCursor() const { return waitCursor != nullptr; }
    /** How many weak references to the browser exist: its downloads hold one each. */
    int getNumWeakReferences() const { return masterReference.getNumActiveWeakReferences(); }

    /** What a browser reports as it goes: a caption the patch panel takes, or the address of a page that finished
        loading.
    */
    enum class Event
    {
        caption,
        pageLoaded
    };

    /** Told of every event of every browser, in order, on the message thread, from the browser's making on. A
        caption such as "Loading..." lasts only while a page loads, and a page may finish before anyone looks: a
        test follows these instead of the state it happens to see.
    */
    using EventSeam = std::function<void (Event, const juce::String&)>;
    static void setEventSeam (EventSeam seam);

    // Component -------------------------------------------------------------------------------------------------

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void userChooseByCellSelector (int cell, int contextId) override;

private:
    class PatchPanel;
    class RedirectWebBrowserComponent;
    class DownloadPatchThread;
    friend class PatchPanel;
    friend class RedirectWebBrowserComponent;
    friend class DownloadPatchThread;

    void saveCurrentCell();
    void setPanelState (int state);
    void setPanelPatch (const juce::String& text, const std::shared_ptr<KivPresetInfo>& patch);
    void animatePanel (bool expanded);
    int getPanelTargetHeight() const;
    void startSoundCheck (const std::shared_ptr<KivPresetInfo>& patch);
    void stopSoundCheck();
    void onSoundCheckButton (juce::Button* button);
    void onInstallButton (juce::Button* button);
    void startDownload();
    void stopDownload();
    void downloadFinished (int serial, const juce::Result& result, const juce::String& title,
                           const std::vector<std::shared_ptr<KivPresetInfo>>& patches);

    bool pageAboutToLoad (const juce::String& url);
    void pageFinishedLoading (const juce::String& url);
    bool pageLoadHadNetworkError (const juce::String& error);
    void newWindowAttemptingToLoad (const juce::String& url);

    /** The device while it exists and is open (message thread). */
    KivDevice* getOpenDevice() const;

    KivForumManager& forumManager;
    juce::WeakReference<KivDevice> device;
    // The download reads patches with the device's file manager on its own thread, where a weak reference of the
    // framework cannot be read safely: it holds the device this way while it reads.
    std::weak_ptr<KivDevice> sharedDevice;
    KivOnlineToolbar toolbar;
    std::shared_ptr<KivPresetInfo> offeredPatch;
    std::unique_ptr<PatchPanel> patchPanel;
    juce::ComponentAnimator animator;
    // Downloads that do not stop in time are never killed (a killed thread can leave the forum manager's locks
    // held): they are retired, finish on their own, and their results are dropped.
    std::unique_ptr<DownloadPatchThread> downloadThread;
    int downloadSerial = 0;
    juce::String shareId;
    int threadId = -1;
    bool cellSaved = false;
    bool soundCheckActive = false;
    int savedCell = -1;
    std::shared_ptr<KivRawPresetData> savedPatchBytes;
    juce::String savedDescription;
    juce::String threadTitle;
    std::vector<std::shared_ptr<KivPresetInfo>> downloadedPatches;
    std::unique_ptr<RedirectWebBrowserComponent> webView;
    juce::WeakReference<KivCellSelector> cellSelector;
    std::unique_ptr<cmn::ScopedWaitCursor> waitCursor;
    int loadedPages = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivOnlineBrowser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivOnlineBrowser)
};

} // namespace dori
