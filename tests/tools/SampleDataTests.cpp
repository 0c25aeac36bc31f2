// The bundled sample, as the build made it in build/sample/Data, loads the way the player
// loads its Data folder: the early managers, the remaining managers with the preload data,
// then level0 with the described hierarchy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "animation/animator/Animator.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "audio/manager/AudioManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "datatools/DataToolsEngine.h"
#include "datatools/DataToolsScripting.h"
#include "files/persistent/PersistentManager.h"
#include "files/vfs/FileSystem.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "player/input/InputManager.h"
#include "player/resources/ResourceManager.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "player/time/TimeManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"

namespace
{
class DataToolsEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartDataToolsEngine(); }
    void TearDown() override { StopDataToolsEngine(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new DataToolsEnvironment);

Object* LoadFromManagersFile(int slot)
{
    return PPtrToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", slot + 1));
}
} // namespace

TEST(SampleData, LoadsAsThePlayerLoadsItsDataFolder)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(TOLVA_SAMPLE_DATA_DIR "/Managed/global-metadata.dat"));
    // The audio manager starts the sound system's threads when it loads; they stop before the
    // process exits, however the test ends.
    struct SoundSystemStop
    {
        ~SoundSystemStop()
        {
            if (AudioManager* audio = GetAudioManager())
                audio->CloseFMOD();
        }
    } soundSystemStop;
    // The script manager lets go of the field transfer tables it registered, as the player's
    // shutdown destroys it.
    struct ScriptManagerRelease
    {
        ~ScriptManagerRelease()
        {
            if (GameManager* manager = GetGameManagerByIndex(kScriptManagerIndex))
            {
                SetGameManagerByIndex(kScriptManagerIndex, nullptr);
                DestroySingleObject(manager);
            }
        }
    } scriptManagerRelease;
    // The sample's script manager wakes over the managed runtime.
    std::string error;
    ASSERT_TRUE(StartDataToolsScripting(error)) << error;
    GetFileSystem()->SetCurrentDirectory(TOLVA_SAMPLE_DATA_DIR);

    // The early managers, each in the file at its entry + 1.
    ASSERT_EQ(LoadEarlyGlobalGameManagers("globalgamemanagers"), "");
    ASSERT_NE(GetPlayerSettings(), nullptr);
    ASSERT_NE(GetBuildSettings(), nullptr);
    EXPECT_EQ(GetBuildSettings()->GetVersion(), "2017.3.1f1");
    ASSERT_EQ(GetBuildSettings()->GetScenes().size(), 1u);
    EXPECT_EQ(GetBuildSettings()->GetScenes()[0], "Assets/Scenes/Sample.tolva");
    // The scene's file in the Data folder.
    EXPECT_EQ(GetBuildSettings()->GetLevelPathName(0), "level0");
    EXPECT_TRUE(LoadFromManagersFile(kInputManagerIndex)->Is<InputManager>());
    EXPECT_TRUE(LoadFromManagersFile(kGraphicsSettingsIndex)->Is<GraphicsSettings>());
    EXPECT_TRUE(LoadFromManagersFile(kQualitySettingsIndex)->Is<QualitySettings>());

    // The remaining managers and the preload data.
    ASSERT_EQ(LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu), "");
    ASSERT_NE(GetTimeManager(), nullptr);
    EXPECT_EQ(GetTimeManager()->GetFixedDeltaTime(), 0.02f);
    ASSERT_NE(GetTagManager(), nullptr);
    ASSERT_NE(GetInputManager(), nullptr);
    EXPECT_FALSE(GetInputManager()->GetAxes().empty());
    ASSERT_NE(GetQualitySettings(), nullptr);
    EXPECT_EQ(GetQualitySettings()->GetQualityLevels().size(), 6u);
    ASSERT_NE(GetGraphicsSettings(), nullptr);
    EXPECT_TRUE(IsGameManagerLoaded(kDelayedCallManagerIndex));
    EXPECT_NE(GetResourceManager(), nullptr);
    EXPECT_NE(GetRuntimeInitializeOnLoadManager(), nullptr);
    // The script manager with the sample's script assets and the build's assemblies.
    ASSERT_TRUE(IsGameManagerLoaded(kScriptManagerIndex));
    const ScriptingManager& scripting = *GetScriptingManagerPtr();
    // Three sample scripts and the seven UI classes of the canvas.
    EXPECT_EQ(scripting.GetScripts().size(), 10u);
    EXPECT_EQ(scripting.GetAssemblyNames().front(), "TolvaEngine.dll");
    EXPECT_NE(std::find(scripting.GetAssemblyNames().begin(), scripting.GetAssemblyNames().end(), "SampleScripts.dll"),
              scripting.GetAssemblyNames().end());

    // level0 (after the scene's assets, as the player loads them): names, tags, layers,
    // active flags and parents as described.
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely("sharedassets0.assets"));
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely("level0"));
    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<GameObject>(), found, false);
    std::map<std::string, GameObject*> byName;
    for (Object* o : found)
        byName[static_cast<GameObject*>(o)->GetName()] = static_cast<GameObject*>(o);
    struct Expected
    {
        const char* name;
        const char* tag;
        const char* layer;
        bool active;
        const char* parent;
    };
    const Expected expected[] = {
        {"World", "Untagged", "Default", true, nullptr},
        {"Main Camera", "MainCamera", "Default", true, "World"},
        {"Soundtrack", "Untagged", "Default", true, "World"},
        {"Ground", "Untagged", "Ground", true, "World"},
        {"Player", "Player", "Default", true, "World"},
        {"Coin", "Collectible", "Pickups", false, "Player"},
        {"Signpost", "Untagged", "Default", true, "World"},
        {"Flag", "Untagged", "Default", true, "Signpost"},
        // The cameras and sprites `make run` draws.
        {"Right Camera", "Untagged", "Default", true, nullptr},
        {"Back Tile", "Untagged", "Default", true, nullptr},
        {"Flipped Strip", "Untagged", "Default", true, nullptr},
        {"Tinted Tile", "Untagged", "Default", true, nullptr},
        {"Front Tile", "Untagged", "Default", true, nullptr},
        {"Edge Tile", "Untagged", "Default", true, nullptr},
        {"Hidden Tile", "Untagged", "Water", true, nullptr},
        // The canvas over them: a button with its label, a score text, and the event system.
        {"Canvas", "Untagged", "UI", true, nullptr},
        {"EventSystem", "Untagged", "Default", true, nullptr},
        {"Button", "Untagged", "UI", true, "Canvas"},
        {"Label", "Untagged", "UI", true, "Button"},
        {"Score", "Untagged", "UI", true, "Canvas"},
    };
    ASSERT_EQ(byName.size(), std::size(expected));
    const TagManager& tags = *GetTagManager();
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(byName.count(e.name), 1u);
        GameObject& go = *byName[e.name];
        EXPECT_EQ(tags.TagToString(go.GetTag()), e.tag);
        EXPECT_EQ(tags.LayerToString(go.GetLayer()), e.layer);
        EXPECT_EQ(go.IsSelfActive(), e.active);
        Transform* parent = go.QueryTransform()->GetParent();
        if (e.parent == nullptr)
            EXPECT_EQ(parent, nullptr);
        else
        {
            ASSERT_NE(parent, nullptr);
            EXPECT_STREQ(parent->GetGameObjectPtr()->GetName(), e.parent);
        }
    }
    EXPECT_EQ(byName["Main Camera"]->QueryTransform()->GetLocalPosition(), Vector3f(0, 1, -10));
    EXPECT_EQ(byName["World"]->QueryTransform()->GetChildrenCount(), 5);
    // The script components, each bound to its sample script: the mover moves the world, the
    // player's own position belongs to its animator.
    auto scriptsOf = [](GameObject& go) {
        std::vector<std::string> scripts;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&go.GetComponentAtIndex(i)))
                scripts.push_back(behaviour->GetScriptClassName().c_str());
        return scripts;
    };
    EXPECT_EQ(scriptsOf(*byName["Player"]), (std::vector<std::string>{"DelayedActivator", "PositionLogger"}));
    EXPECT_EQ(scriptsOf(*byName["World"]), (std::vector<std::string>{"AxisMover"}));
    // The player animates its sprite under its controller.
    Animator* animator = byName["Player"]->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetCullingMode(), 0);
    RuntimeAnimatorController* controller = animator->GetRuntimeAnimatorController();
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->GetName(), "PlayerController");
    EXPECT_EQ(controller->GetAnimationClips().size(), 2u);
    SpriteRenderer* renderer = byName["Player"]->QueryComponent<SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    Object* sprite = PPtrToObject(renderer->GetSprite());
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "idle_0");
}
