// The analytics client's script notifications over the running bridge: the session state and
// the remote-settings refresh reach the connect module's static delegates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestWorld.h"
#include "api/analytics/ConnectCallbacks.h"
#include "cilnat/System/Exception.h"
#include "online/analytics/TolvaConnectService.h"
#include "scripting/analytics/ScriptingConnectCalls.h"
#include "support/LogCapture.h"

TEST(ConnectManagedCalls, SessionChangesAndRemoteSettingsReachTheDelegates)
{
    using namespace TolvaEngine;
    // The list is static because the handlers below capture nothing, and it is cleared here
    // because it outlives a single run of the test.
    static std::vector<std::string> heard;
    heard.clear();
    Analytics::AnalyticsSessionInfo::sessionStateChanged = Analytics::AnalyticsSessionInfo::SessionStateChanged::New(
        [](Analytics::AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed) {
            // One entry holds state, id, elapsed and the changed flag in that order, so the call
            // (2, 42, 1007, false) is heard as "2 42 1007 same".
            heard.push_back(std::to_string(int(state)) + " " + std::to_string(id) + " " + std::to_string(elapsed) + " " +
                            (changed ? "new" : "same"));
        });
    RemoteSettings::updated = RemoteSettings::UpdatedHandler::New([] { heard.push_back("updated"); });

    // The notifications reach the delegates only between this call and
    // RemoveScriptingConnectCalls.
    InstallScriptingConnectCalls();
    GetConnectSessionManagedCalls().CallSessionStateChanged(1, 42, 7, true);
    GetConnectSessionManagedCalls().CallSessionStateChanged(2, 42, 1007, false);
    GetConnectSessionManagedCalls().CallRemoteSettingsUpdated();
    RemoveScriptingConnectCalls();
    // The Null calls again: nobody hears.
    GetConnectSessionManagedCalls().CallRemoteSettingsUpdated();

    // "updated" appears once although CallRemoteSettingsUpdated runs twice: the second call comes
    // after the removal. Comparing whole vectors checks the order of arrival too.
    EXPECT_EQ(heard, (std::vector<std::string>{"1 42 7 new", "2 42 1007 same", "updated"}));
    // The delegates are static fields, so a handler left here would still be called in later
    // tests.
    Analytics::AnalyticsSessionInfo::sessionStateChanged = nullptr;
    RemoteSettings::updated = nullptr;
}

TEST(ConnectManagedCalls, AHandlerThatRaisesIsLoggedAndTheNextNotificationStillArrives)
{
    using namespace TolvaEngine;
    static int sessions = 0;
    sessions = 0;
    Analytics::AnalyticsSessionInfo::sessionStateChanged = Analytics::AnalyticsSessionInfo::SessionStateChanged::New(
        [](Analytics::AnalyticsSessionState, int64_t, int64_t, bool) {
            // The count goes up before the raise, so the failing call is counted as well and only
            // the first call fails.
            if (++sessions == 1)
                cilnat::RaiseNew<System::InvalidOperationException>("session handler failed");
        });
    RemoteSettings::updated =
        RemoteSettings::UpdatedHandler::New([] { cilnat::RaiseNew<System::InvalidOperationException>("settings handler failed"); });

    InstallScriptingConnectCalls();
    {
        LogCapture log;
        // Both calls must return normally for the test to go on, so neither exception may leave
        // the notification that ran its handler.
        GetConnectSessionManagedCalls().CallSessionStateChanged(1, 42, 7, true);
        GetConnectSessionManagedCalls().CallRemoteSettingsUpdated();
        EXPECT_TRUE(log.Contains("session handler failed")) << log.Text();
        EXPECT_TRUE(log.Contains("settings handler failed")) << log.Text();
    }
    GetConnectSessionManagedCalls().CallSessionStateChanged(2, 42, 1007, false);
    RemoveScriptingConnectCalls();
    // One call that raised and one that did not make 2; a handler dropped after its failure would
    // leave the count at 1.
    EXPECT_EQ(sessions, 2);
    Analytics::AnalyticsSessionInfo::sessionStateChanged = nullptr;
    RemoteSettings::updated = nullptr;
}
