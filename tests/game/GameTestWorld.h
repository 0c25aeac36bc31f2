#pragma once
// The game scripts' in-process world: the engine-object tests' world (tests/api/engine) with
// "TolvaEngine.UI.dll" and "GameScripts.dll" registered after the script API's images, a 2D physics world, the built-in
// tags, the delayed calls (deferred destruction) on a test clock, and frame times the tests set.
#include "CaseTable.h"
#include "EngineTestWorld.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/animation/Animator.h"
#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/physics2d/Physics2DComponents.h"
#include "support/FrameClock.h"

class DelayedCallManager;
class Physics2DSettings;
class TagManager;

namespace Game
{
class PlayerController;
}

namespace GameTests
{
using cilnat::Ref;
using EngineTests::Record;
using EngineTests::Str;
using EngineTests::Text;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

// What Time.deltaTime and Time.fixedDeltaTime give in this world.
struct TestTime
{
    static float& Delta();
    static float& FixedDelta();
    // Time.time: one clock for every test of the game, whichever scripts read it.
    static float& Now();
    // Time.timeScale as the scripts last set it (1 at each test's start); the frame times above
    // are what the tests set, already scaled.
    static float& Scale();
};

// The key codes Input.GetKey, GetKeyDown and GetKeyUp report; emptied at each test's start.
// Input.GetMouseButtonDown(n) reports the key code of mouse button n (Mouse0 + n) in Down.
struct TestKeys
{
    static std::set<int32_t>& Held();
    static std::set<int32_t>& Down();
    static std::set<int32_t>& Up();
};

// The one-shot sounds the scripts played, in order: the clip and the volume scale each passed.
struct OneShot
{
    System::Object* clip;
    float volumeScale;
};
std::vector<OneShot>& OneShots();

// The debug lines the scripts drew, in order; emptied at each test's start.
struct DrawnLine
{
    TolvaEngine::Vector3 start, end;
    TolvaEngine::Color color;
};
std::vector<DrawnLine>& DrawnLines();

// What AudioClip.length reports for a clip: the length a test gave it, else 0 (a clip made in
// this process has no sound); emptied at each test's start.
std::map<System::Object*, float>& ClipLengths();

// The audio sources the scripts stopped or paused, in order: the source's wrapper and "Stop" or
// "Pause".
struct SourceCall
{
    const void* source;
    std::string call;
};
std::vector<SourceCall>& SourceCalls();

// The states the scripts told animators to play, in order: the animator's wrapper and the hash.
struct PlayedState
{
    const void* animator;
    int32_t stateHash;
};
std::vector<PlayedState>& PlayedStates();

// What the scripts told one animator (no controller runs here): its parameters by name, the
// triggers set and not reset, in order, the playback speed and whether playback was stopped.
// Its current state, as state queries report it, is the last one played on it.
struct AnimatorRecord
{
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, int32_t> integers;
    std::vector<std::string> triggers;
    float speed = 1.0f;
    bool stopped = false;
    int32_t state = 0;
};
// The record of the animator's wrapper, made empty on first use; emptied at each test's start.
AnimatorRecord& AnimatorRecordOf(const void* animator);

class GameTest : public EngineTests::EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An inactive game object on the layer, at the position, with a transform only: scripts
    // added to it wake when it is activated.
    Ref<TolvaEngine::GameObject> NewInactive(const char* name, int32_t layer, Vector3 position);
    // An active game object with a box collider of the size, turned by angle degrees about z.
    Ref<TolvaEngine::BoxCollider2D> NewBox(const char* name, int32_t layer, Vector3 position, Vector2 size,
                                           float angle = 0.0f);
    // An active game object with an animator; the animator.
    Ref<TolvaEngine::Animator> NewAnimated(const char* name);
    // A player controller added to the object, woken (with the object's activity kept) with a
    // weapon prefab as scene data gives every player: without one it would wake no further.
    Ref<Game::PlayerController> AddPlayerController(const Ref<TolvaEngine::GameObject>& go);
    // The 2D physics settings at their defaults until the test's end, as the game has them: a
    // query from inside a collider reports it, and queries hit triggers. Without them queries
    // start outside every collider.
    void UseDefaultPhysics2DSettings();
    // Runs the delayed calls due (deferred destruction included) and steps the clock.
    void EndFrame();
    // The texts logged at the level (0 error, 2 warning, 3 log) since the test began.
    static std::vector<std::string> Logged(int32_t type);

    // A table of cases (CaseTable.h), each case in a fresh world: the fixture is torn down and
    // set up again after each case, so every case, and what the test checks after the table,
    // starts anew.
    template<class Cases, class Body>
    void ForEachCase(const Cases& cases, Body body)
    {
        RunCases(cases, body, [this] {
            TearDown();
            SetUp();
        });
    }
    template<class Case, class Body>
    void ForEachCase(std::initializer_list<Case> cases, Body body)
    {
        ForEachCase<std::initializer_list<Case>, Body>(cases, body);
    }

private:
    FrameClock m_Clock;
    DelayedCallManager* m_Delayed = nullptr;
    TagManager* m_Tags = nullptr;
    Physics2DSettings* m_Physics2DSettings = nullptr;
};
} // namespace GameTests
