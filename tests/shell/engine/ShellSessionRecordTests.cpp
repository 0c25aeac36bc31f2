// The platform layer's record of the session-state notices: what the connect client says of
// the user, device and build at each notice, with the notice's session ID; and the graphics
// device's name each time the capabilities are initialised.
#include <gtest/gtest.h>

#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/caps/GraphicsCaps.h"
#include "online/analytics/TolvaConnectClient.h"
#include "online/analytics/TolvaConnectModule.h"
#include "shell/engine/AnalyticsDeviceFacts.h"

namespace
{
class IdentifiedClient : public TolvaConnectClient
{
public:
    void Identify(const char* user, const char* device, const char* build)
    {
        m_Header.userid = user;
        m_Header.deviceid = device;
        m_Header.buildGUID = build;
    }
};

void Notify(uint64_t sessionId) { GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(1, sessionId, 250); }
} // namespace

TEST(ShellSessionRecord, EachNoticeKeepsTheClientsIdentifiersAndTheSession)
{
    InstallAnalyticsDeviceFacts();
    InstallAnalyticsDeviceFacts(); // once only
    IdentifiedClient client;
    struct Case
    {
        const char* name;
        bool withClient;
        const char* user;
        uint64_t session;
        ShellSessionRecord expected;
    };
    const Case cases[] = {
        {"first notice", true, "user-1", 11, {"user-1", "device-a", "build-x", 11}},
        {"a new session", true, "user-2", 12, {"user-2", "device-a", "build-x", 12}},
        // Without a client there is nothing to read: the last record stays.
        {"no client", false, "user-3", 13, {"user-2", "device-a", "build-x", 12}},
    };
    for (const Case& c : cases)
    {
        client.Identify(c.user, "device-a", "build-x");
        SetTolvaConnectClient(c.withClient ? &client : nullptr);
        Notify(c.session);
        const ShellSessionRecord& record = GetShellSessionRecord();
        EXPECT_EQ(record.userId, c.expected.userId) << c.name;
        EXPECT_EQ(record.deviceId, c.expected.deviceId) << c.name;
        EXPECT_EQ(record.buildGUID, c.expected.buildGUID) << c.name;
        EXPECT_EQ(record.sessionId, c.expected.sessionId) << c.name;
    }
    SetTolvaConnectClient(nullptr);

    // Removed, the layer forgets the record and hears no more notices.
    RemoveAnalyticsDeviceFacts();
    SetTolvaConnectClient(&client);
    Notify(14);
    SetTolvaConnectClient(nullptr);
    EXPECT_EQ(GetShellSessionRecord().sessionId, 0u);
    EXPECT_EQ(GetShellSessionRecord().userId, "");
}

TEST(ShellSessionRecord, TheGraphicsDeviceNameIsKeptEachTimeTheCapabilitiesAreReady)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const core::string saved = caps.deviceName;
    InstallAnalyticsDeviceFacts();
    EXPECT_STREQ(GetShellGraphicsDeviceName(), "");
    for (const char* name : {"First GPU", "A renderer name longer than any inline buffer"})
    {
        caps.deviceName = name;
        GlobalCallbacks::Get().graphicsCapsInitialized.Invoke();
        EXPECT_STREQ(GetShellGraphicsDeviceName(), name);
    }
    RemoveAnalyticsDeviceFacts();
    EXPECT_STREQ(GetShellGraphicsDeviceName(), "");
    caps.deviceName = "Unheard";
    GlobalCallbacks::Get().graphicsCapsInitialized.Invoke();
    EXPECT_STREQ(GetShellGraphicsDeviceName(), "") << "removed, the layer hears no more";
    caps.deviceName = saved;
}
