#include "editor/devices/nfour/ZxNDevice.h"

#include "common/app/AppBase.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/midi/MidiPortSendLock.h"
#include "editor/devices/nfour/ZxNCellTransfer.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNFarewell.h"
#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNInfoReader.h"
#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNPatchMover.h"
#include "editor/devices/nfour/ZxNPatchStorer.h"
#include "editor/devices/nfour/ZxNPedalHolds.h"
#include "editor/devices/nfour/ZxNPedalReports.h"
#include "editor/devices/nfour/ZxNPopupHost.h"
#include "editor/devices/nfour/ZxNSelectionDamper.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/document/KivClock.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/ZxNDescManager.h"

#include <iterator>

namespace dori
{

//==============================================================================
ZxNDevice::ZxNDevice (KivDeviceManager* manager, const juce::String& name)
    : KivHrdwDevice (manager, familyDeviceId, name)
    , fileSystem (std::make_unique<ZxNFileSystem> (*this))
    , exchange (std::make_unique<ZxNExchange> (*this))
    , infoReader (std::make_unique<ZxNInfoReader> (*this))
    , cellTransfer (std::make_unique<ZxNCellTransfer> (*this))
    , popupHost (std::make_unique<ZxNPopupHost> (*this))
    , memoryLoadDamper (std::make_unique<ZxNMemoryLoadDamper> (*this, 100))
    , patchMover (std::make_unique<ZxNPatchMover> (*this))
    , pedalReports (std::make_unique<ZxNPedalReports> (*this))
    , holds (std::make_unique<ZxNPedalHolds> (*this))
    , farewell (std::make_unique<ZxNFarewell> (*this))
    , patchStorer (std::make_unique<ZxNPatchStorer> (*this))
{
    timerInterval = familyTimerInterval;
}

ZxNDevice::~ZxNDevice()
{
    farewell->end();
    closePopup();
    memoryLoadDamper.reset();

    // The ports close before the reply slot goes, so that the port's thread cannot reach it meanwhile. The
    // editor mode goes off with one message, without waiting, as the base's destruction would switch it.
    receiving = false;

    if ((editorMode.exchange (0) != 0 || pcMode.load() || farewell->mayHoldEditorMode()) && getOutputPort() != nullptr)
        sendToPedal (makeRequest ({ ZxNMessage::editorModeOff }), false);

    KivHrdwDevice::closeDevice();
}

juce::Result ZxNDevice::connectDevice (int newOutputIndex, int newInputIndex, bool probeOnly)
{
    probeTime = 0;

    // What the last close owed the pedal belongs to that session: it goes now, or never, so that it cannot meet the
    // exchanges of this one.
    farewell->beginSession();

    // A failure leaves the device closed, an information request's too.
    auto result = KivHrdwDevice::connectDevice (newOutputIndex, newInputIndex, probeOnly);

    // The opening's own close stopped the settings: they go again to the pedal now open.
    if (result.wasOk())
        farewell->resumeSettings();

    return result;
}

void ZxNDevice::setInitialLayout (int numCells, int cellsInBank, int effects)
{
    cellCount = numCells;
    cellsPerBank = cellsInBank;
    maxEffects = effects;
}

void ZxNDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    if (data == nullptr || data->isEmpty() || ! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    createCellPatchData (cell, data);
}

ZxNDevice::PedalInfo ZxNDevice::getPedalInfo() const
{
    return infoReader->getPedalInfo();
}

//==============================================================================
juce::MidiMessage ZxNDevice::makeRequest (std::initializer_list<int> bytes)
{
    return ZxNMessage::makeRequest (bytes);
}

void ZxNDevice::sendToPedal (const juce::MidiMessage& message, bool pauseAfter)
{
    // One sender at a time on the port (the output's send lock, which every device on it shares): a worker's
    // exchange and the message thread's selection must not interleave their bytes.
    if (writeToOutput (message) && pauseAfter)
        juce::Thread::sleep (pauseAfterSendMs);
}

bool ZxNDevice::isReplyTo (const juce::MidiMessage& reply, int command) const
{
    const auto* data = reply.getRawData();
    return reply.getRawDataSize() >= 5 && data[0] == 0xF0 && data[1] == ZxNMessage::makerId &&
           data[2] == ZxNMessage::channelByte && data[3] == getDeviceId() && data[4] == command;
}

bool ZxNDevice::isPatchDataReply (const juce::MidiMessage& reply) const
{
    return isReplyTo (reply, ZxNMessage::patchDataCommand);
}

bool ZxNDevice::isAcknowledgementReply (const juce::MidiMessage& reply) const
{
    return isReplyTo (reply, ZxNMessage::ackCommand);
}

void ZxNDevice::handleDeviceResponseAsync (const juce::MidiMessage& message, bool)
{
    exchange->offer (message);
}

juce::Result ZxNDevice::sendAndWaitResponse (const juce::MidiMessage& request, juce::MidiMessage& reply)
{
    return exchange->sendAndWait (request, reply);
}

juce::Result ZxNDevice::sendAndWaitResponse (const juce::MidiMessage& request, juce::MidiMessage& reply,
                                             int milliseconds)
{
    return exchange->sendAndWait (request, reply, milliseconds);
}

juce::Result ZxNDevice::waitDeviceResponse (int milliseconds, juce::MidiMessage& reply)
{
    return exchange->wait (milliseconds, reply);
}

juce::CriticalSection& ZxNDevice::getExchangeLock() const
{
    return exchange->getLock();
}

void ZxNDevice::setReplyWait (int milliseconds)
{
    exchange->setReplyWait (milliseconds);
}

void ZxNDevice::countLoss (bool stopped)
{
    const juce::SpinLock::ScopedLockType sl (lossLock);
    ++lostCount;
    ++lossesCounted;

    if (stopped)
        ++lostByStop;
}

void ZxNDevice::forgiveStoppedLosses()
{
    if (lostByStop.load() == 0)
        return;

    const juce::SpinLock::ScopedLockType sl (lossLock);
    lostCount -= lostByStop.exchange (0);
}

bool ZxNDevice::isLostToSilence() const
{
    const juce::SpinLock::ScopedLockType sl (lossLock);
    return lostCount.load() > lostByStop.load();
}

int ZxNDevice::getStoppedGiveUps() const
{
    return exchange->getStoppedGiveUps();
}

void ZxNDevice::handleTimeout (bool stopped)
{
    unanswered = true;
    countLoss (stopped);

    // The guitarist's stop, not the pedal's silence: a pedal that answers late still listens.
    if (stopped)
        return;

    // A job asks again, puts back what it wrote and tells the guitarist what stands where before the device may go:
    // closed under it, the device would empty the copies the job's account is made of. The keepalive finds a pedal
    // that is still silent once the job has ended.
    if (isRunningJob())
        return;

    notifyDeviceManagerAsync (connectionLost);
    stopDeviceTimer();
}

bool ZxNDevice::stillAnswers (int attempts)
{
    // Never a longer wait than the keepalive's own: tests shorten it, and some switch the keepalive off.
    const auto wait = juce::jmin (keepaliveSilence.load(), (int)keepaliveSilenceMs);

    for (int attempt = 0; attempt < attempts && isDeviceOpen(); ++attempt)
    {
        juce::MidiMessage reply;

        if (sendAndWaitResponse (makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::systemStateRequest }), reply,
                                 wait)
                .wasOk() &&
            isReplyTo (reply, ZxNMessage::systemCommand))
            return true;
    }

    return false;
}

juce::String ZxNDevice::getAcknowledgementText (int code)
{
    return ZxNExchange::getAcknowledgementText (code);
}

juce::Result ZxNDevice::checkDeviceResponse (const juce::MidiMessage& reply)
{
    return ZxNExchange::checkAcknowledgement (reply);
}

//==============================================================================
bool ZxNDevice::isIdentityResponse (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return message.getRawDataSize() == 15 && data[0] == 0xF0 && data[1] == 0x7E && data[3] == 0x06 && data[4] == 0x02 &&
           data[5] == ZxNMessage::makerId;
}

juce::Result ZxNDevice::readDeviceInfo()
{
    const ScopedBusyState busy (this);
    return infoReader->readAll();
}

juce::Result ZxNDevice::requestVdlInfo()
{
    return infoReader->requestVdlInfo();
}

juce::Result ZxNDevice::requestPatchInfo()
{
    return infoReader->requestPatchInfo();
}

juce::Result ZxNDevice::requestAdvPatchInfo()
{
    return infoReader->requestAdvPatchInfo();
}

//==============================================================================
juce::Result ZxNDevice::switchEditorModeAndWait (bool on)
{
    if (isConnectionLost() || pcMode.load() == on)
        return juce::Result::ok();

    auto result = exchangeEditorMode (on);

    if (result.failed() || ! on)
        return result;

    return readSystemState();
}

juce::Result ZxNDevice::exchangeEditorMode (bool on)
{
    // Whatever becomes of the answer, the pedal may take the switch on: a close switches it off again.
    if (on)
        farewell->noteEditorModeAsked();

    juce::MidiMessage reply;
    auto result =
        sendAndWaitResponse (makeRequest ({ on ? ZxNMessage::editorModeOn : ZxNMessage::editorModeOff }), reply);

    if (result.wasOk())
        result = checkDeviceResponse (reply);

    if (result.wasOk())
        pcMode = on;

    if (result.wasOk() && ! on)
        farewell->noteEditorModeLeft();

    return result;
}

juce::Result ZxNDevice::readSystemState()
{
    juce::MidiMessage reply;
    const auto result =
        sendAndWaitResponse (makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::systemStateRequest }), reply);

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();

    if (reply.getRawDataSize() < ZxNMessage::systemStateReplyLength || ! isReplyTo (reply, ZxNMessage::systemCommand) ||
        data[5] != ZxNMessage::systemStateReply)
        return juce::Result::fail ("Unexpected response");

    tempo = ZxNUtils::decode7bitGroups (data + 6, 2);
    return result;
}

juce::Result ZxNDevice::readTempoInEditorMode()
{
    return farewell->readTempoInEditorMode();
}

void ZxNDevice::sendEditorModeMessage (bool on, bool)
{
    switchEditorModeAndWait (on);
}

juce::Result ZxNDevice::switchEditorMode (bool on, bool)
{
    return holds->switchHold (on);
}

void ZxNDevice::lockDeviceMemory (bool release)
{
    holds->lockMemory (release);
}

int ZxNDevice::getMemoryHoldCount() const
{
    return holds->getMemoryHoldCount();
}

//==============================================================================
juce::Result ZxNDevice::setTempo (int bpm)
{
    return farewell->setTempo (bpm);
}

juce::Result ZxNDevice::setParameter (int unit, int parameter, int value, bool waitForReply)
{
    return farewell->setParameter (unit, parameter, value, waitForReply);
}

//==============================================================================
std::shared_ptr<KivRawPresetData> ZxNDevice::parsePatchDataMessage (const juce::uint8* data, int length, int& midiBank,
                                                                    int& bank, int& index)
{
    return ZxNCellTransfer::parsePatchDataMessage (data, length, midiBank, bank, index);
}

juce::Result ZxNDevice::readCellPatchData (int cell)
{
    return cellTransfer->readCell (cell);
}

juce::Result ZxNDevice::writeCellPatchData (int cell, const KivRawPresetData& patch)
{
    return cellTransfer->writeCell (cell, patch);
}

juce::Result ZxNDevice::loadPatchToDeviceMemory (int cell)
{
    // A silent pedal is sent nothing: each load would only wait out another reply wait.
    return hasGoneSilent() ? juce::Result::fail (timeoutText) : cellTransfer->loadToEditMemory (cell);
}

juce::Result ZxNDevice::loadPatchDataToDeviceMemory (const KivRawPresetData& patch)
{
    return hasGoneSilent() ? juce::Result::fail (timeoutText) : cellTransfer->loadToEditMemory (patch);
}

void ZxNDevice::requestCurrentPatchData (bool)
{
    sendToPedal (makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::currentPatchRequest }), true);
}

void ZxNDevice::noteEditBufferSend (const juce::MidiMessage& message)
{
    pedalReports->noteSend (message);
}

//==============================================================================
void ZxNDevice::splitCell (int cell, int& midiBank, int& bank, int& index) const
{
    const auto perMidiBank = cellsPerMidiBank.load();
    const auto perBank = cellsPerBank.load();

    // A count of 0 would divide by zero: the pedal then has a single MIDI bank, or a single bank.
    midiBank = perMidiBank > 0 ? cell / perMidiBank : 0;
    const auto withinMidiBank = perMidiBank > 0 ? cell % perMidiBank : cell;
    bank = perBank > 0 ? withinMidiBank / perBank : 0;
    index = perBank > 0 ? withinMidiBank % perBank : withinMidiBank;
}

int ZxNDevice::cellFromAddress (int midiBank, int bank, int index) const
{
    return index + bank * cellsPerBank.load() + midiBank * cellsPerMidiBank.load();
}

int ZxNDevice::midiBankOfCell (int cell) const
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return midiBank;
}

int ZxNDevice::bankOfCell (int cell) const
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return bank;
}

int ZxNDevice::indexOfCell (int cell) const
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return index;
}

void ZxNDevice::sendCellProgramChange (int cell)
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);

    // A channel message carries 7 bits: a wrapped number would select another cell.
    if (cell < 0 || midiBank > 127 || bank > 127 || index > 127)
        return;

    const auto current = getCurrentCell();

    // The pedal takes a program change in the MIDI bank it was last told, which its own foot switches may or may
    // not move: the bank select is left out only when the current cell and the last one told both name it.
    if (current < 0 || midiBankOfCell (current) != midiBank || toldMidiBank.load() != midiBank)
    {
        sendToPedal (ZxNMessage::makeChannelMessage (0xB0, 0x00, midiBank), true);
        toldMidiBank = midiBank;
    }

    // The pedal's echo names no MIDI bank: it is read in this one, not in the one of the last foot switch.
    reportedMidiBank = midiBank;
    sendToPedal (ZxNMessage::makeChannelMessage (0xB0, 0x20, bank), true);
    sendToPedal (ZxNMessage::makeChannelMessage (0xC0, index), true);
}

juce::Result ZxNDevice::reselectCell (int cell)
{
    const auto messages = makeReselection (cell);

    if (messages.empty())
        return juce::Result::fail ("invalid cell");

    for (const auto& message : messages)
        sendToPedal (message, true);

    return juce::Result::ok();
}

std::vector<juce::MidiMessage> ZxNDevice::makeReselection (int cell)
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);

    if (! juce::isPositiveAndBelow (cell, getCellCount()) || midiBank > 127 || bank > 127 || index > 127)
        return {};

    // The cell's own MIDI bank, always sent: the pedal may be in any. Bank 0 put a pedal closed on a cell past the
    // first MIDI bank on another cell than the one the program showed and remembered.
    toldMidiBank = midiBank;
    return { ZxNMessage::makeChannelMessage (0xB0, 0x00, midiBank), ZxNMessage::makeChannelMessage (0xB0, 0x20, bank),
             ZxNMessage::makeChannelMessage (0xC0, index) };
}

juce::Result ZxNDevice::setPedalTuner (bool on)
{
    return farewell->setPedalTuner (on);
}

void ZxNDevice::sendTempoLater (int bpm)
{
    farewell->sendTempoLater (bpm);
}

void ZxNDevice::switchPedalTunerLater (bool on)
{
    farewell->switchPedalTunerLater (on);
}

bool ZxNDevice::isSendingSettings() const
{
    return farewell->isSendingSettings();
}

//==============================================================================
juce::Result ZxNDevice::getMemoryUsage (juce::uint32& total, juce::uint32& available)
{
    return fileSystem->getMemoryUsage (total, available);
}

void ZxNDevice::refreshMemoryUsage()
{
    readMemoryUsage();
    tellMemoryUsage();
}

void ZxNDevice::tellMemoryUsage()
{
    notifyDeviceManagerAsync (memoryUsageChanged);
    sendChangeMessage();
}

void ZxNDevice::readMemoryUsage()
{
    juce::uint32 total = 0, available = 0;
    getMemoryUsage (total, available);

    totalMemory = total;
    availableMemory = available;
}

void ZxNDevice::readAfterCells()
{
    const ScopedBusyState busy (this);
    readMemoryUsage();
}

namespace
{

const std::shared_ptr<ZxNPatchData>& noPatch()
{
    static const std::shared_ptr<ZxNPatchData> none;
    return none;
}

const std::shared_ptr<KivRawPresetData>& noRawPatch()
{
    static const std::shared_ptr<KivRawPresetData> none = std::make_shared<KivRawPresetData>();
    return none;
}

juce::PropertiesFile* settings()
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    return app != nullptr ? app->getSettings() : nullptr;
}
} // namespace

void ZxNDevice::showError (const juce::String& text)
{
    juce::MessageManager::callAsync (
        [text]
        {
            if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
                app->showErrorMessage (juce::Result::fail (text));
        });
}

std::shared_ptr<ZxNDevice> ZxNDevice::sharedSelf()
{
    return std::dynamic_pointer_cast<ZxNDevice> (weak_from_this().lock());
}

//==============================================================================
std::shared_ptr<KivEffectFactory> ZxNDevice::createEffectFactory()
{
    return std::make_shared<ZxNEffectFactory> (this);
}

std::shared_ptr<KivDescManager> ZxNDevice::createDescManager()
{
    return std::make_shared<ZxNDescManager> (this);
}

void ZxNDevice::setReadingIdentity (int subType, const juce::String& firmware)
{
    const juce::ScopedLock sl (deviceLock);
    deviceSubType = (juce::uint8)subType;
    firmwareVersion = firmware;
}

void ZxNDevice::handleDeviceDataLoaded()
{
    // The figures were read on the reading's worker (readAfterCells): the message thread does not wait on the pedal.
    tellMemoryUsage();

    memoryLoadDamper->start (editDamperMs);

    const auto count = getCellCount();

    if (getCurrentCell() < 0)
    {
        auto remembered = 0;

        if (auto* file = settings())
            remembered = file->getIntValue (getModelCode(), 0);

        setCurrentCell (juce::jlimit (0, juce::jmax (0, count - 1), remembered));
    }

    // Forced: the pedal shows the cell the program shows.
    selectCell (juce::jlimit (0, juce::jmax (0, count - 1), getCurrentCell()), true);
}

void ZxNDevice::endBackupRestore()
{
    // Forced: the pedal may be on another cell, or on this one with another patch in its edit memory. Selected, it
    // plays the cell as it now holds it, and its own store button can no longer put the last record sent into the
    // cell it was on. Sent to a pedal that lost an answer too: the selection waits for none, and a pedal that lost
    // the answer to a load of a record holds that record in its edit memory all the same.
    const auto cell = getCurrentCell();

    if (isDeviceOpen() && juce::isPositiveAndBelow (cell, getCellCount()))
        selectCell (cell, true);
}

void ZxNDevice::broadcastDeviceChange()
{
    pendingChange = false;
    sendChangeMessage();
}

void ZxNDevice::closeDevice()
{
    {
        const ScopedBusyState busy (this);
        farewell->owe();
    }

    closePopup();

    if (memoryLoadDamper != nullptr)
        memoryLoadDamper->stop();

    KivHrdwDevice::closeDevice();

    {
        const juce::ScopedLock sl (deviceLock);
        cellPatches.clear();
    }

    farewell->payAfterClose();
}

//==============================================================================
const std::shared_ptr<ZxNPatchData>& ZxNDevice::getCellPatchData (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    return juce::isPositiveAndBelow (cell, (int)cellPatches.size()) ? cellPatches[(size_t)cell] : noPatch();
}

void ZxNDevice::setCellPatchData (int cell, const std::shared_ptr<ZxNPatchData>& patch)
{
    const juce::ScopedLock sl (deviceLock);

    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    if ((int)cellPatches.size() < getCellCount())
        cellPatches.resize ((size_t)getCellCount());

    cellPatches[(size_t)cell] = patch;

    if (patch != nullptr)
        KivHrdwDevice::setCellRawData (cell, patch->getRawData());
}

void ZxNDevice::createCellPatchData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    auto patch = std::make_shared<ZxNPatchData> (this);

    const juce::ScopedLock sl (deviceLock);

    // A patch that does not parse keeps its bytes and is marked unreadable: it is shown and kept, never rebuilt.
    patch->setRawData (data);
    setCellPatchData (cell, patch);
}

bool ZxNDevice::isCellReadable (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr && patch->isReadable();
}

const std::shared_ptr<KivRawPresetData>& ZxNDevice::getCellRawData (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr && patch->getRawData() != nullptr ? patch->getRawData() : noRawPatch();
}

juce::String ZxNDevice::getCellNumberText (int cell) const
{
    return juce::String (cell + 1).paddedLeft ('0', 3);
}

juce::String ZxNDevice::getCellName (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr ? patch->getName() : juce::String();
}

void ZxNDevice::setCellName (int cell, const juce::String& name)
{
    const juce::ScopedLock sl (deviceLock);

    if (const auto& patch = getCellPatchData (cell))
        patch->setName (name);
}

juce::String ZxNDevice::getCellDescription (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr ? patch->getDescription() : juce::String();
}

void ZxNDevice::setCellDescription (int cell, const juce::String& description)
{
    const juce::ScopedLock sl (deviceLock);

    if (const auto& patch = getCellPatchData (cell))
        patch->setDescription (description);

    if (descManager != nullptr)
        descManager->updateCellDescription (cell);
}

void ZxNDevice::getCellEffects (int cell, KivEffectInfoSet& effects, int* position)
{
    const juce::ScopedLock sl (deviceLock);

    if (const auto& patch = getCellPatchData (cell))
    {
        int at = 0;
        patch->getEffects (effects, at);

        if (position != nullptr)
            *position = at;
    }
}

bool ZxNDevice::setCellEffects (int cell, const KivEffectInfoSet& effects, int position)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);

    if (patch == nullptr)
        return false;

    if (! patch->isReadable())
    {
        ZxNPatchData::showWarning (juce::String (unreadableCellText)
                                       .replace ("_CELL_", getCellNumberText (cell))
                                       .replace ("_ERROR_", patch->getReadError()));
        return false;
    }

    return patch->setEffects (effects, position, true);
}

double ZxNDevice::getCellDspLoad (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr ? patch->getDspLoad() : 0.0;
}

double ZxNDevice::getMemoryUsagePercent() const
{
    const auto total = getTotalMemory();

    if (total == 0 || total == 0xFFFFFFFFu)
        return 0.0;

    return (double)getFreeMemory() * 100.0 / (double)total;
}

//==============================================================================
void ZxNDevice::handleCellDataRequest (int cell, bool)
{
    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    // A worker (the reading of every cell, behind its progress window) waits for the answer itself: posted, the
    // exchange held the message thread for as long as the pedal took, the whole reply wait for an answer it kept,
    // and the window's cancel button with it. An exchange on a worker gives up soon once the worker is asked to stop.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        const ScopedEditorMode hold (this);
        readCellPatchData (cell);
        return;
    }

    std::weak_ptr<ZxNDevice> weak = sharedSelf();
    juce::WeakReference<KivDevice> plain (this);

    juce::MessageManager::callAsync (
        [weak, plain, cell]
        {
            auto owner = weak.lock();
            auto* device = owner != nullptr ? owner.get() : dynamic_cast<ZxNDevice*> (plain.get());

            if (device == nullptr)
                return;

            const ScopedEditorMode hold (device);
            device->readCellPatchData (cell);
        });
}

void ZxNDevice::selectCell (int cell, bool force)
{
    if (cell < 0 || cell >= getCellCount() || (cell == getCurrentCell() && ! force))
        return;

    if (isRestoring())
    {
        const juce::ScopedLock sl (deviceLock);
        setCurrentCell (cell);
        pendingChange = true;
        return;
    }

    ZxNSelectionDamper::select (*this, cell);
}

void ZxNDevice::sendPatchData (bool immediate, std::shared_ptr<KivRawPresetData> data)
{
    const auto cell = getCurrentCell();

    {
        const juce::ScopedLock sl (deviceLock);

        if (! juce::isPositiveAndBelow (cell, (int)cellPatches.size()))
            return;

        if (data != nullptr && data != getCellRawData (cell))
            setCellRawData (cell, data);

        // The program's copy of the cell is newer than the edit memory from here on, and goes there: the pedal's
        // answer to a question about its current patch asked before holds the patch this one replaces (a file
        // dropped on a row comes in as the pedal's report of the cell arrives, before the answer to the question
        // that report sent).
        ++editBufferGeneration;
    }

    if (immediate)
    {
        // From the message thread: a Discard, a patch from the online browser, an edit taken along to another cell.
        waitOffMessageThread ("Loading patch \"" + getCellNumberText (cell) + "\"",
                              [this, cell] { loadPatchToDeviceMemory (cell); });

        broadcastDeviceChange();
    }
    else
    {
        memoryLoadDamper->arm (cell, true);
    }
}

bool ZxNDevice::storeCurrentCell (bool)
{
    return patchStorer->storeCurrentCell();
}

KivDevice::StoreAnswer ZxNDevice::storeCurrentCellAnswered (bool)
{
    return patchStorer->storeCurrentCellAnswered();
}

void ZxNDevice::waitOffMessageThread (const juce::String& title, const std::function<void()>& work)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        work();
        return;
    }

    // The message thread does not wait out the pedal's answer: work that takes longer than a moment gets a window
    // whose cancel ends its wait, and the program goes on meanwhile. The device lives on for the worker whoever lets
    // go of it.
    const auto keep = weak_from_this().lock();
    cmn::ProgressWindowThread::runWork (title, work, exchangeWindowAfterMs);
}

bool ZxNDevice::readCellFromPedal (int cell)
{
    return readCellPatchData (cell).wasOk();
}

//==============================================================================
void ZxNDevice::handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message)
{
    if (source == nullptr || source != getInputPort())
        return;

    lastActivityTime = KivClock::getMillisecondCounter();
    unanswered = false;
    forgiveStoppedLosses();

    pedalReports->handle (message, receiving.load() && hasIdentityResponse() && getEditorModeHoldCount() <= 0);
    KivHrdwDevice::handleIncomingMidiMessage (source, message);
}

void ZxNDevice::timerCallback()
{
    const auto now = KivClock::getMillisecondCounter();
    const auto due = nextTick.load();
    const auto lateness = due != 0 ? (juce::int32) (now - due) : 0;

    if (isBusy())
    {
        probeTime = 0;
        lastActivityTime = now;
        nextTick = now + (juce::uint32)timerInterval;
        return;
    }

    // The pedal speaks again after a job left a release owed: it goes now.
    if (! hasGoneSilent())
        holds->payOwed();

    // A late tick means the program stood still for about its lateness: the pedal's silence in that time proves
    // nothing, but the silence before it, and the wait for the probe's answer before it, still count. Restarting
    // the watch instead would let an unplugged pedal go unnoticed on a busy machine, whose ticks often come late.
    if (lateness >= lateTickMs)
    {
        excuseSilence (now, lateness);

        // The probe went out on an earlier tick, so this never moves it past now.
        if (const auto probe = probeTime.load(); probe != 0)
            probeTime = probe + (juce::uint32)lateness;
    }

    if (now - lastActivityTime.load() < (juce::uint32)keepaliveSilence.load())
    {
        probeTime = 0;
    }
    else if (probeTime.load() == 0)
    {
        const juce::uint8 identityRequest[] = { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 };
        writeToOutput (juce::MidiMessage (identityRequest, (int)sizeof (identityRequest)));
        probeTime = now != 0 ? now : 1;
    }
    else if (now - probeTime.load() > (juce::uint32)keepaliveSilence.load())
    {
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<KivDevice> (this)]
            {
                if (auto* d = dynamic_cast<ZxNDevice*> (weak.get()))
                    d->closePopup();
            });
        unanswered = true;
        countLoss (false);
        notifyDeviceManagerAsync (connectionLost);
        stopDeviceTimer();
        return;
    }

    nextTick = now + (juce::uint32)timerInterval;
}

//==============================================================================
void ZxNDevice::takeReportedCell (int cell)
{
    if (cell == getCurrentCell() || ! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    // A restore addresses each record to the program's current cell, which it moves itself, and selects that cell on
    // the pedal as it ends. A report taken meanwhile, such as the echo of a selection made just before the restore that
    // a busy message thread takes late, would turn the next record aside into the reported cell.
    if (isRestoring())
        return;

    // Read here, not as the report arrives: until now the program still sends the edits of the cell left, and one
    // sent after the report arrived crossed the switch as surely as one sent before it.
    const bool loadMayHaveCrossed = loadSentSinceSelection.exchange (false);

    closePopup();

    {
        // The device lock: a worker may be changing cells meanwhile.
        const juce::ScopedLock sl (deviceLock);
        setCurrentCell (cell);
    }

    // A patch of the cell left that reached the pedal after its switch is in this cell's edit memory: the pedal
    // would play it, and the read below would take it for this cell's patch. Selected again, the pedal reloads
    // the cell before it answers the read.
    if (loadMayHaveCrossed)
        sendCellProgramChange (cell);

    notifyDeviceManagerAsync (currentCellChanged);
    broadcastDeviceChange();
    requestCurrentPatchData (true);
}

//==============================================================================
const juce::StringArray& ZxNDevice::getTunerNoteNames()
{
    return ZxNPopupHost::getTunerNoteNames();
}

ZxNPopup* ZxNDevice::getPopup() const
{
    return popupHost->getPopup();
}

void ZxNDevice::closePopup()
{
    popupHost->closePopup();
}

bool ZxNDevice::isTunerOn() const
{
    return popupHost->isTunerShown();
}

bool ZxNDevice::isRhythmOn() const
{
    return popupHost->isRhythmShown();
}

bool ZxNDevice::isTapTempoOn() const
{
    return popupHost->isTapTempoShown();
}

void ZxNDevice::openTunerPopup (bool switchPedalTuner, juce::Component* parent)
{
    popupHost->openTuner (switchPedalTuner, parent);
}

void ZxNDevice::showTunerPopup (bool show, bool switchPedalTuner, juce::Component* parent)
{
    popupHost->showTuner (show, switchPedalTuner, parent);
}

void ZxNDevice::toggleTuner (juce::Component* parent)
{
    popupHost->toggleTuner (parent);
}

void ZxNDevice::showTapTempoPopup (bool show, juce::Component* parent)
{
    popupHost->showTapTempo (show, parent);
}

void ZxNDevice::toggleTapTempo (juce::Component* parent)
{
    popupHost->toggleTapTempo (parent);
}

void ZxNDevice::showRhythmPopup (bool show, juce::Component* parent, bool sendState)
{
    popupHost->showRhythm (show, parent, sendState);
}

void ZxNDevice::toggleRhythm (juce::Component* parent)
{
    popupHost->toggleRhythm (parent);
}

//==============================================================================
void ZxNDevice::swapPatches (int cell)
{
    patchMover->swapWithCurrent (cell);
}

void ZxNDevice::insertCellToCurrentCellPos (int cell)
{
    patchMover->moveToCurrent (cell);
}

//==============================================================================
bool ZxNDevice::isEffectInstallable (int id)
{
    return ! ZxNEffectFactory::isBuiltInEffect (id);
}

bool ZxNDevice::installEffect (int id, IDeviceMemoryHandler* handler)
{
    auto factory = std::dynamic_pointer_cast<ZxNEffectFactory> (getEffectFactory());
    return factory != nullptr && factory->installEffect (id, handler);
}

bool ZxNDevice::uninstallEffect (int id, IDeviceMemoryHandler* handler)
{
    auto factory = std::dynamic_pointer_cast<ZxNEffectFactory> (getEffectFactory());
    return factory != nullptr && factory->uninstallEffect (id, handler);
}

} // namespace dori
