#include "editor/devices/core/LoadDeviceDataThread.h"

#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

KivHrdwDevice::LoadDeviceDataThread::LoadDeviceDataThread (KivHrdwDevice* deviceToRead, Completion onCompletion)
    : cmn::ProgressWindowThread (getWindowTitle (*deviceToRead), true, true)
    , device (deviceToRead)
    , completion (std::move (onCompletion))
{
    busy = std::make_unique<ScopedBusyState> (device);
    device->setLoading (1);
    editorModeHold = std::make_unique<KivDevice::ScopedEditorMode> (device);

    addListener (this);
}

KivHrdwDevice::LoadDeviceDataThread::~LoadDeviceDataThread()
{
    removeListener (this);

    // Only when the thread never ran.
    releaseHolds();
}

void KivHrdwDevice::LoadDeviceDataThread::releaseHolds()
{
    if (editorModeHold != nullptr)
    {
        editorModeHold.reset();
        device->setLoading (0);
    }

    busy.reset();
}

void KivHrdwDevice::LoadDeviceDataThread::launch (KivHrdwDevice& device)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* thread = new LoadDeviceDataThread (&device, makeDefaultCompletion (device));
    thread->launchThread (juce::Thread::Priority::normal);
}

KivHrdwDevice::LoadDeviceDataThread::Completion
KivHrdwDevice::LoadDeviceDataThread::makeDefaultCompletion (KivHrdwDevice& device)
{
    // Keeps the device alive until its manager has it. A device that nobody shares is not an error here:
    // the manager is then handed an empty pointer.
    auto shared = std::static_pointer_cast<KivHrdwDevice> (device.weak_from_this().lock());
    auto* raw = &device;

    return [shared, raw] (bool cancelled, bool failedToRead)
    {
        const auto name = raw->getDeviceName();
        auto result = juce::Result::ok();

        if (cancelled)
        {
            raw->closeDevice();
            result = juce::Result::fail (getCancelledText (name));
        }
        else if (failedToRead)
        {
            raw->closeDevice();
            result = juce::Result::fail (getFailedText (name));
        }
        else
        {
            raw->setEditorMode (true);

            if (! raw->isDeviceTimerRunning())
                raw->startDeviceTimer();
        }

        if (auto* manager = raw->getDeviceManager())
            manager->handleDeviceOpened (shared, result);
    };
}

juce::String KivHrdwDevice::LoadDeviceDataThread::getWindowTitle (const KivHrdwDevice& device)
{
    return "Loading \"" + device.getDisplayName() + "\" data...";
}

juce::String KivHrdwDevice::LoadDeviceDataThread::getCancelledText (const juce::String& deviceName)
{
    return " Reading \"" + deviceName + "\": canceled by user";
}

juce::String KivHrdwDevice::LoadDeviceDataThread::getFailedText (const juce::String& deviceName)
{
    return "Unable to read \"" + deviceName + "\" presets";
}

//==============================================================================
void KivHrdwDevice::LoadDeviceDataThread::run()
{
    failed = false;

    // A signal left over from an earlier reading (a late reply, a cancel that came after the last wait) would
    // pass the first cell unread. From here on every signal answers this thread's own requests, or is the
    // cancel, which is set before it signals: so the test below cannot miss a cancel.
    device->getCellEvent().reset();

    for (int cell = 0; cell < device->getCellCount(); ++cell)
    {
        if (threadShouldExit())
            break;

        setProgress ((double)cell / (double)device->getCellCount());
        const auto outcome = readCell (cell);

        if (outcome == CellOutcome::cancelled)
            break;

        if (outcome == CellOutcome::failed)
        {
            failed = true;
            break;
        }

        const juce::ScopedLock sl (device->getLock());

        if (auto& store = device->getDescManager())
            store->updateCellDescription (cell);
    }

    // Still waits on the pedal: here, not on the message thread once the device is current.
    if (! failed && ! threadShouldExit())
    {
        device->readAfterCells();

        if (device->isConnectionLost())
            failed = true;
    }

    releaseHolds();
}

KivHrdwDevice::LoadDeviceDataThread::CellOutcome KivHrdwDevice::LoadDeviceDataThread::readCell (int cell)
{
    for (int request = 0; request < requestsPerCell; ++request)
    {
        device->takeRefusedCellReply();
        const auto receivedBefore = device->getCellRepliesReceived();
        device->handleCellDataRequest (cell, true);

        if (device->isConnectionLost())
            return CellOutcome::failed;

        // The wait bounds the pedal's silence, not the message thread's lag: a reply that came in time is taken once
        // a loaded machine lets the message thread handle it.
        const bool answered = device->getCellEvent().wait (cellReplyWaitMs) || awaitReceivedReply (receivedBefore);

        // A cancel wakes the wait: the reading stops there without counting as a failure.
        if (threadShouldExit())
            return CellOutcome::cancelled;

        if (! answered)
            return CellOutcome::failed;

        if (! device->takeRefusedCellReply())
            return CellOutcome::read;
    }

    return CellOutcome::failed;
}

bool KivHrdwDevice::LoadDeviceDataThread::awaitReceivedReply (juce::uint32 receivedBefore)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (device->getCellRepliesReceived() != receivedBefore && ! threadShouldExit() && ! device->isConnectionLost() &&
           juce::Time::getMillisecondCounter() - start < (juce::uint32)receivedReplyWaitMs)
    {
        if (device->getCellEvent().wait (50))
            return true;
    }

    return false;
}

void KivHrdwDevice::LoadDeviceDataThread::threadComplete (bool userPressedCancel)
{
    if (completion)
        completion (userPressedCancel, failed.load());

    delete this;
}

void KivHrdwDevice::LoadDeviceDataThread::exitSignalSent()
{
    // A cancel waits for the reading to end, and a quit with it: the wait for a reply must not outlast the cancel.
    device->getCellEvent().signal();
}

} // namespace dori
