// The analytics client's script notifications over the running bridge: the session state and
// the remote-settings refresh reach the connect module's static delegates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestWorld.h"
#include "api/analytics/ConnectCallbacks.h"
#include "online/analytics/TolvaConnectService.h"
#include "scripting/analytics/ScriptingConnectCalls.h"

TEST(ConnectManagedCalls, SessionChangesAndRemoteSettingsReachTheDelegates)
{
    using namespace TolvaEngine;
    static std::vector<std::string> heard;
    heard.clear();
    Analytics::AnalyticsSessionInfo::sessionStateChanged = Analytics::AnalyticsSessionInfo::SessionStateChanged::New(
        [](Analytics::AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed) {
            heard.push_back(std::to_string(int(state)) + " " + std::to_string(id) + " " + std::to_string(elapsed) + " " +
                            (changed ? "new" : "same"));
        });
    RemoteSettings::updated = RemoteSettings::UpdatedHandler::New([] { heard.push_back("updated"); });

    InstallScriptingConnectCalls();
    GetConnectSessionManagedCalls().CallSessionStateChanged(1, 42, 7, true);
    GetConnectSessionManagedCalls().CallSessionStateChanged(2, 42, 1007, false);
    GetConnectSessionManagedCalls().CallRemoteSettingsUpdated();
    RemoveScriptingConnectCalls();
    // The Null calls again: nobody hears.
    GetConnectSessionManagedCalls().CallRemoteSettingsUpdated();

    EXPECT_EQ(heard, (std::vector<std::string>{"1 42 7 new", "2 42 1007 same", "updated"}));
    Analytics::AnalyticsSessionInfo::sessionStateChanged = nullptr;
    RemoteSettings::updated = nullptr;
}
