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
#include "graphics/textures/Texture2D.h"
#include "files/modules/ModuleCallbacks.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/ShellGameCenter.h"
#include "scripting/init/ScriptingServices.h"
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
        // The local user's record keeps its default image texture for the process.
        std::vector<Object*> textures;
        Object::FindObjectsOfType(TypeOf<Texture2D>(), textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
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
    // The user image is the placeholder: an empty 76 x 76 texture, the same one each time while
    // nobody is authenticated.
    Ref<SocialLocalUser> record = cilnat::Cast<SocialLocalUser>(Ref<System::Object>::FromObject(user.Object()));
    Ref<TolvaEngine::Texture2D> image = record->get_image();
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(image->get_width(), 76);
    EXPECT_EQ(image->get_height(), 76);
    platform->Authenticate(platform->get_localUser(), AuthenticateCallback::New([](bool, Ref<String>) {}));
    EXPECT_EQ(record->get_image().Get(), image.Get());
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
