// The Game Center module over the running scripting bridge, the real bindings and the shell's
// Game Center bridge, on a machine without the game-services framework: authentication says
// "GameCenter is not supported", every other request answers at once without an
// authenticated user, and queued results reach the scripts one per frame through the
// module's player-loop step.
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/modules/ScriptApiModules.h"
#include "api/social/GameCenterPlatform.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "files/modules/ModuleCallbacks.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/Texture2D.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/ShellGameCenter.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "shell/gamecenter/GameCenterBridge.h"
#include "shell/gamecenter/GameCenterInstall.h"
#include "support/LogCapture.h"
#include "support/ScriptingTestWorld.h"

namespace
{
using cilnat::Array;
using cilnat::Ref;
using System::String;
using namespace TolvaEngine::SocialPlatforms;
using namespace TolvaEngine::SocialPlatforms::GameCenter;

constexpr const char* kNotAuthenticated = "You need to authenticate the local user first";

// The module tables report the classes these images miss; that is not what is tested.
int QuietConsole(int, const char*, va_list) { return 0; }

void RegisterNatives()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
    // Profiles are made with their default image texture.
    RegisterGraphicsClasses();
}

class BridgeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartScriptingTestRuntime(&RegisterNatives, &api::RegisterScriptApiImages, "/tmp/tolva-api-gamecenter-XXXXXX",
                                              m_DataDir));
        m_Manager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.GameCenterModule.dll"});
        const ConsoleOutputHook previous = GetConsoleOutputHook();
        SetConsoleOutputHook(&QuietConsole);
        m_Manager->AwakeAfterLoad(kDidLoadFromDisk);
        SetConsoleOutputHook(previous);
        GameCenterBridge::ResetForTests();
        InstallGameCenter();
        // The module's start-up, as the module list runs it.
        ModuleCallbacks callbacks;
        RegisterGameCenterModule(callbacks);
        callbacks.initialize.Invoke();
    }
    void TearDown() override
    {
        RemoveGameCenter();
        GameCenterBridge::ResetForTests();
        DestroyLeftoverScriptObjects();
        SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        ShutdownScriptingRuntime();
        std::error_code ignored;
        std::filesystem::remove_all(m_DataDir, ignored);
        CleanupObjectModel();
    }

private:
    std::string m_DataDir;
    MonoManager* m_Manager = nullptr;
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new BridgeEnvironment());

std::vector<std::string>& Answers()
{
    static std::vector<std::string> answers;
    return answers;
}
Ref<BoolCallback> RecordFlag(const char* name)
{
    return BoolCallback::New([name](bool value) { Answers().push_back(std::string(name) + (value ? " true" : " false")); });
}
template<class Callback>
Ref<Callback> RecordCount(const char* name)
{
    return Callback::New([name](auto array) { Answers().push_back(std::string(name) + " " + std::to_string(array->Length())); });
}

// The module's step, as the player loop runs it once per frame.
void RunGameCenterStep()
{
    PlayerLoopStep step = GetPlayerLoopSlots().steps[kPlayerLoopSlotGameCenter];
    ASSERT_NE(step, nullptr);
    step();
}

class GameCenterOverTheBridge : public testing::Test
{
protected:
    void SetUp() override
    {
        Answers().clear();
        platform = cilnat::NewObject<GameCenterPlatform>();
    }
    // Static: the collector scans the data segment, not the heap the fixture lives on.
    static inline Ref<GameCenterPlatform> platform;
};

TEST_F(GameCenterOverTheBridge, AuthenticationFailsAtOnceWithNotSupported)
{
    std::vector<std::string> answers;
    platform->Authenticate(platform->get_localUser(), AuthenticateCallback::New([&answers](bool success, Ref<String> error) {
                               answers.push_back(std::string(success ? "true " : "false ") + error->ToUtf8());
                           }));
    EXPECT_EQ(answers, std::vector<std::string>{"false GameCenter is not supported"});
    Ref<ILocalUser> user = platform->get_localUser();
    EXPECT_FALSE(user->get_authenticated());
    // Not signed in: the user image is the bridge's 76 x 76 placeholder texture.
    Ref<SocialLocalUser> record = cilnat::Cast<SocialLocalUser>(Ref<System::Object>::FromObject(user.Object()));
    ASSERT_NE(record->get_image().Get(), nullptr);
    auto* image = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(ScriptingObjectPtr(record->get_image().Object())));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDataWidth(), 76);
    EXPECT_EQ(image->GetDataHeight(), 76);
    EXPECT_EQ(record->get_userName()->ToUtf8(), "");
}

TEST_F(GameCenterOverTheBridge, EveryRequestLogsOnceAndAnswersAtOnce)
{
    platform->Authenticate(platform->get_localUser(), RecordFlag("signed in"));
    Answers().clear();
    struct Case
    {
        std::function<void()> request;
        const char* answer;
    };
    const Case cases[] = {
        {[&] { platform->LoadFriends(platform->get_localUser(), RecordFlag("friends")); }, "friends false"},
        {[&] { platform->LoadAchievements(RecordCount<AchievementsCallback>("achievements")); }, "achievements 0"},
        {[&] { platform->LoadAchievementDescriptions(RecordCount<DescriptionsCallback>("descriptions")); }, "descriptions 0"},
        {[&] { platform->ReportProgress(String::New("a"), 100.0, RecordFlag("progress")); }, "progress false"},
        {[&] { platform->ReportScore(3, String::New("b"), RecordFlag("score")); }, "score false"},
        {[&] { platform->LoadScores(String::New("b"), RecordCount<ScoresCallback>("scores")); }, "scores 0"},
        {[&] { platform->LoadUsers(Array<Ref<String>>::New(0), RecordCount<ProfilesCallback>("users")); }, "users 0"},
        {[&] { platform->LoadLeaderboardScores(platform->NewLeaderboard(), RecordFlag("board")); }, "board false"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Answers().clear();
        c.request();
        EXPECT_EQ(log.Count(kNotAuthenticated), 1u) << c.answer;
        EXPECT_EQ(Answers(), std::vector<std::string>{c.answer});
    }
    EXPECT_EQ(GameCenterBridge::Instance().GetQueuedCallCount(), 0u);
}

TEST_F(GameCenterOverTheBridge, QueuedResultsReachTheScriptsOnePerFrame)
{
    GameCenterPlatform::ResetAllAchievements(RecordFlag("reset"));
    GameCenterPlatform::ResetAllAchievements(RecordFlag("reset again"));
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(GameCenterBridge::Instance().GetQueuedCallCount(), 2u);
    RunGameCenterStep();
    // The reset callback is the one stored when the result arrives.
    EXPECT_EQ(Answers(), std::vector<std::string>{"reset again false"});
    RunGameCenterStep();
    RunGameCenterStep();
    EXPECT_EQ(Answers(), (std::vector<std::string>{"reset again false", "reset again false"}));
}

TEST_F(GameCenterOverTheBridge, ALeaderboardLoadWithoutTheServiceReportsFalseAndDisposesOnce)
{
    Ref<SocialLeaderboard> board = cilnat::NewObject<SocialLeaderboard>();
    Ref<GcLeaderboard> gc = cilnat::NewObject<GcLeaderboard>(board);
    {
        LogCapture log;
        gc->Internal_LoadScores(String::New("top"), 1, 10, nullptr, 0, 2, RecordFlag("board"));
        EXPECT_TRUE(log.Contains("Failed to load scores GameCenter is not supported"));
    }
    EXPECT_NE(gc->m_InternalLeaderboard, nullptr);
    EXPECT_FALSE(gc->Loading());
    RunGameCenterStep();
    EXPECT_EQ(Answers(), std::vector<std::string>{"board false"});
    gc->Dispose();
    EXPECT_EQ(gc->m_InternalLeaderboard, nullptr);
    gc->Dispose();
    EXPECT_FALSE(gc->Loading());
}

TEST_F(GameCenterOverTheBridge, ResultsForALeaderboardObjectThatIsGoneAreDropped)
{
    // A call on a leaderboard object that is gone reaches nothing.
    auto gone = std::make_shared<GameCenterCallback>(nullptr);
    GetRuntimeGameCenterScripts().Invoke(GameCenterCall{"SetTitle", nullptr, {std::optional<std::string>("x")}, gone});
    EXPECT_TRUE(Answers().empty());
}
} // namespace

// A PNG of the size whose pixel (x, y) from the top has red 10 x + 40 y.
std::string TestPng(int width, int height)
{
    Image image(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = image.GetRowPtr(height - 1 - y) + x * 4;
            p[0] = uint8_t(10 * x + 40 * y);
            p[1] = p[2] = 0;
            p[3] = 255;
        }
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(EncodeImageToPNG(image, bytes));
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(GameCenterOverTheBridge, PhotosAndImagesBecomeTexturesOfTheirSize)
{
    const gk::Image photo{3.7, 2.2, TestPng(3, 2)};
    const gk::Image broken{4, 4, "not a png"};
    struct Case
    {
        const char* name;
        std::function<GameCenterTexture()> make;
        int32_t width, height;
        bool decoded; // the pixels are the photo's
    };
    const Case cases[] = {
        {"placeholder", [] { return GetGameCenterTextures().NewPlaceholder(); }, 76, 76, false},
        // Points are cut to whole pixels before the PNG is decoded into the texture.
        {"photo", [&] { return GetGameCenterTextures().FromImage(&photo); }, 3, 2, true},
        {"absent photo", [] { return GetGameCenterTextures().FromImage(nullptr); }, 0, 0, false},
        // Bytes that do not decode leave the decoder's 8 x 8 placeholder picture.
        {"broken photo", [&] { return GetGameCenterTextures().FromImage(&broken); }, 8, 8, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GameCenterTexture managed = c.make();
        ASSERT_NE(managed, nullptr) << c.name;
        auto* texture = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(ScriptingObjectPtr(const_cast<void*>(managed))));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetDataWidth(), c.width) << c.name;
        EXPECT_EQ(texture->GetDataHeight(), c.height) << c.name;
        EXPECT_FALSE(texture->HasMipMap()) << c.name;
        if (c.decoded)
        {
            // Textures are bottom-up: row r holds the file's row height - 1 - r.
            std::vector<ColorRGBA32> pixels(size_t(c.width * c.height));
            ASSERT_TRUE(texture->GetPixels32(0, 0, c.width, c.height, 0, pixels.data(), 0)) << c.name;
            for (int r = 0; r < c.height; ++r)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(pixels[size_t(r * c.width + x)].r, 10 * x + 40 * (c.height - 1 - r)) << c.name << " " << x << "," << r;
        }
        EXPECT_FALSE(log.Contains("rror")) << c.name;
        DestroySingleObject(texture);
    }
}
