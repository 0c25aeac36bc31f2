// The boss familiar in this process: its chase beside the player with the arrival that waits for
// the player's facing, the timeout, the side switch, the throw, the reappearance and its end with
// the host, at 0.02 s frames.
#include "BossTestWorld.h"

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Material.h"
#include "api/transforms/Transform.h"
#include "game/actors/BossFamiliar.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// Puts the familiar, its host and the player into one fixed scene, so that expected positions can
// be stated as plain numbers. The tests call Update and the animation's methods by hand, then read
// the fields, the played states and the objects left in the scene.
class BossFamiliarTest : public BossTest
{
protected:
    // A familiar at (0, 0) with chase speed 100 and its host at (200, 30); the player at (10, 0).
    Ref<Game::BossFamiliar> NewFamiliar()
    {
        // NewBody hands back a switched-off object, so nothing of the familiar runs before
        // SetActive below, when its fields, host and player are in place.
        Ref<GameObject> go = NewBody("Familiar");
        Ref<Game::BossFamiliar> familiar = go->AddComponent<Game::BossFamiliar>();
        familiar->startSpeed = 100.0f;
        familiar->moveDuration = 10.0f;
        Ref<GameObject> host = NewGameObject("Host");
        host->get_transform()->set_position(Vector3(200.0f, 30.0f, 0.0f));
        familiar->host = host;
        familiar->spawnPoints = cilnat::Array<Ref<TolvaEngine::Transform>>::New(0);
        NewPlayer(Vector3(10.0f, 0.0f, 0.0f));
        go->SetActive(true);
        return familiar;
    }
    // The sign of the x scale is the facing, for the player and the host alike. The whole scale is
    // replaced, so y and z return to 1.
    static void FaceX(const Ref<GameObject>& object, float x) { object->get_transform()->set_localScale(Vector3(x, 1.0f, 1.0f)); }
};
} // namespace

TEST_F(BossFamiliarTest, AnArrivalWaitsForThePlayerToFaceTheFamiliarsSide)
{
    // On its right side the familiar heads for the player's own x, 10, and needs a player scale of
    // 1 to arrive. On its left side it heads for 10 - 80 = -70 and needs -1. A scale of 0 keeps it
    // waiting.
    const struct
    {
        bool onLeftSide;
        float facing;
        float turnedTo;
        Vector3 target;
        const char* arrival;
    } cases[] = {
        {false, -1.0f, 1.0f, Vector3(10.0f, 0.0f, 0.0f), Game::Text::kFamiliarRightArrivalState},
        {true, 1.0f, -1.0f, Vector3(-70.0f, 0.0f, 0.0f), Game::Text::kFamiliarLeftArrivalState},
        {false, 0.0f, 1.0f, Vector3(10.0f, 0.0f, 0.0f), Game::Text::kFamiliarRightArrivalState},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        familiar->onLeftSide = c.onLeftSide;
        familiar->moving = true;
        familiar->moveTimer = 10.0f;
        Ref<GameObject> player = Named("Player");
        FaceX(player, c.facing);
        PlayedStates().clear();
        // 100 frames of 0.02 s are 2 s. The 10 or 70 units take less than half of that at 100 a
        // second; the rest is waiting, during which the speed still grows by 1 a second, to 102.
        for (int frame = 0; frame < 100; ++frame)
        {
            familiar->Update();
            Step();
        }
        // On the spot, still chasing, and faster each second.
        EXPECT_EQ(At(familiar), c.target) << c.onLeftSide;
        EXPECT_TRUE(familiar->moving) << c.onLeftSide;
        EXPECT_NEAR(familiar->moveSpeed, 102.0f, 1e-3f);
        EXPECT_TRUE(StatesOf(familiar->animator).empty());
        FaceX(player, c.turnedTo);
        familiar->Update();
        EXPECT_FALSE(familiar->moving) << c.onLeftSide;
        EXPECT_EQ(familiar->moveSpeed, 100.0f);
        EXPECT_EQ(StatesOf(familiar->animator), std::vector<int32_t>{Hash(c.arrival)}) << c.onLeftSide;
    });
}

TEST_F(BossFamiliarTest, AChaseTimesOutKeepingItsSpeedAndStillMovesThatFrame)
{
    // The timer counts down by the frame time, so 0.1 / 0.02 = 5 frames and 1.0 / 0.02 = 50. A
    // timer already at 0 still takes the one Update that notices it.
    const struct
    {
        float timer;
        int frames;
    } cases[] = {{0.0f, 1}, {0.1f, 5}, {1.0f, 50}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        // Differs from every starting timer, so finding 3 afterwards shows that the timeout
        // reloaded the timer for the next chase.
        familiar->moveDuration = 3.0f;
        familiar->moveTimer = c.timer;
        familiar->startSpeed = familiar->moveSpeed = 1.0f;
        familiar->moving = true;
        // The player faces away: no arrival.
        FaceX(Named("Player"), -1.0f);
        PlayedStates().clear();
        int frames = 0;
        // The cap turns a chase that never ends into a failure instead of a hang.
        while (familiar->moving && frames < 200)
        {
            familiar->Update();
            Step();
            ++frames;
        }
        // Repeated float subtraction can end just above or below 0, which costs or saves one
        // frame.
        EXPECT_NEAR(frames, c.frames, 1) << c.timer;
        EXPECT_EQ(StatesOf(familiar->animator), std::vector<int32_t>{Hash(Game::Text::kFamiliarStopState)}) << c.timer;
        EXPECT_EQ(familiar->moveTimer, 3.0f) << c.timer;
        EXPECT_GT(At(familiar).x, 0.0f) << "it still moved at the timeout, " << c.timer;
        EXPECT_GT(familiar->moveSpeed, 1.0f) << "a timeout keeps the speed, " << c.timer;
    });
}

TEST_F(BossFamiliarTest, SwitchingSidesFlipsTheHostAndJumpsTheFamiliar)
{
    // The host's x scale is negated, not set to 1 or -1: 2.5 becomes -2.5, and 0 still compares
    // equal to 0.
    const struct
    {
        float hostScale;
        float flipped;
    } cases[] = {{1.0f, -1.0f}, {-1.0f, 1.0f}, {0.0f, 0.0f}, {2.5f, -2.5f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        familiar->get_transform()->set_position(Vector3(5.0f, 6.0f, 0.0f));
        FaceX(familiar->host, c.hostScale);
        familiar->SwitchSides();
        EXPECT_EQ(familiar->host->get_transform()->get_localScale().x, c.flipped) << c.hostScale;
        // The jump is 80 along x with y kept: 5 - 80 = -75, and the second switch adds the 80
        // back. Its direction follows onLeftSide and not the host's scale, so it is the same in
        // every case.
        EXPECT_EQ(At(familiar), Vector3(-75.0f, 6.0f, 0.0f)) << c.hostScale;
        EXPECT_TRUE(familiar->onLeftSide);
        familiar->SwitchSides();
        EXPECT_EQ(familiar->host->get_transform()->get_localScale().x, c.hostScale) << c.hostScale;
        EXPECT_EQ(At(familiar), Vector3(5.0f, 6.0f, 0.0f)) << c.hostScale;
        EXPECT_FALSE(familiar->onLeftSide);
        EXPECT_EQ(StatesOf(familiar->animator).size(), 2u);
    });
}

TEST_F(BossFamiliarTest, TheThrowLeavesTheHostTheWayItFaces)
{
    // The stone starts 10 ahead of the host and 8 above it. From (200, 30), a scale of -1 faces
    // positive x and gives (210, 38); a scale of 1 gives (190, 38) with the x velocity reversed. A
    // scale of 0 throws like 1.
    const struct
    {
        float hostScale;
        Vector3 at;
        Vector2 velocity;
    } cases[] = {
        {-1.0f, Vector3(210.0f, 38.0f, 0.0f), Vector2(85.0f, -45.0f)},
        {1.0f, Vector3(190.0f, 38.0f, 0.0f), Vector2(-85.0f, -45.0f)},
        {0.0f, Vector3(190.0f, 38.0f, 0.0f), Vector2(-85.0f, -45.0f)},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        // Active, so that its clone's body takes part in the physics and keeps its velocity.
        familiar->projectilePrefab = NewBody("Thrown");
        familiar->projectilePrefab->SetActive(true);
        FaceX(familiar->host, c.hostScale);
        familiar->ThrowFromHost();
        ASSERT_NE(familiar->projectile, nullptr);
        EXPECT_EQ(At(familiar->projectile->get_transform()), c.at) << c.hostScale;
        const Vector2 v = familiar->projectile->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        EXPECT_EQ(v.x, c.velocity.x) << c.hostScale;
        EXPECT_EQ(v.y, c.velocity.y) << c.hostScale;
        EXPECT_TRUE(familiar->moving);
    });
}

// On screen the familiar chases and reappears chasing; off screen it does neither.
TEST_F(BossFamiliarTest, BecomingVisibleStartsTheChaseAndInvisibleStopsIt)
{
    // autoMove outlives these calls: Reappear goes by it when it decides whether the familiar
    // comes back chasing, so it has to change together with moving.
    Ref<Game::BossFamiliar> familiar = NewFamiliar();
    familiar->OnBecameVisible();
    EXPECT_TRUE(familiar->moving);
    EXPECT_TRUE(familiar->autoMove);
    familiar->OnBecameInvisible();
    EXPECT_FALSE(familiar->moving);
    EXPECT_FALSE(familiar->autoMove);
}

TEST_F(BossFamiliarTest, ReappearingMovesToADrawnSpawnPointOrStaysWithNone)
{
    ForEachCase({0, 1, 3}, [&](int32_t points) {
        // Seeding, drawing and seeding again before Reappear makes the familiar draw the same
        // index as the test. This holds only while that index is the first random number Reappear
        // takes.
        Seed(5);
        const int32_t drawn = TolvaEngine::Random::Range(0, points);
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        familiar->markerPrefab = NewBody("Marker");
        familiar->get_transform()->set_position(Vector3(7.0f, 8.0f, 0.0f));
        familiar->spawnPoints = cilnat::Array<Ref<TolvaEngine::Transform>>::New(points);
        for (int32_t i = 0; i < points; ++i)
            (*familiar->spawnPoints)[i] = NewTarget("Spawn", Vector3(100.0f + float(i), 0.0f, 0.0f));
        familiar->autoMove = points == 3;
        Seed(5);
        familiar->Reappear();
        EXPECT_EQ(At(familiar), points == 0 ? Vector3(7.0f, 8.0f, 0.0f) : Vector3(100.0f + float(drawn), 0.0f, 0.0f)) << points;
        ASSERT_NE(familiar->marker, nullptr);
        // The marker appears where the host stands, not at the spawn point the familiar moved to.
        EXPECT_EQ(At(familiar->marker->get_transform()), Vector3(200.0f, 30.0f, 0.0f));
        EXPECT_EQ(familiar->marker->GetComponent<TolvaEngine::Renderer>()->get_material()->get_color(), TolvaEngine::Color::get_red());
        EXPECT_EQ(familiar->moving, points == 3) << points;
    });
}

// A host destroyed or beaten (tagged defeated) ends the familiar and the last stone it threw; a
// host alive keeps both.
TEST_F(BossFamiliarTest, AMissingOrBeatenHostEndsTheFamiliarAndItsLastThrow)
{
    enum class Host
    {
        alive,
        destroyed,
        beaten
    };
    ForEachCase({Host::alive, Host::destroyed, Host::beaten}, [&](Host host) {
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        const int32_t id = familiar->get_gameObject()->GetInstanceID();
        familiar->projectile = NewGameObject("Stone(Clone)");
        // The familiar's field still refers to the destroyed host, so Update has to recognise a
        // dead object there and not merely an unset field.
        if (host == Host::destroyed)
            TolvaEngine::Object::DestroyImmediate(familiar->host);
        if (host == Host::beaten)
            familiar->host->set_tag(Str(Game::Text::kDefeatedTag));
        familiar->Update();
        // Destruction may wait for the end of the frame. Named also finds switched-off objects, so
        // a null result below means gone and not just hidden.
        EndFrame();
        const bool ends = host != Host::alive;
        EXPECT_EQ(Named("Familiar") == nullptr, ends) << id;
        EXPECT_EQ(Named("Stone(Clone)") == nullptr, ends) << id;
    });
}

// The animation's calls that follow a host's end, in the frame the familiar goes or while it is
// switched off, throw nothing, flip nothing, leave no marker and do not move it.
TEST_F(BossFamiliarTest, TheAnimationsCallsDoNothingOnceTheHostIsGone)
{
    using Call = void (Game::BossFamiliar::*)();
    const Call calls[] = {&Game::BossFamiliar::ThrowFromHost, &Game::BossFamiliar::SwitchSides, &Game::BossFamiliar::Reappear};
    for (const Call call : calls)
    {
        Ref<GameObject> stone = NewBody("Stone");
        stone->SetActive(false);
        Ref<GameObject> marker = NewGameObject("Marker");
        marker->SetActive(false);
        Ref<Game::BossFamiliar> familiar = NewFamiliar();
        familiar->projectilePrefab = stone;
        familiar->markerPrefab = marker;
        familiar->set_enabled(false);
        TolvaEngine::Object::DestroyImmediate(familiar->host);
        ((*familiar).*call)();
        // All the outcomes are checked after each call: the throw would leave a projectile and
        // start the chase, the side switch would set onLeftSide and move the familiar to x -80,
        // and the reappearance would leave a marker.
        EXPECT_EQ(familiar->projectile, nullptr);
        EXPECT_EQ(familiar->marker, nullptr);
        EXPECT_FALSE(familiar->moving);
        EXPECT_FALSE(familiar->onLeftSide);
        EXPECT_EQ(At(familiar), Vector3(0.0f, 0.0f, 0.0f));
        // Each call needs an untouched scene, so the world is rebuilt by hand. The last SetUp
        // leaves a live world for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}
} // namespace GameTests
