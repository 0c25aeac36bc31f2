// The rolling bomb on scenes built in this process: the burst once past x 376, where its
// debris falls, the bounce on the ground with its shake, the trail, and its end out of view.
#include "EnemyTestWorld.h"

#include <ranges>

#include "api/math/Random.h"
#include "game/actors/RollingBomb.h"
#include "game/camera/ShakeEffect.h"

namespace GameTests
{
namespace
{
using Game::RollingBomb;

// Update, Start and the collision and visibility handlers are mostly called by hand here, so a
// test sees one step at a time; Step is used where invokes or the end of a frame matter.
class RollingBombTest : public EnemyTest
{
protected:
    // The fields are filled in by the callback that NewEnemy runs. The scale's x does more than
    // size the bomb: exactly 1 means rolling toward +x, and another value means toward -x.
    Ref<RollingBomb> NewBomb(Vector3 position, float scaleX, float speed)
    {
        Ref<RollingBomb> bomb = NewEnemy<RollingBomb>("Bomb", position, [&](RollingBomb& b) {
            b.get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
            b.speed = speed;
            b.body = b.GetComponent<TolvaEngine::Rigidbody2D>();
            b.trailPrefab = NewPrefab("Trail");
            b.debrisPrefabA = NewPrefab("DebrisA");
            b.debrisPrefabB = NewPrefab("DebrisB");
            b.debrisPrefabC = NewPrefab("DebrisC");
            b.impactPrefab = NewPrefab("Impact");
            b.bounceSound = NewClip();
        });
        return bomb;
    }
    // A burst counts 9 here (4 of A, 2 of B, 3 of C), while a ground bounce counts 1, as it drops
    // a single A.
    static int Debris() { return Clones("DebrisA") + Clones("DebrisB") + Clones("DebrisC"); }
    // A main camera with its shake.
    Ref<Game::ShakeEffect> NewShakingCamera()
    {
        // The shake is added before SetActive, so the camera already carries it when it becomes
        // active.
        Ref<TolvaEngine::GameObject> camera = NewCameraObject(Vector3(0.0f, 0.0f, -10.0f));
        Ref<Game::ShakeEffect> shake = camera->AddComponent<Game::ShakeEffect>();
        camera->SetActive(true);
        return shake;
    }
};
} // namespace

// The bomb moves before its x is compared: from 376 the first frame takes it to 376.4 and it
// bursts at once. From 375.5 it stands at 375.9 after one frame and at 376.3 after two. From 380
// toward -x it is still beyond at 379.6.
TEST_F(RollingBombTest, BurstsOnceWhenBeyondX376)
{
    // 0.4 a frame (20 a second over 0.02 s).
    const struct
    {
        const char* name;
        float startX, scaleX, speed;
        int burstFrame;  // 0: never in ten frames
    } cases[] = {
        {"resting at 376 exactly", 376.0f, 1.0f, 0.0f, 0},
        {"from 376 toward +x: beyond it in the first frame", 376.0f, 1.0f, 20.0f, 1},
        {"from 375.5 toward +x: beyond it in the second", 375.5f, 1.0f, 20.0f, 2},
        {"from 376 toward -x never", 376.0f, -1.0f, 20.0f, 0},
        {"from beyond toward -x: the first frame, never again", 380.0f, -1.0f, 20.0f, 1},
        {"any scale but 1 rolls toward -x", 377.0f, 0.5f, 20.0f, 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<RollingBomb> bomb = NewBomb(Vector3(c.startX, 0.0f, 0.0f), c.scaleX, c.speed);
        int burstFrame = 0;
        for (int frame = 1; frame <= 10; ++frame)
        {
            bomb->Update();
            // Keeps the first frame with debris only; the pieces stay in the scene, so later
            // frames would match as well.
            if (burstFrame == 0 && Debris() > 0)
                burstFrame = frame;
        }
        EXPECT_EQ(burstFrame, c.burstFrame);
        EXPECT_EQ(bomb->burstDone, c.burstFrame != 0);
        // Counted after all ten frames: a second burst would make it 18.
        EXPECT_EQ(Debris(), c.burstFrame != 0 ? 9 : 0);
        const float direction = c.scaleX == 1.0f ? 1.0f : -1.0f;
        // Ten frames of 0.02 s are 0.2 s, so speed 20 covers 4 units, from 376 to 380. The burst
        // does not stop the roll. The tolerance takes up the rounding of ten additions.
        EXPECT_NEAR(Position(bomb).x, c.startX + direction * c.speed * 0.2f, 1e-3f);
    });
}

TEST_F(RollingBombTest, TheBurstsPiecesFallWithinTheirDraws)
{
    // The extremes start inverted, so the first piece replaces them; they gather over all 30
    // seeds, not per seed.
    float lowX = 100.0f, highX = -100.0f, lowY = 100.0f, highY = -100.0f;
    ForEachCase(std::views::iota(uint32_t{1}, uint32_t{31}), [&](uint32_t seed) {
        // Beyond 376 already and with speed 0: the single Update bursts it, and the pieces scatter
        // around exactly (400, 50).
        Ref<RollingBomb> bomb = NewBomb(Vector3(400.0f, 50.0f, 0.0f), 1.0f, 0.0f);
        // The draws of the burst: x then y for every piece, A four times, B twice, C three times.
        Seed(seed);
        std::vector<Vector3> expected[3];
        const int counts[] = {4, 2, 3};
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < counts[kind]; ++i)
            {
                // Each draw has its own statement because C++ leaves the order of evaluating
                // function arguments open, and x must be drawn before y. The upper bound is left
                // out, so dx runs from -20 to 19 and dy from -10 to 19.
                const int32_t dx = TolvaEngine::Random::Range(-20, 20);
                const int32_t dy = TolvaEngine::Random::Range(-10, 20);
                expected[kind].push_back(Vector3(400.0f + float(dx), 50.0f + float(dy), 0.0f));
            }
        // Seeding again rewinds the generator, so the burst draws the same numbers as the loop
        // above. An extra draw in Update before or between the pieces would shift the rest.
        Seed(seed);
        bomb->Update();
        const char* names[] = {"DebrisA", "DebrisB", "DebrisC"};
        for (int kind = 0; kind < 3; ++kind)
        {
            std::vector<Vector3> want = expected[kind];
            // The pieces are paired by index below, so both lists have to be in one order: by x,
            // then by y where x is equal.
            std::sort(want.begin(), want.end(), [](const Vector3& a, const Vector3& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
            const std::vector<Vector3> got = ClonePositions(names[kind]);
            ASSERT_EQ(got.size(), want.size()) << seed << " " << names[kind];
            for (size_t i = 0; i < got.size(); ++i)
            {
                // Exact comparison works because the offsets and the centre are whole numbers
                // small enough for a float to hold exactly.
                EXPECT_EQ(got[i].x, want[i].x) << seed << " " << names[kind];
                EXPECT_EQ(got[i].y, want[i].y) << seed << " " << names[kind];
                EXPECT_EQ(got[i].z, 0.0f);
                lowX = std::min(lowX, got[i].x - 400.0f);
                highX = std::max(highX, got[i].x - 400.0f);
                lowY = std::min(lowY, got[i].y - 50.0f);
                highY = std::max(highY, got[i].y - 50.0f);
            }
        }
    });
    // 19 rather than 20 at the top, as the integer range excludes its upper bound.
    EXPECT_GE(lowX, -20.0f);
    EXPECT_LE(highX, 19.0f);
    EXPECT_GE(lowY, -10.0f);
    EXPECT_LE(highY, 19.0f);
    // The draws spread over most of their ranges.
    EXPECT_LE(lowX, -15.0f);
    EXPECT_GE(highX, 15.0f);
}

TEST_F(RollingBombTest, AGroundBounceSpawnsShakesSoundsAndKicksUp)
{
    Ref<Game::ShakeEffect> shake = NewShakingCamera();
    Ref<RollingBomb> bomb = NewBomb(Vector3(100.0f, 30.0f, 0.0f), 1.0f, 0.0f);
    bomb->Start();
    // With a mass other than 1, an impulse can be told from a velocity set directly.
    bomb->body->set_mass(2.0f);
    // The platform comes first and must leave nothing, so the counts of exactly one below belong
    // to the ground alone.
    bomb->OnCollisionEnter2D(TouchBy(NewGround(Vector3(100.0f, 0.0f, 0.0f), Vector2(400.0f, 4.0f), "Platform")));
    EXPECT_EQ(Clones("Impact"), 0) << "only ground bounces it";
    bomb->OnCollisionEnter2D(TouchBy(NewGround(Vector3(100.0f, 0.0f, 0.0f), Vector2(400.0f, 4.0f))));
    const std::vector<Vector3> debris = ClonePositions("DebrisA");
    // An assertion that ends the test, since the next lines index the list.
    ASSERT_EQ(debris.size(), 1u);
    // The piece lies from 10 left to 9 right of the bomb's x of 100, and at a fixed 10 below its y
    // of 30. The impact has the same y but no sideways spread.
    EXPECT_GE(debris[0].x, 90.0f);
    EXPECT_LE(debris[0].x, 109.0f);
    EXPECT_EQ(debris[0].y, 20.0f);
    const std::vector<Vector3> impact = ClonePositions("Impact");
    ASSERT_EQ(impact.size(), 1u);
    EXPECT_EQ(impact[0].x, 100.0f);
    EXPECT_EQ(impact[0].y, 20.0f);
    EXPECT_TRUE(shake->Shaking());
    EXPECT_EQ(shake->Magnitude(), 1.0f);
    // Comparing the whole list checks the volume and also that the sound played just once.
    EXPECT_EQ(VolumesOf(bomb->bounceSound), std::vector<float>{0.5f});
    // The impulse of 100 on a body of mass 2.
    EXPECT_NEAR(bomb->body->get_velocity().y, 50.0f, 1e-4f);
}

// Fixes the order inside the bounce: debris and impact first, then the shake, then the sound and
// the kick. The exception at the shake leaves the last two undone.
TEST_F(RollingBombTest, WithoutAShakeTheBounceStopsAfterItsTwoSpawns)
{
    // The camera is there and active, so it is the shake component that is missing, not the
    // camera.
    NewCameraObject(Vector3(0.0f, 0.0f, -10.0f))->SetActive(true);
    Ref<RollingBomb> bomb = NewBomb(Vector3(100.0f, 30.0f, 0.0f), 1.0f, 0.0f);
    bomb->Start();
    const EngineTests::Raised raised =
        EngineTests::Catch([&] { bomb->OnCollisionEnter2D(TouchBy(NewGround(Vector3(100.0f, 0.0f, 0.0f), Vector2(400.0f, 4.0f)))); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(Clones("DebrisA"), 1);
    EXPECT_EQ(Clones("Impact"), 1);
    EXPECT_TRUE(OneShots().empty());
    EXPECT_EQ(bomb->body->get_velocity().y, 0.0f);
}

TEST_F(RollingBombTest, DropsATrailBehindItEvery015Seconds)
{
    const struct
    {
        // A trail lands 10 behind the bomb: at x 90 when it rolls toward +x from 100, at 110 when
        // it rolls toward -x. Speed 0 keeps that place the same for every drop.
        float scaleX, trailX;
    } cases[] = {{1.0f, 90.0f}, {-1.0f, 110.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<RollingBomb> bomb = NewBomb(Vector3(100.0f, 30.0f, 0.0f), c.scaleX, 0.0f);
        // Start invokes the first trail 0.15 s on; each trail invokes the next, due 0.15 s after
        // the frame that dropped it, so at 0.02 s frames they come 0.16 s apart.
        std::vector<float> dropped;
        while (CameraTestTime::Now() < 0.8f)
        {
            // Counting around a single Step dates each drop to its frame and shows that no frame
            // drops two.
            const int before = Clones("Trail");
            Step();
            EXPECT_LE(Clones("Trail") - before, 1) << c.scaleX;
            if (Clones("Trail") != before)
                dropped.push_back(CameraTestTime::Now());
        }
        ASSERT_GE(dropped.size(), 4u) << c.scaleX;
        EXPECT_GE(dropped[0], 0.15f) << c.scaleX;
        // The upper limit leaves room for Start to run a frame into the case.
        EXPECT_LE(dropped[0], 0.19f) << c.scaleX;
        // 0.15 s is seven and a half frames, so each invoke falls due in the eighth: 8 x 0.02 =
        // 0.16.
        for (size_t i = 1; i < dropped.size(); ++i)
            EXPECT_NEAR(dropped[i] - dropped[i - 1], 0.16f, 1e-4f) << c.scaleX << " trail " << i;
        EXPECT_TRUE(bomb->IsInvoking(Str("DropTrail"))) << c.scaleX;
        for (const Vector3& p : ClonePositions("Trail"))
        {
            EXPECT_EQ(p.x, c.trailX) << c.scaleX;
            EXPECT_EQ(p.y, 30.0f) << c.scaleX;
        }
    });
}

// The next trail is asked for only after this one is dropped: without a trail the chain ends.
TEST_F(RollingBombTest, WithoutATrailTheTrailChainEnds)
{
    Ref<RollingBomb> bomb = NewBomb(Vector3(100.0f, 30.0f, 0.0f), 1.0f, 0.0f);
    bomb->trailPrefab = nullptr;
    // Nothing is pending before the call, as Start has not run; the same check after it therefore
    // speaks for DropTrail alone.
    EXPECT_FALSE(bomb->IsInvoking(Str("DropTrail")));
    const EngineTests::Raised raised = EngineTests::Catch([&] { bomb->DropTrail(); });
    EXPECT_FALSE(raised.className.empty()) << "the missing trail is refused";
    EXPECT_FALSE(bomb->IsInvoking(Str("DropTrail"))) << "no next trail after a failed drop";
    EXPECT_EQ(Clones("Trail"), 0);
}

TEST_F(RollingBombTest, LeavingEveryViewAfterBeingSeenDestroysIt)
{
    // Never seen, this one is the control: it must outlive the other bomb. Both stay far short of
    // 376, so no burst interferes.
    Ref<RollingBomb> unseen = NewBomb(Vector3(100.0f, 0.0f, 0.0f), 1.0f, 10.0f);
    unseen->Start();
    Ref<RollingBomb> seen = NewBomb(Vector3(200.0f, 0.0f, 0.0f), 1.0f, 10.0f);
    seen->OnBecameVisible();
    for (int frame = 0; frame < 5; ++frame)
    {
        unseen->Update();
        seen->Update();
        Step();
    }
    EXPECT_NE(unseen, nullptr);
    EXPECT_NE(seen, nullptr);
    // Leaving the view clears the flag at once, but the object goes only with the next Step; the
    // Ref then compares equal to null although the variable still holds it.
    seen->OnBecameInvisible();
    EXPECT_FALSE(seen->visible);
    Step();
    EXPECT_EQ(seen, nullptr) << "gone at the end of the frame it left the view";
    EXPECT_NE(unseen, nullptr);
    // Sounds by name play only in view.
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    // Asked for while unseen, this sound must not be recorded; the single volume below comes from
    // the second call.
    unseen->PlaySound(clip);
    unseen->OnBecameVisible();
    unseen->PlaySound(clip);
    EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.5f});
}
} // namespace GameTests
