#pragma once
// The flow manager's and the hub's in-process world: the game test world with scene loads,
// their held activation and the active scene stood in for (a load becomes done once a test
// finishes it and its activation is allowed), the mixer's parameters and snapshots recorded,
// the save kit's files in a fresh folder per test, and a flow manager with five weapon sets of
// three weapons each ("W<set><entry>", each a WeaponShot with its level, set, icon, upgrade
// and price).
#include "GameTestWorld.h"

#include <string>
#include <vector>

#include "api/animation/Animator.h"
#include "api/rendering/Sprite.h"
#include "game/flow/GameFlowManager.h"

namespace GameTests
{
struct SceneLoad
{
    std::string scene;
    bool additive = false;
    bool immediate = false;
    bool allowed = true;
    bool finished = false;
    // What the progress reads when set (0 or more); else 0.9 once finished and 0.5 before.
    float progress = -1.0f;
};

// Every load the scripts asked for, in order.
std::vector<SceneLoad>& SceneLoads();
// What the active scene's name reads as.
std::string& ActiveSceneName();

struct MixerCall
{
    std::string parameter;
    float value;
};
std::vector<MixerCall>& MixerCalls();
// What the scripts last set Application.targetFrameRate to; 0 at each test's start.
int32_t& TargetFrameRate();
// The snapshots told to transition, in order.
std::vector<System::Object*>& SnapshotTransitions();

class FlowTest : public GameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A woken flow manager with the weapon sets filled; Start not run.
    Ref<Game::GameFlowManager> NewFlowManager();
    // The weapon of the set at the entry of a manager NewFlowManager made.
    static Ref<TolvaEngine::GameObject> Weapon(const Ref<Game::GameFlowManager>& flow, int32_t set, int32_t entry);
    // An Animator on the object, which the object's and its components' GetComponent find.
    static Ref<TolvaEngine::Animator> GiveAnimator(const Ref<TolvaEngine::GameObject>& object);
    // "Gate1" to "Gate5" (renderer, disabled animator, box collider, rack) and their icons
    // "GateIcon1" to "GateIcon5" (renderer).
    void NewGates();
    // A new sprite to tell images and icons apart by.
    static Ref<TolvaEngine::Sprite> NewSprite();
    // Ends the frame and advances the clocks by the frame time.
    void Step();
    // Steps until the clock has gone on by the seconds.
    void RunFor(float seconds);
    // The save file of the flow manager, and the folder it is in.
    std::string ProgressPath() const;
    const std::string& DataFolder() const { return m_Folder; }
    static std::vector<std::string> Errors() { return Logged(0); }

private:
    std::string m_Folder;
};
} // namespace GameTests
