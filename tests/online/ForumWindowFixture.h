#pragma once

#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/online/KivForumManager.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/net/RecordedUrlOpener.h"
#include "tools/forum_standin/ForumStandIn.h"

namespace test
{

/** A V3i holding the shared patch in the main window, the forum stand-in with the demo account as the program's
    forum, and the desktop's opener recorded.
*/
class ForumWindowFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE (standIn.isListening());
        standIn.addUser ("demo", "demo");

        pedal = layer->addZxNPedal (SharedV3iPatch::model, SharedV3iPatch::firmware);
        ASSERT_NE (pedal, nullptr);
        ASSERT_TRUE (SharedV3iPatch::putOnPedal (*pedal));
        openWindow();
        ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
        closeBoxes();
        forum = manager->getForumManager();
        ASSERT_NE (forum, nullptr);
    }

    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    juce::StringArray openedAddresses() const { return opener.getOpened(); }

    ForumStandIn standIn;
    // Members are built in order, so standIn must be declared before the variables that take its
    // address, and both are set before SetUp runs.
    ScopedEnvironment forumAddress{ "CORVANE_FORUM_URL", standIn.getBaseUrl() };
    ScopedEnvironment probeSites{ "CORVANE_PROBE_URLS", standIn.getBaseUrl() + "/" };
    dori::VirtualZxNPedal* pedal = nullptr;
    dori::KivForumManager* forum = nullptr;
    RecordedUrlOpener opener;
};

} // namespace test
