#pragma once

#include "editor/document/KivClock.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/support/MainWindowFixture.h"

#include <atomic>
#include <functional>

namespace test
{

/** The main window on a virtual pedal, for a seeded random walk through its editor view: the devices' clock
    runs ahead of the real one by what the walk lets pass between steps, so that a pause the user makes costs no
    real time (the dampers and the send queue find their delays over at their next tick), and the save prompt
    is answered by the walk.
*/
class EditorWalkFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        clockLead = 0;
        dori::KivClock::setSource ([this] { return juce::Time::getMillisecondCounter() + clockLead.load(); });
        dori::KivEditorManager::setSaveQuestionSeam (
            [this] (dori::KivEditorManager::SaveQuestion& question)
            {
                ++questions;
                question.autoSave = false;
                return answer;
            });
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        MainWindowFixture::TearDown();
        dori::KivClock::setSource ({});
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }

    static juce::MemoryBlock blockOf (const std::shared_ptr<dori::KivRawPresetData>& data)
    {
        return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size())
                               : juce::MemoryBlock();
    }

    /** The pedal has answered everything, the program has taken its answers, and the view shows the cell the
        pedal is on: checked twice in a row with no message moving between. The family may name more that must
        have come to rest.
    */
    template<typename Pedal>
    bool settleOn (Pedal& pedal, const std::function<bool()>& alsoAtRest, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        int traffic = -1, calm = 0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            pump();

            const auto now = pedal.getNumReceived() + pedal.getNumSent();
            const auto still = now == traffic && pedal.waitUntilIdle (0) && (! alsoAtRest || alsoAtRest()) &&
                               view->getShownCell() == device->getCurrentCell() &&
                               device->getCurrentCell() == pedal.getCurrentCell();
            traffic = now;
            calm = still ? calm + 1 : 0;

            if (calm >= 2)
                return true;
        }

        return false;
    }

    /** A rested pause of the given length on the devices' clock; an edit still waiting must then reach the pedal
        (reached says when it has) within a second of real time.
    */
    bool restFor (int milliseconds, bool editWaiting, const std::function<bool()>& reached)
    {
        clockLead += (juce::uint32)milliseconds;

        if (! editWaiting)
            return true;

        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000;

        while (! reached())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;

            pump();
        }

        return true;
    }

    juce::String randomName (juce::Random& random) const
    {
        const auto allowed = device->getPatchNameCharacters();
        juce::String text;

        for (int i = 1 + random.nextInt (device->getPatchNameLength()); --i >= 0;)
            text << allowed[random.nextInt (allowed.length())];

        // The panel hands the view its text without white space at the ends, as the pedal keeps it.
        return text.trim().isEmpty() ? juce::String ("W") : text;
    }

    std::atomic<juce::uint32> clockLead{ 0 };
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    int questions = 0;
    int answer = dori::KivEditorManager::saveAnswerCancel;
};

} // namespace test
