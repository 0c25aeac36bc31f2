// The player's calls into the script API's scene notices and low-memory entry, made through the
// scripting bridge by name: each reaches the script world's subscribers with its arguments.
#include "EngineTestWorld.h"

#include <string>
#include <vector>

#include "api/runtime/Application.h"
#include "api/scenes/SceneManager.h"
#include "scripting/player/ScriptingPlayerCalls.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Application;
using TolvaEngine::SceneManagement::ActiveSceneChangedCallback;
using TolvaEngine::SceneManagement::Scene;
using TolvaEngine::SceneManagement::SceneManager;
using TolvaEngine::SceneManagement::SceneUnloadedCallback;

class PlayerManagedCallsTest : public EngineTest
{
protected:
    void TearDown() override
    {
        SceneManager::sceneUnloaded = nullptr;
        SceneManager::activeSceneChanged = nullptr;
        Application::lowMemoryHandler = nullptr;
        EngineTest::TearDown();
    }
};
} // namespace

TEST_F(PlayerManagedCallsTest, SceneNoticesAndLowMemoryReachTheScriptSubscribers)
{
    std::vector<std::string> calls;
    SceneManager::sceneUnloaded = SceneUnloadedCallback::New([&calls](Scene s) { calls.push_back("unloaded " + std::to_string(s.get_handle())); });
    SceneManager::activeSceneChanged = ActiveSceneChangedCallback::New([&calls](Scene from, Scene to) {
        calls.push_back("active " + std::to_string(from.get_handle()) + " " + std::to_string(to.get_handle()));
    });
    Application::lowMemoryHandler = Application::LowMemoryHandler::New([&calls] { calls.push_back("low memory"); });

    ScriptingPlayerManagedCalls player;
    player.SceneUnloaded(7);
    player.ActiveSceneChanged(0, 9);
    player.ActiveSceneChanged(9, 4);
    player.LowMemory();
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded 7", "active 0 9", "active 9 4", "low memory"}));

    // Without subscribers nothing is called and nothing is raised.
    SceneManager::sceneUnloaded = nullptr;
    Application::lowMemoryHandler = nullptr;
    player.SceneUnloaded(3);
    player.LowMemory();
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_TRUE(Record().loggedExceptions.empty());
}
} // namespace EngineTests
