// A swap or a move of n/FOUR cells that the pedal stops part-way, by a refused write or a lost acknowledgement:
// every patch is put back, and the program shows, and tells, what the pedal holds.

#include "tests/nfour/ZxNDeviceFixture.h"

namespace test
{
namespace
{

//==============================================================================
/** A rearrangement the pedal stops part-way: its second write refused with a flash error, or taken with its
    acknowledgement lost on the cable.
*/
struct PartWayFault
{
    const char* name;
    bool lostReply;
};

void PrintTo (const PartWayFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class ZxNRearrangementStopped
    : public ZxNRearrangement
    , public ::testing::WithParamInterface<PartWayFault>
{
protected:
    /** The pedal refuses, or loses the answer to, the second patch write from now on. */
    void failSecondWrite()
    {
        // A lost answer is waited for only briefly here; the pedal itself goes on answering.
        device->setReplyWait (300);

        if (GetParam().lostReply)
            pedal->loseAcknowledgements (0x45, 1, 1);
        else
            pedal->setAcknowledgementFault (0x45, 3, 1, 1);
    }
};

TEST_P (ZxNRearrangementStopped, ASwapStoppedPartWayPutsBothPatchesBackAndTheProgramShowsWhatThePedalHolds)
{
    // The current cell carries an edit not yet stored: it is part of the patch the swap takes.
    editVolumeOf (12);
    edited = programsCopy (12);
    ASSERT_NE (edited, before[12]);

    failSecondWrite();
    device->swapPatches (20);
    settle();

    // Neither patch has vanished from the pedal: cell 12 holds its patch as the program showed it, 20 its own.
    EXPECT_EQ (pedalHolds (12), "edited 12");
    EXPECT_EQ (pedalHolds (20), "P20");

    for (const int cell : { 12, 20 })
        EXPECT_EQ (programShows (cell), pedalHolds (cell)) << "cell " << cell;

    // The user hears that nothing was exchanged, and the program stays on its cell.
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Unable to exchange the patches: ")) << messages[0];
    EXPECT_TRUE (messages[0].endsWith ("\nEvery cell holds its own patch as before.")) << messages[0];
    EXPECT_EQ (device->getCurrentCell(), 12);
}

TEST_P (ZxNRearrangementStopped, AMoveStoppedPartWayPutsEveryPatchItTookBackAndTheProgramShowsWhatThePedalHolds)
{
    failSecondWrite();
    device->insertCellToCurrentCellPos (10);
    settle();

    for (int cell = 0; cell < pedal->getConfig().cellCount; ++cell)
        EXPECT_EQ (pedalHolds (cell), "P" + juce::String (cell)) << "pedal cell " << cell;

    for (const int cell : { 10, 11, 12 })
        EXPECT_EQ (programShows (cell), pedalHolds (cell)) << "cell " << cell;

    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Moving the patch stopped at cell 012: ")) << messages[0];
    EXPECT_TRUE (messages[0].endsWith ("\nEvery cell holds its own patch as before.")) << messages[0];
    EXPECT_EQ (device->getCurrentCell(), 12);

    // A pedal that lost one answer but still speaks is let go of its holds.
    EXPECT_FALSE (pedal->isMemoryHeld());
    EXPECT_FALSE (pedal->isHoldMode());
}

TEST_F (ZxNRearrangementStopped, APatchThePedalWillNotTakeBackStaysInTheProgramAndTheUserIsToldWhatStandsWhere)
{
    // Cell 10 takes the current patch; the pedal then refuses cell 11's write, and cell 10's own patch back.
    const auto kept = keptFileOf (10);
    pedal->setAcknowledgementFault (0x45, 3, 2, 1);
    device->insertCellToCurrentCellPos (10);
    settle();

    EXPECT_EQ (pedalHolds (10), "P12");
    EXPECT_EQ (pedalHolds (11), "P11");
    EXPECT_EQ (pedalHolds (12), "P12");

    // Cell 10's patch is on the pedal nowhere: the program still has it, in its own cell, as an unstored change.
    EXPECT_EQ (programShows (10), "P10");
    EXPECT_EQ (programShows (11), "P11");
    EXPECT_EQ (programShows (12), "P12");
    EXPECT_TRUE (device->isModified());

    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Moving the patch stopped at cell 012: Device response error: Flash Write Error Defect\n"
                            "Cell 011 now holds the patch of cell 013.\n"
                            "The patch of cell 011 is no longer on the pedal: the program keeps it in cell 011, not "
                            "stored. Save it to a file, or store it, before another patch is selected there.\n"
                            "A copy of the patch of cell 011 is in the file \"" +
                                kept.getFullPathName() + "\".");

    // A selection of the cell would give the program the pedal's patch there: the file keeps the one copy.
    EXPECT_EQ (fileHolds (kept), "P10");
}

TEST_F (ZxNRearrangementStopped,
        AMoveWhosePedalFallsSilentPartWayKeepsEveryPatchItMayHaveOverwrittenAndSaysWhatStandsWhere)
{
    // Cell 10 takes the current patch; the pedal is unplugged as cell 11's write arrives.
    const auto keptTen = keptFileOf (10), keptEleven = keptFileOf (11);
    device->setReplyWait (300);
    pedal->setSilentFrom (0x45, 1);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    device->insertCellToCurrentCellPos (10);
    settle();

    // A silent pedal is asked nothing more once it is found silent: no read-back waits out its reply wait.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    EXPECT_EQ (pedalHolds (10), "P12");
    EXPECT_EQ (pedalHolds (11), "P11");
    EXPECT_EQ (pedalHolds (12), "P12");

    // The patch that left cell 10 is kept in the program while the device is open; the one of cell 11, which the
    // unanswered write may have replaced, goes into a file too. A pedal that fell silent is closed as soon as the
    // job is over: the account does not send the user to the program's copies.
    EXPECT_EQ (programShows (10), "P10");
    EXPECT_TRUE (device->isModified());

    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Moving the patch stopped at cell 012: Device response timeout\n"
                            "Cell 011 now holds the patch of cell 013.\n"
                            "Cell 012 may hold its own patch or the patch of cell 011: the pedal did not answer.\n"
                            "The patch of cell 011 may no longer be on the pedal.\n"
                            "The patch of cell 012 may no longer be on the pedal.\n"
                            "A copy of the patch of cell 011 is in the file \"" +
                                keptTen.getFullPathName() +
                                "\".\n"
                                "A copy of the patch of cell 012 is in the file \"" +
                                keptEleven.getFullPathName() + "\".");
    EXPECT_EQ (fileHolds (keptTen), "P10");
    EXPECT_EQ (fileHolds (keptEleven), "P11");
}

INSTANTIATE_TEST_SUITE_P (Faults, ZxNRearrangementStopped,
                          ::testing::Values (PartWayFault{ "Refused", false }, PartWayFault{ "ReplyLost", true }),
                          [] (const auto& param) { return std::string (param.param.name); });
} // namespace
} // namespace test
