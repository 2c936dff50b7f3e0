/*
 * Sorts a MIDI message by its first byte: channel messages choose a bank and a cell, while SysEx
 * messages are matched on their header and then switched on the command at [4]. The handlers check
 * lengths before they change anything, work on the pedal's state under its stateLock, and answer
 * with a data reply or an acknowledgement in which 0 means done. Fault switches are used up along
 * the way, so the point at which one is asked is part of the behaviour. A message with a foreign
 * header gets no answer, whereas an unknown command is acknowledged with an error code.
 */
#include "editor/devices/virtual_pedals/VirtualZxNDispatcher.h"

#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNMessage.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"

namespace dori
{

namespace
{
using Message = VirtualZxNMessage;

// Acknowledgement codes the pedal gives on its own.
constexpr int illegalDataSize = 7;
constexpr int crcIncorrect = 8;
constexpr int illegalPatchNumber = 10;
constexpr int unknownCommand = 13;

/** The reply with its first 8 bytes only, and the F7. */
juce::MemoryBlock cutShort (const juce::MemoryBlock& block)
{
    // The block must hold at least 8 bytes, because the copy does not look at its size.
    return Message::finished (juce::MemoryBlock (block.getData(), 8));
}
} // namespace

VirtualZxNDispatcher::VirtualZxNDispatcher (VirtualZxNPedal& p)
    : pedal (p)
{
}

//==============================================================================
void VirtualZxNDispatcher::handleRequest (const juce::MidiMessage& message, double arrival)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return;

    if (data[0] == 0xF0)
        handleSysEx (data, size, arrival);
    else
        handleChannelMessage (data, size, arrival);
}

void VirtualZxNDispatcher::handleChannelMessage (const juce::uint8* data, int size, double arrival)
{
    // Only channel 1 is heard. Controllers 0x00 and 0x20 are the two halves of MIDI's Bank Select;
    // they are remembered separately and change no cell until a program change arrives.
    if (size == 3 && data[0] == 0xB0 && (data[1] == 0x00 || data[1] == 0x20))
    {
        const juce::ScopedLock sl (pedal.stateLock);
        (data[1] == 0x00 ? pedal.selectedMidiBank : pedal.selectedBank) = data[2];
        return;
    }

    if (size != 2 || data[0] != 0xC0)
        return;

    // The cell and the bank are read under one lock so that they belong together, and the lock is
    // released before the cell is selected.
    int cell = -1, bank = 0;

    {
        const juce::ScopedLock sl (pedal.stateLock);
        cell = pedal.cellOf (pedal.selectedMidiBank, pedal.selectedBank, data[1]);
        bank = pedal.selectedBank;
    }

    // An address without a cell changes nothing and is not answered, but the remembered banks stay
    // as they are.
    if (cell < 0)
        return;

    pedal.selectCell (cell);

    // The reports leave out controller 0x00. With bank 2 and program 5 the program receives B0 20
    // 02 and then C0 05.
    const juce::uint8 bankReport[] = { 0xB0, 0x20, (juce::uint8)bank };
    pedal.reply (juce::MemoryBlock (bankReport, sizeof (bankReport)), arrival);

    const juce::uint8 programReport[] = { 0xC0, data[1] };
    pedal.reply (juce::MemoryBlock (programReport, sizeof (programReport)), arrival);
}

void VirtualZxNDispatcher::handleSysEx (const juce::uint8* data, int size, double arrival)
{
    // The universal identity request, addressed to device 0 or to all devices (0x7F). It has to be
    // tested before the maker check below, which would drop it because 0x7E stands where the maker
    // id is expected.
    const bool isIdentityRequest = size == 6 && data[1] == 0x7E && (data[2] == 0x00 || data[2] == 0x7F) &&
                                   data[3] == 0x06 && data[4] == 0x01 && data[5] == Message::sysExEnd;

    if (isIdentityRequest)
    {
        pedal.reply (pedal.makeIdentityReply(), arrival);
        return;
    }

    // Six bytes are the shortest valid request: F0, three header bytes, the command and F7. The
    // size test comes first so that the reads of the header and the command stay inside the
    // message.
    if (size < 6 || data[1] != Message::makerId || data[2] != 0x00 || data[3] != Message::deviceId ||
        data[size - 1] != Message::sysExEnd)
        return;

    const int command = data[4];

    {
        // Unplugged as this request arrives, it is not done; unplugged once it is done, its answer never leaves.
        // Either way nothing more leaves or arrives.
        const juce::ScopedLock sl (pedal.stateLock);
        // The fallback 0 means that no switch is due. Any other value silences the pedal, but only
        // unpluggedBefore skips the work; otherwise the request still goes through the switch
        // below and changes what the pedal holds.
        const auto unplugged = pedal.silenceFaults.take (command, 0);

        if (unplugged != 0)
        {
            pedal.silent = true;
            pedal.ports->disconnect();
        }

        if (unplugged == VirtualZxNPedal::unpluggedBefore)
            return;
    }

    // Done, and whatever answers it lost on the cable.
    struct AnswersLost
    {
        // The flag covers exactly one request: it is raised before the command runs and lowered by
        // the destructor on whichever path the function returns, so it cannot spill over into the
        // next request.
        AnswersLost (VirtualZxNPedal& p, int command)
            : pedal (p)
        {
            const juce::ScopedLock sl (pedal.stateLock);
            pedal.answersLost = pedal.lostAcknowledgements.take (command, 0) != 0;
        }

        ~AnswersLost()
        {
            const juce::ScopedLock sl (pedal.stateLock);
            pedal.answersLost = false;
        }

        VirtualZxNPedal& pedal;
    } const answersLost (pedal, command);

    switch (command)
    {
        case 0x55: // VDL Info
            sendInformation (makeVdlInfo(), arrival);
            break;

        case 0x48: // Patch Info
            sendInformation (makePatchInfo(), arrival);
            break;

        case 0x44: // AdvPatch Info
        {
            // The block is built from values that belong to the state, so the lock is taken here
            // already. sendInformation takes it again, which works because JUCE's CriticalSection
            // is re-entrant.
            const juce::ScopedLock sl (pedal.stateLock);
            sendInformation (makeAdvPatchInfo(), arrival);
            break;
        }

        case 0x50:
        case 0x51:
            // One change serves both commands of the pair: 0x50 compares equal and switches the
            // mode on, 0x51 switches it off. The hold mode below works the same way.
            acknowledgeChange (command, size, arrival, [&] { pedal.editorMode = command == 0x50; });
            break;

        case 0x52:
        case 0x53:
            acknowledgeChange (command, size, arrival, [&] { pedal.holdMode = command == 0x52; });
            break;

        case 0x56:
            acknowledgeChange (command, size, arrival,
                               [&]
                               {
                                   pedal.memoryHeld = true;
                                   // Counts the holds carried out, not those asked for: a request
                                   // refused for its size or by a fault does not get here.
                                   ++pedal.memoryHoldRequests;
                               });
            break;

        case 0x57:
            acknowledgeChange (command, size, arrival,
                               [&]
                               {
                                   pedal.memoryHeld = false;
                                   ++pedal.memoryReleaseRequests;
                               });
            break;

        case 0x64:
            handleSystemCommand (data, size, arrival);
            break;

        case 0x46: // Get Patch Data
            readCell (data, size, arrival);
            break;

        case 0x45: // Write Patch Data
            writeCell (data, size, arrival);
            break;

        case 0x28: // Load into the edit buffer
            loadEditBuffer (data, size, arrival);
            break;

        case 0x60:
            handleFileSystem (data, size, arrival);
            break;

        default:
            pedal.acknowledge (command, unknownCommand, arrival);
            break;
    }
}

template<typename Change>
void VirtualZxNDispatcher::acknowledgeChange (int command, int size, double arrival, Change&& change)
{
    int code = 0;

    {
        const juce::ScopedLock sl (pedal.stateLock);
        // Six bytes mean no data between the command and the F7. A wrong size is refused without
        // asking the fault switch, which stays available for the next well-formed request.
        code = size == 6 ? pedal.acknowledgementFaults.take (command, 0) : illegalDataSize;

        // The change runs under the lock taken above, so the lambdas need none of their own. With
        // any other code the mode stays as it was.
        if (code == 0)
            change();
    }

    pedal.acknowledge (command, code, arrival);
}

//==============================================================================
void VirtualZxNDispatcher::sendInformation (juce::MemoryBlock block, double arrival)
{
    const juce::ScopedLock sl (pedal.stateLock);

    // The three information replies share this counter, and each one sent uses up one count,
    // whichever command asked for it.
    if (VirtualZxNFaults::takeCount (pedal.shortInfoReplies))
        block = cutShort (block);

    pedal.reply (block, arrival);
}

juce::MemoryBlock VirtualZxNDispatcher::makeVdlInfo() const
{
    const auto& config = pedal.config;
    auto block = Message::ownMessage ({ 0x54 });
    juce::uint8 info[64] = {};
    // Copies the 18 characters without a terminator; the rest of the 64 bytes stays zero from the
    // initialisation.
    memcpy (info, "Vora virtual pedal", 18);

    int modules = 0;

    // A module that is listed but was removed does not count here.
    for (const auto& module : VirtualZxNContent::getModuleFiles (config))
        modules += module.installed ? 1 : 0;

    Message::appendNumber32 (block, (juce::uint32)modules);
    Message::appendBytes (block, ZxNUtils::encodeBitStream64 (config.modelMask));
    Message::appendBytes (block, ZxNUtils::encodeBitStream (info, (int)sizeof (info)));
    Message::appendByte (block, 0x01);
    return Message::finished (block);
}

juce::MemoryBlock VirtualZxNDispatcher::makePatchInfo() const
{
    const auto& config = pedal.config;
    auto block = Message::ownMessage ({ 0x47 });
    Message::appendNumber32 (block, 1);
    Message::appendBytes (block, ZxNUtils::encodeBitStream64 (config.modelMask));
    // A SysEx data byte must have its top bit clear, hence the mask.
    Message::appendByte (block, config.maxUnits & 0x7F);
    return Message::finished (block);
}

juce::MemoryBlock VirtualZxNDispatcher::makeAdvPatchInfo() const
{
    // Under the state lock.
    const auto& config = pedal.config;
    auto block = Message::ownMessage ({ 0x43 });
    Message::appendGroup2 (block, config.cellCount);
    Message::appendGroup2 (block, config.patchSize);
    // A negative value means no override, so 0 can be reported too. Only the report changes here;
    // the configuration keeps its own sizes.
    Message::appendGroup2 (block, pedal.reportedCellsPerMidiBank >= 0 ? pedal.reportedCellsPerMidiBank
                                                                      : config.cellsPerMidiBank);
    Message::appendGroup2 (block, pedal.reportedCellsPerBank >= 0 ? pedal.reportedCellsPerBank : config.cellsPerBank);
    Message::appendZeros (block, 2);
    return Message::finished (block);
}

//==============================================================================
void VirtualZxNDispatcher::readCell (const juce::uint8* data, int size, double arrival)
{
    const juce::ScopedLock sl (pedal.stateLock);
    // Twelve bytes are the five up to the command, three address numbers of two bytes each, and
    // F7. The -1 stands both for a wrong size and for an address without a cell; the
    // acknowledgement tells them apart by looking at the size again.
    const auto cell =
        size == 12 ? pedal.cellOf (Message::group2 (data + 5), Message::group2 (data + 7), Message::group2 (data + 9))
                   : -1;

    if (cell < 0)
    {
        pedal.acknowledge (0x46, size == 12 ? illegalPatchNumber : illegalDataSize, arrival);
        return;
    }

    pedal.lastAskedCell = cell;
    auto block = pedal.makePatchMessage (cell);

    // The address goes back as it was asked.
    block.copyFrom (data + 5, 5, 6);

    // The message ends with five CRC bytes and F7, so size - 6 is the first CRC byte. Flipping its
    // lowest bit spoils the checksum but leaves it a valid 7-bit data byte.
    if (VirtualZxNFaults::takeCount (pedal.patchCrcsToCorrupt))
        static_cast<juce::uint8*> (block.getData())[block.getSize() - 6] ^= 0x01;

    pedal.reply (block, arrival);
}

void VirtualZxNDispatcher::writeCell (const juce::uint8* data, int size, double arrival)
{
    int code = 0;

    {
        const juce::ScopedLock sl (pedal.stateLock);
        // The patch starts at [13], after the address and the declared length, and is followed by
        // five CRC bytes and F7. That makes 19 bytes around it, so 20 is the smallest size with
        // any patch data, and below it none of these fields is read.
        const auto cell = size >= 20 ? pedal.cellOf (Message::group2 (data + 5), Message::group2 (data + 7),
                                                     Message::group2 (data + 9))
                                     : -1;
        const auto patch = size >= 20 ? Message::decode7in8 (data + 13, size - 19) : juce::MemoryBlock();

        // The first failing check decides the code. The decoded patch must match both the length
        // the message declares and the pedal's own patch size before its CRC is compared. The
        // fault switch comes last, so a write refused for its content does not use it up.
        if (size < 20)
            code = illegalDataSize;
        else if (cell < 0)
            code = illegalPatchNumber;
        else if ((int)patch.getSize() != Message::group2 (data + 11) || (int)patch.getSize() != pedal.config.patchSize)
            code = illegalDataSize;
        else if (Message::crcOf (patch) != Message::number32 (data + size - 6))
            code = crcIncorrect;
        else
            code = pedal.acknowledgementFaults.take (0x45, 0);

        if (code == 0)
        {
            // Reached only when every check has passed, so a refused write leaves the old patch
            // whole. The edit buffer is not touched.
            pedal.noteWrite ("Patch write to cell " + juce::String (cell));
            pedal.cells[(size_t)cell] = patch;
        }
    }

    pedal.acknowledge (0x45, code, arrival);
}

void VirtualZxNDispatcher::loadEditBuffer (const juce::uint8* data, int size, double arrival)
{
    int code = 0;

    {
        const juce::ScopedLock sl (pedal.stateLock);
        // The packed patch follows the command directly, so five leading bytes and the F7 are
        // taken off. The caller has ruled out fewer than 6 bytes, which keeps the count from going
        // negative.
        const auto patch = Message::decode7in8 (data + 5, size - 6);

        // A patch of another size is refused before the fault switch is asked, and the edit buffer
        // keeps what it held.
        code = (int)patch.getSize() == pedal.config.patchSize ? pedal.acknowledgementFaults.take (0x28, 0)
                                                              : illegalDataSize;

        if (code == 0)
            pedal.editBuffer = patch;
    }

    pedal.acknowledge (0x28, code, arrival);
}

//==============================================================================
void VirtualZxNDispatcher::handleSystemCommand (const juce::uint8* data, int size, double arrival)
{
    // With 6 bytes, [5] is already the F7 and not a sub-command; -1 matches none of the cases
    // below.
    const int sub = size > 6 ? data[5] : -1;

    if (sub == 0x0A && size == 7)
    {
        const juce::ScopedLock sl (pedal.stateLock);
        auto block = Message::ownMessage ({ 0x64, 0x09 });
        Message::appendGroup2 (block, pedal.tempo);
        Message::appendZeros (block, 7);
        pedal.reply (Message::finished (block), arrival);
        return;
    }

    if (sub == 0x03 && size == 15 && data[6] == 0x00)
    {
        const int unit = data[7];
        const int position = data[8];
        const int value = Message::group2 (data + 9);

        {
            const juce::ScopedLock sl (pedal.stateLock);
            // Keeps the last value for each pair of unit and position. Unit 0x0A with position
            // 0x02 is also the tempo, which sub-command 0x0A reports.
            pedal.parameters[{ unit, position }] = value;

            if (unit == 0x0A && position == 0x02)
                pedal.tempo = value;
        }

        // The answer is the request itself with [6] turned from 0 to 1.
        juce::MemoryBlock echo (data, (size_t)size);
        static_cast<juce::uint8*> (echo.getData())[6] = 0x01;
        pedal.reply (echo, arrival);
        return;
    }

    if ((sub == 0x0B || sub == 0x0C) && size == 7)
    {
        {
            const juce::ScopedLock sl (pedal.stateLock);
            pedal.tunerOn = sub == 0x0B;
        }

        // The reports start with the next turn of the pedal's thread.
        pedal.reply (juce::MemoryBlock (data, (size_t)size), arrival);
        return;
    }

    if (sub == 0x13 && size == 7)
    {
        const juce::ScopedLock sl (pedal.stateLock);
        // This is a reference, not a copy, so the lock must last until the size, the packed bytes
        // and the CRC have all been taken from the same patch.
        const auto& editBuffer = pedal.editBuffer;
        auto block = Message::ownMessage ({ 0x64, 0x12, 0x00 });
        Message::appendGroup2 (block, (int)editBuffer.getSize());
        Message::appendBytes (block, ZxNUtils::encode7in8 (static_cast<const juce::uint8*> (editBuffer.getData()),
                                                           (int)editBuffer.getSize()));
        // Draws on the same counter as readCell, so a spoiled edit buffer reply leaves one less
        // for the cells.
        Message::appendNumber32 (block, Message::crcOf (editBuffer) ^
                                            (VirtualZxNFaults::takeCount (pedal.patchCrcsToCorrupt) ? 1u : 0u));
        pedal.reply (Message::finished (block), arrival);
        return;
    }

    // A known sub-command with the wrong size also ends here and is answered as unknown, not as a
    // wrong data size.
    pedal.acknowledge (0x64, unknownCommand, arrival);
}

void VirtualZxNDispatcher::handleFileSystem (const juce::uint8* data, int size, double arrival)
{
    // The file system takes no lock itself, so this one covers the whole request, including the
    // queue of replies it leaves for later fetches.
    const juce::ScopedLock sl (pedal.stateLock);
    pedal.reply (pedal.fileSystem.handleRequest (data, size), arrival);
}

} // namespace dori
