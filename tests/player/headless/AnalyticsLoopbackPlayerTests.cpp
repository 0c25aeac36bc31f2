// The analytics client end to end: the sample's Data folder with connect settings whose test
// URLs point at a loopback server, run by the player program headless with its home and
// data folders in a temporary folder; the server records what the player sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <map>
#include <set>
#include <optional>
#include <sstream>
#include <string>

#include "support/LoopbackHTTPServer.h"
#include "support/ProgramRun.h"
#include "support/SampleDescription.h"
#include "support/TempFolder.h"

namespace analyticsplayer
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

LoopbackHTTPServer::Response Answer(const LoopbackHTTPServer::Request& request)
{
    if (request.target == "/config")
        return LoopbackHTTPServer::Plain(200, "OK", R"({"connect": {"enabled": true}, "prefs": {"level": 2}})", {"ETag: \"c1\""});
    return LoopbackHTTPServer::Plain(200, "OK", "{}");
}

class AnalyticsLoopbackPlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        {
            const char* value = getenv(name);
            m_SavedEnvironment[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        std::filesystem::create_directories(P("home"));
        setenv("HOME", P("home").c_str(), 1);
        setenv("XDG_DATA_HOME", P("home/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", P("home/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", P("home/config").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_SavedEnvironment)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        TempFolderFixture::TearDown();
    }

    // The sample with a cloud services manager and connect settings in test mode.
    std::string BuildData(int port)
    {
        std::string description = ReadSampleDescriptionWithoutSplash();
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        const std::string from = R"({"class": "Physics2DSettings"})";
        const size_t at = description.find(from);
        EXPECT_NE(at, std::string::npos);
        description.replace(at, from.size(),
                            from + R"(, {"class": "CloudWebServicesManager"}, {"class": "TolvaConnectSettings", "fields": )" +
                                R"({"m_TestMode": true, "m_TestConfigUrl": ")" + base + R"(/config", "m_TestEventUrl": ")" + base +
                                R"(/v1/events"}})");
        std::ofstream(P("analytics.json"), std::ios::binary) << description;
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P("analytics.json"), P("Data")});
        EXPECT_EQ(built.status, 0) << built.err;
        return P("Data");
    }

    ProgramRun RunPlayer()
    {
        return RunProgram(TOLVA_PLAYER, {"-data", P("Data"), "-batchmode", "-null-gfx-device", "-frames", "90"});
    }

    // The session id the preferences hold now.
    std::string StoredSessionId()
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(P("home"), ignored))
        {
            if (!entry.is_regular_file())
                continue;
            const std::string text = ReadText(entry.path().string());
            const size_t key = text.find("<key>tolva.player_sessionid</key>");
            if (key == std::string::npos)
                continue;
            const size_t open = text.find("<string>", key);
            const size_t close = text.find("</string>", open);
            if (open != std::string::npos && close != std::string::npos)
                return text.substr(open + 8, close - open - 8);
        }
        return std::string();
    }

    // Archived blocks left in the analytics folder.
    size_t ArchivedBlocks()
    {
        size_t n = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(P("home"), ignored))
            if (entry.is_directory() && entry.path().parent_path().filename() == "ArchivedEvents")
                ++n;
        return n;
    }

    std::map<std::string, std::optional<std::string>> m_SavedEnvironment;
};

std::string EventPosts(const std::vector<LoopbackHTTPServer::Request>& requests)
{
    std::string bodies;
    for (const auto& request : requests)
        if (request.method == "POST" && request.target == "/v1/events")
            bodies += request.body + "\n";
    return bodies;
}

struct PostedEvent
{
    std::string type;
    uint64_t ts = 0;
    std::string line;
};

// The event lines of every events post (the first line of a body is the common header).
std::vector<PostedEvent> PostedEvents(const std::vector<LoopbackHTTPServer::Request>& requests)
{
    std::vector<PostedEvent> events;
    for (const auto& request : requests)
    {
        if (request.method != "POST" || request.target != "/v1/events")
            continue;
        std::istringstream lines(request.body);
        for (std::string line; std::getline(lines, line);)
        {
            const size_t type = line.find("\"type\":\"analytics.");
            const size_t ts = line.find("\"ts\":");
            if (type == std::string::npos || ts == std::string::npos)
                continue;
            PostedEvent event;
            event.type = line.substr(type + 18, line.find(".v", type + 18) - type - 18);
            event.ts = std::strtoull(line.c_str() + ts + 5, nullptr, 10);
            event.line = line;
            events.push_back(event);
        }
    }
    return events;
}

size_t CountType(const std::vector<PostedEvent>& events, const std::string& type, uint64_t from = 0)
{
    size_t n = 0;
    for (const PostedEvent& event : events)
        n += event.type == type && event.ts >= from;
    return n;
}

uint64_t NowMilliseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

TEST_F(AnalyticsLoopbackPlayer, AppStartInstallAndDeviceInfoReachTheServerOnce)
{
    LoopbackHTTPServer server(&Answer);
    BuildData(server.Port());

    const ProgramRun first = RunPlayer();
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<LoopbackHTTPServer::Request> firstRequests = server.Requests();
    ASSERT_GE(firstRequests.size(), 2u) << first.err;
    // The configuration request comes first and carries the common header with the session
    // id the preferences now hold.
    EXPECT_EQ(firstRequests[0].method, "POST");
    EXPECT_EQ(firstRequests[0].target, "/config");
    EXPECT_EQ(*firstRequests[0].Header("Content-Type"), "application/json");
    ASSERT_NE(firstRequests[0].Header("Accept"), nullptr);
    EXPECT_EQ(*firstRequests[0].Header("Accept"), "*/*");
    const std::string sessionId = StoredSessionId();
    ASSERT_FALSE(sessionId.empty());
    EXPECT_EQ(firstRequests[0].body.rfind(R"({"common":{"appid":")", 0), 0u) << firstRequests[0].body;
    EXPECT_NE(firstRequests[0].body.find(R"("sessionid":)" + sessionId + R"(,"platform":"iPhonePlayer","platformid":8,"sdk_ver":"u2017.3.1f1")"),
              std::string::npos)
        << firstRequests[0].body;
    // appStart goes out at once (a send-now event closes its block and the dispatcher is
    // idle); its body begins with the common header.
    ASSERT_EQ(firstRequests[1].target, "/v1/events");
    EXPECT_NE(firstRequests[1].body.find(R"("sessionid":)" + sessionId), std::string::npos);
    EXPECT_EQ(CountType(PostedEvents(firstRequests), "appStart"), 1u) << EventPosts(firstRequests);

    // The second run: what the first left archived (appInstall when its turn had not come,
    // deviceInfo, appRunning, appStop) goes out once, and of its own events only appStart.
    const uint64_t secondStart = NowMilliseconds();
    const ProgramRun second = RunPlayer();
    ASSERT_EQ(second.status, 0) << second.err;
    const std::vector<PostedEvent> events = PostedEvents(server.Requests());
    const std::string all = EventPosts(server.Requests());
    EXPECT_EQ(CountType(events, "appStart"), 2u) << all;
    EXPECT_EQ(CountType(events, "appInstall"), 1u) << all;
    EXPECT_EQ(CountType(events, "deviceInfo"), 1u) << all;
    EXPECT_EQ(CountType(events, "appStop"), 1u) << all;
    EXPECT_EQ(CountType(events, "appUpdate"), 0u) << all;
    size_t ownEvents = 0;
    for (const PostedEvent& event : events)
        ownEvents += event.ts >= secondStart;
    EXPECT_EQ(ownEvents, 1u) << all;
    EXPECT_EQ(CountType(events, "appStart", secondStart), 1u) << all;
    std::set<std::string> distinct;
    for (const PostedEvent& event : events)
        EXPECT_TRUE(distinct.insert(event.line).second) << "posted twice: " << event.line;
}

TEST_F(AnalyticsLoopbackPlayer, BlocksWaitForTheServerAndArePostedOnce)
{
    const int port = LoopbackHTTPServer::UnusedPort();
    BuildData(port);
    const ProgramRun offline = RunPlayer();
    ASSERT_EQ(offline.status, 0) << offline.err;
    // Offline the player stays quiet.
    for (const char* word : {"rror", "arning"})
        EXPECT_EQ(offline.err.find(word), std::string::npos) << offline.err;
    EXPECT_GT(ArchivedBlocks(), 0u);

    LoopbackHTTPServer server(&Answer, port);
    const ProgramRun online = RunPlayer();
    ASSERT_EQ(online.status, 0) << online.err;
    // The offline run's events (its appStart, appInstall, deviceInfo, appRunning, appStop)
    // and the new run's appStart, each once.
    const std::vector<PostedEvent> events = PostedEvents(server.Requests());
    const std::string all = EventPosts(server.Requests());
    EXPECT_EQ(CountType(events, "appStart"), 2u) << all;
    EXPECT_EQ(CountType(events, "appInstall"), 1u) << all;
    EXPECT_EQ(CountType(events, "deviceInfo"), 1u) << all;
    EXPECT_EQ(CountType(events, "appStop"), 1u) << all;
    std::set<std::string> distinct;
    for (const PostedEvent& event : events)
        EXPECT_TRUE(distinct.insert(event.line).second) << "posted twice: " << event.line;
}
} // namespace analyticsplayer
