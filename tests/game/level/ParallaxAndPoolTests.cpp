// The parallax layers, the procedural float animator, the bullet pool and the spinning emitter
// in this process, at the frame times the tests set. The procedural material's calls and the
// space key are stood in for by recording natives.
#include "GameTestWorld.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "api/input/Input.h"
#include "api/objects/Object.h"
#include "api/rendering/ProceduralMaterial.h"
#include "api/transforms/Transform.h"
#include "game/level/ParallaxLayers.h"
#include "game/level/PooledBullet.h"
#include "game/level/ProceduralFloatAnimator.h"
#include "game/level/SpinningBulletEmitter.h"
#include "game/util/GameText.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Transform;

// The procedural material's inputs and rebuilds, as its natives saw them.
struct ProceduralCalls
{
    // Reading through the index operator also creates a missing name with the value 0. An animator
    // that touched a wrong input would therefore leave a second entry, which the size check in its
    // test catches.
    std::map<std::string, float> inputs;
    int32_t rebuilds = 0;
};
// Global because the natives are plain functions with nowhere to carry state; SetUp replaces it
// before each test.
ProceduralCalls gProcedural;
// The material argument is ignored, so all materials share one set of inputs. That is enough here
// because the test uses a single material.
float GetProceduralFloat(System::Object*, System::Object* name)
{
    return gProcedural.inputs[Text(Ref<System::String>::FromObject(name))];
}
void SetProceduralFloat(System::Object*, System::Object* name, float value)
{
    gProcedural.inputs[Text(Ref<System::String>::FromObject(name))] = value;
}
void RebuildTextures(System::Object*) { ++gProcedural.rebuilds; }


// The cast to void* drops the signature, so the compiler cannot check these functions against
// their callers. Parameters and return type have to be kept in step by hand.
const EngineTests::TestNatives gLevelNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.ProceduralMaterial::GetProceduralFloat", reinterpret_cast<void*>(&GetProceduralFloat));
    ScriptingRegisterInternalCall("TolvaEngine.ProceduralMaterial::SetProceduralFloat", reinterpret_cast<void*>(&SetProceduralFloat));
    ScriptingRegisterInternalCall("TolvaEngine.ProceduralMaterial::RebuildTextures", reinterpret_cast<void*>(&RebuildTextures));
});

constexpr int32_t kSpaceKey = 32;

class LevelMotionTest : public GameTest
{
protected:
    // The pool and the emitter instance are static and would outlive a test, so they are reset
    // along with the recorded calls and pressed keys.
    void SetUp() override
    {
        GameTest::SetUp();
        gProcedural = ProceduralCalls();
        TestKeys::Down().clear();
        Game::PooledBullet::pool = nullptr;
        Game::SpinningBulletEmitter::instance = nullptr;
    }
    // The statics are cleared after the base tear-down, so whatever objects write to them while
    // they are being ended is wiped as well.
    void TearDown() override
    {
        TestKeys::Down().clear();
        GameTest::TearDown();
        Game::PooledBullet::pool = nullptr;
        Game::SpinningBulletEmitter::instance = nullptr;
    }
    static Vector3 At(const Ref<TolvaEngine::GameObject>& go) { return go->get_transform()->get_position(); }
    // An active object with a bullet: it wakes and joins the pool.
    Ref<Game::PooledBullet> NewBullet(const char* name, bool active)
    {
        // The component goes onto an active object even when a parked bullet is wanted, because a
        // bullet joins the pool when it wakes. Switching the object off afterwards parks it and
        // leaves it in the list.
        Ref<TolvaEngine::GameObject> go = NewGameObject(name);
        Ref<Game::PooledBullet> bullet = go->AddComponent<Game::PooledBullet>();
        go->SetActive(active);
        return bullet;
    }
    // Returns -1 when there is no list at all, which keeps a dropped pool apart from an empty one.
    static int32_t PoolSize() { return Game::PooledBullet::pool.Get() == nullptr ? -1 : Game::PooledBullet::pool->Count(); }
};
} // namespace

// ---- Parallax layers --------------------------------------------------------------------------
TEST_F(LevelMotionTest, ParallaxLayersHeadForGrowingMultiplesOfTheCameraShift)
{
    struct Case
    {
        const char* name;
        float shift, parallaxScale, layerStep, smoothing;
        // Layer i moves by -shift * parallaxScale * (1 + i * layerStep), times smoothing * 0.02
        // for the part covered in one frame. With shift 4, scale 1, step 0.5 and smoothing 50 that
        // is -4, -6 and -8; with smoothing 25 it is half of each.
        float moved[3];  // each layer's x change after one frame
    };
    // At 0.02 s a frame, smoothing 50 reaches the target in one frame and 25 goes half way.
    const Case cases[] = {
        {"step 0.5, scale 1, reached", 4.0f, 1.0f, 0.5f, 50.0f, {-4.0f, -6.0f, -8.0f}},
        {"step 0.5, scale 1, half way", 4.0f, 1.0f, 0.5f, 25.0f, {-2.0f, -3.0f, -4.0f}},
        {"camera moving left", -2.0f, 1.0f, 0.5f, 50.0f, {2.0f, 3.0f, 4.0f}},
        {"scale 0.5, step 1", 4.0f, 0.5f, 1.0f, 50.0f, {-2.0f, -4.0f, -6.0f}},
        {"still camera", 0.0f, 1.0f, 0.5f, 50.0f, {0.0f, 0.0f, 0.0f}},
    };
    TraceEachCase(cases, [&](const Case& c) {
        Ref<TolvaEngine::GameObject> camera = NewGameObject("Camera");
        camera->get_transform()->set_position(Vector3(100, 5, -10));
        Ref<Game::ParallaxLayers> parallax = camera->AddComponent<Game::ParallaxLayers>();
        parallax->parallaxScale = c.parallaxScale;
        parallax->layerStep = c.layerStep;
        parallax->smoothing = c.smoothing;
        parallax->layers = cilnat::Array<Ref<Transform>>::New(3);
        std::vector<Ref<TolvaEngine::GameObject>> layers;
        for (int i = 0; i < 3; ++i)
        {
            layers.push_back(NewGameObject("Layer"));
            // Each layer gets its own x, y and z, so a mix-up between layers, or a change to y or
            // z, shows up in the checks below.
            layers.back()->get_transform()->set_position(Vector3(10.0f * float(i), float(i), float(i + 1)));
            (*parallax->layers)[i] = layers.back()->get_transform();
        }
        // Start must come before the camera moves, since the first shift is measured from where
        // the camera stood then.
        parallax->Start();
        camera->get_transform()->set_position(Vector3(100 + c.shift, 5, -10));
        parallax->Update();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(At(layers[i]).x, 10.0f * float(i) + c.moved[i], 1e-4f) << "layer " << i;
            EXPECT_EQ(At(layers[i]).y, float(i));
            EXPECT_EQ(At(layers[i]).z, float(i + 1));
        }
        // The shift is measured from the last frame: a second still frame moves nothing more.
        const float settled = At(layers[2]).x;
        parallax->Update();
        EXPECT_NEAR(At(layers[2]).x, settled, 1e-4f);
        // The objects are destroyed at once, so the next case does not start with this one's
        // camera and layers still in the world.
        for (Ref<TolvaEngine::GameObject>& layer : layers)
            TolvaEngine::Object::DestroyImmediate(layer);
        TolvaEngine::Object::DestroyImmediate(camera);
    });
}

TEST_F(LevelMotionTest, AMissingLayerStopsTheFrameAtThatLayer)
{
    Ref<TolvaEngine::GameObject> camera = NewGameObject("Camera");
    Ref<Game::ParallaxLayers> parallax = camera->AddComponent<Game::ParallaxLayers>();
    parallax->parallaxScale = 1.0f;
    parallax->smoothing = 50.0f;
    parallax->layers = cilnat::Array<Ref<Transform>>::New(2);
    // This layer goes into slot 1 and slot 0 stays null. The loop fails at slot 0, so a camera
    // move of 3 leaves this layer at 0; catching the exception per layer would change that.
    Ref<TolvaEngine::GameObject> after = NewGameObject("After");
    (*parallax->layers)[1] = after->get_transform();
    parallax->Start();
    camera->get_transform()->set_position(Vector3(3, 0, 0));
    EXPECT_EQ(EngineTests::Catch([&] { parallax->Update(); }).className, "System.NullReferenceException");
    EXPECT_EQ(At(after).x, 0.0f);
}

// ---- Procedural float animator ----------------------------------------------------------------
TEST_F(LevelMotionTest, TheAnimatorRaisesItsInputWithGameTimeAndRebuildsEveryFrame)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("Animated");
    Ref<Game::ProceduralFloatAnimator> animator = go->AddComponent<Game::ProceduralFloatAnimator>();
    EXPECT_EQ(animator->rate, 1.0f);
    Ref<TolvaEngine::ProceduralMaterial> material = cilnat::NewObject<TolvaEngine::ProceduralMaterial>();
    // The managed object has no native material behind it. Any non-null pointer makes it count as
    // alive, and the recording natives never look at it.
    material->cachedPtr = material.Get();
    animator->material = material;
    gProcedural.inputs[Game::Text::kProceduralInputName] = 0.0f;
    // 0.25 s frames, then a still time scale, then 0.5 s frames: 1 per second of game time.
    struct Step
    {
        float delta;
        int frames;
        float after;
    };
    // The input grows by rate * delta: 4 * 0.25 = 1, then nothing for three frames of zero length,
    // then 40 * 0.5 = 20 more, giving 21.
    const Step steps[] = {{0.25f, 4, 1.0f}, {0.0f, 3, 1.0f}, {0.5f, 40, 21.0f}};
    int32_t frames = 0;
    for (const Step& s : steps)
    {
        TestTime::Delta() = s.delta;
        for (int f = 0; f < s.frames; ++f)
            animator->Update();
        frames += s.frames;
        EXPECT_NEAR(gProcedural.inputs[Game::Text::kProceduralInputName], s.after, 1e-4f) << s.delta;
        // Counted over all steps as 4, 7 and 47, so the three frames with no time in them still
        // rebuild the textures.
        EXPECT_EQ(gProcedural.rebuilds, frames);
    }
    EXPECT_EQ(gProcedural.inputs.size(), 1u) << "one input only";

    // A destroyed material is left alone.
    material->cachedPtr = nullptr;
    // With the pointer cleared the material counts as destroyed, though the reference is not null.
    // The rebuild count staying at 47 shows that the animator tests for this first.
    animator->Update();
    EXPECT_EQ(gProcedural.rebuilds, frames);
}

// ---- Pooled bullets ---------------------------------------------------------------------------
TEST_F(LevelMotionTest, SpawnSendsTheFirstParkedBulletFlyingOrNoneWhenAllFlyOrThereIsNoPool)
{
    // No pool yet: none, and no exception.
    EXPECT_EQ(Game::PooledBullet::Spawn(Vector3(1, 2, 0), Vector3(0, 0, 90)).Get(), nullptr);
    EXPECT_EQ(PoolSize(), -1);

    Ref<Game::PooledBullet> first = NewBullet("Bullet1", true);
    EXPECT_EQ(PoolSize(), 1) << "a bullet joins at Awake";
    // The middle bullet is the one parked, so Spawn has to walk past a flying one to find it.
    Ref<Game::PooledBullet> second = NewBullet("Bullet2", false);
    Ref<Game::PooledBullet> third = NewBullet("Bullet3", true);
    ASSERT_EQ(PoolSize(), 3);

    Ref<Game::PooledBullet> spawned = Game::PooledBullet::Spawn(Vector3(1, 2, 0), Vector3(0, 0, 90));
    ASSERT_EQ(spawned.Get(), second.Get());
    EXPECT_TRUE(second->get_gameObject()->get_activeSelf());
    EXPECT_EQ(At(second->get_gameObject()), Vector3(1, 2, 0));
    EXPECT_NEAR(second->get_transform()->get_eulerAngles().z, 90.0f, 1e-3f);
    // With no bullet free the result is null and the pool does not grow; callers have to accept
    // getting nothing.
    EXPECT_EQ(Game::PooledBullet::Spawn(Vector3(), Vector3()).Get(), nullptr) << "all three fly";
    EXPECT_EQ(PoolSize(), 3) << "no bullet is created";

    // A bullet parks itself by name or when it leaves the screen; the first parked one goes next.
    third->Deactivate();
    // The third bullet was parked before the first, yet the first is handed out first. The choice
    // follows the order in the pool, not the order of parking.
    first->OnBecameInvisible();
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Game::PooledBullet::Spawn(Vector3(), Vector3()).Get(), first.Get());
    EXPECT_EQ(Game::PooledBullet::Spawn(Vector3(), Vector3()).Get(), third.Get());
}

TEST_F(LevelMotionTest, DestroyingTheLastBulletDropsThePoolAndTheNextToWakeMakesANewOne)
{
    Ref<Game::PooledBullet> a = NewBullet("A", true);
    Ref<Game::PooledBullet> b = NewBullet("B", false);
    // Kept so that the end of the test can tell the newly made list from this one.
    Ref<Game::PooledBullet::BulletList> first = Game::PooledBullet::pool;
    TolvaEngine::Object::DestroyImmediate(a->get_gameObject());
    // The flying bullet takes itself off the list when destroyed, and the parked one moves up to
    // slot 0.
    EXPECT_EQ(PoolSize(), 1);
    EXPECT_EQ((*Game::PooledBullet::pool.Get())[0].Get(), b.Get());
    // B is switched off at this point but woke earlier, so its end still removes it. As the list
    // is then empty, the static goes back to null.
    TolvaEngine::Object::DestroyImmediate(b->get_gameObject());
    EXPECT_EQ(PoolSize(), -1) << "the list is dropped";
    EXPECT_EQ(Game::PooledBullet::Spawn(Vector3(), Vector3()).Get(), nullptr);

    Ref<Game::PooledBullet> c = NewBullet("C", false);
    ASSERT_EQ(PoolSize(), 1);
    EXPECT_NE(Game::PooledBullet::pool.Get().Get(), first.Get()) << "a new list";
    EXPECT_EQ(Game::PooledBullet::Spawn(Vector3(), Vector3()).Get(), c.Get());
}

TEST_F(LevelMotionTest, ABulletFliesAlongItsOwnUpAtFourUnitsPerSecond)
{
    Ref<Game::PooledBullet> bullet = NewBullet("Bullet", true);
    struct Case
    {
        float angle, dx, dy;
    };
    // At 4 units per second a 0.1 s frame covers 0.4. Turning by 90 degrees about z points the
    // bullet's up along -x, so it moves -0.4 in x and 0 in y.
    const Case cases[] = {{0.0f, 0.0f, 0.4f}, {90.0f, -0.4f, 0.0f}, {180.0f, 0.0f, -0.4f}};
    TestTime::Delta() = 0.1f;
    for (const Case& c : cases)
    {
        bullet->get_transform()->set_position(Vector3(1, 1, 0));
        bullet->get_transform()->set_eulerAngles(Vector3(0, 0, c.angle));
        bullet->Update();
        EXPECT_NEAR(At(bullet->get_gameObject()).x, 1.0f + c.dx, 1e-5f) << c.angle;
        EXPECT_NEAR(At(bullet->get_gameObject()).y, 1.0f + c.dy, 1e-5f) << c.angle;
    }
}

// ---- Spinning emitter -------------------------------------------------------------------------
TEST_F(LevelMotionTest, TheEmitterSpinsAboutZAndFiresOnSpaceEvenAtTimeScaleZero)
{
    // Parked before the emitter exists, so the one bullet in the pool is ready for the shot.
    Ref<Game::PooledBullet> bullet = NewBullet("Bullet", false);
    Ref<TolvaEngine::GameObject> go = NewGameObject("Emitter");
    go->get_transform()->set_position(Vector3(5, 6, 0));
    Ref<Game::SpinningBulletEmitter> emitter = go->AddComponent<Game::SpinningBulletEmitter>();
    EXPECT_EQ(Game::SpinningBulletEmitter::instance.Get().Get(), emitter.Get());

    TestTime::Delta() = 0.5f;
    // Half a second turns the emitter by 30 degrees, which is 60 per second, and the x angle
    // staying at 0 shows the turn is about z alone.
    emitter->Update();
    EXPECT_NEAR(go->get_transform()->get_eulerAngles().z, 30.0f, 1e-3f);
    EXPECT_NEAR(go->get_transform()->get_eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_FALSE(bullet->get_gameObject()->get_activeSelf()) << "no key, no shot";

    // A zero frame time stops the spin, which is scaled by it, but not the key check. Firing while
    // the game is held is expected behaviour.
    TestTime::Delta() = 0.0f;
    TestKeys::Down() = {kSpaceKey};
    emitter->Update();
    EXPECT_NEAR(go->get_transform()->get_eulerAngles().z, 30.0f, 1e-3f) << "time scale 0: no spin";
    ASSERT_TRUE(bullet->get_gameObject()->get_activeSelf()) << "but it fires";
    // The shot takes over the emitter's position and its current angle of 30 degrees, so it flies
    // off the way the emitter faces.
    EXPECT_EQ(At(bullet->get_gameObject()), Vector3(5, 6, 0));
    EXPECT_NEAR(bullet->get_transform()->get_eulerAngles().z, 30.0f, 1e-3f);
    // Every bullet flies: the space key fires nothing and nothing fails.
    EXPECT_EQ(EngineTests::Catch([&] { emitter->Update(); }).className, "");
}

TEST_F(LevelMotionTest, DestroyingAnyEmitterClearsTheReference)
{
    Ref<TolvaEngine::GameObject> earlier = NewGameObject("Earlier");
    earlier->AddComponent<Game::SpinningBulletEmitter>();
    Ref<TolvaEngine::GameObject> later = NewGameObject("Later");
    Ref<Game::SpinningBulletEmitter> last = later->AddComponent<Game::SpinningBulletEmitter>();
    // Each emitter overwrites the static when it wakes, with no check for one already there.
    ASSERT_EQ(Game::SpinningBulletEmitter::instance.Get().Get(), last.Get()) << "the emitter that woke last";
    // The earlier emitter's end clears it although the later one still lives.
    TolvaEngine::Object::DestroyImmediate(earlier);
    EXPECT_EQ(Game::SpinningBulletEmitter::instance.Get().Get(), nullptr);
    TolvaEngine::Object::DestroyImmediate(later);
    // The static was already null when the later emitter ended, so clearing it twice has to be
    // harmless.
    EXPECT_EQ(Game::SpinningBulletEmitter::instance.Get().Get(), nullptr) << "nothing to clear and nothing fails";
}
} // namespace GameTests
