// The projectile in this process, at 0.02 s frames: its bounces, breaks, slowing, launch, fuse
// and aim.
#include "ShotTestWorld.h"

#include <cmath>
#include <functional>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"

namespace GameTests
{
namespace
{
using Game::Projectile;
using TolvaEngine::GameObject;

class ProjectileTest : public ShotTest
{
public:
    // One frame, for the cases of a table.
    void Frame() { Step(); }
};

// The volumes of the one-shots played, in order.
std::vector<float> ProjectileVolumes()
{
    std::vector<float> volumes;
    for (const OneShot& played : OneShots())
        volumes.push_back(played.volumeScale);
    return volumes;
}

// Bounces off an untagged wall at the speed (x, y); the dust is the explosion effect "Dust".
void BounceAt(const Ref<Projectile>& p, Vector2 velocity, const Ref<TolvaEngine::Collider2D>& wall)
{
    p->body->set_velocity(velocity);
    p->OnCollisionEnter2D(ShotTest::CollisionWith(wall));
}
} // namespace

TEST_F(ProjectileTest, BouncesBreaksSlowingLaunchFuseAndAimByTheTable)
{
    struct Case
    {
        const char* name;
        // Runs the case on a started projectile (the scene's "Dust" prefab is its explosion
        // effect, "Wall" an untagged collider, "Floor" a ground collider) and checks it.
        std::function<void(ProjectileTest&, Ref<Projectile>, Ref<GameObject> dust, Ref<TolvaEngine::BoxCollider2D> wall,
                           Ref<TolvaEngine::BoxCollider2D> floor)>
            run;
        void (*setUp)(Projectile&) = nullptr;
    };
    const Case cases[] = {
        {"a bounce's volume is the speed sum over 400, silent below 0.1 and at most 0.25",
         [](ProjectileTest&, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D> wall, Ref<TolvaEngine::BoxCollider2D>) {
             BounceAt(p, Vector2(-10.0f, 20.0f), wall);   // 30 -> 0.075 -> 0
             BounceAt(p, Vector2(30.0f, -30.0f), wall);   // 60 -> 0.15
             BounceAt(p, Vector2(150.0f, 50.0f), wall);   // 200 -> 0.5 -> 0.25
             const std::vector<float> volumes = ProjectileVolumes();
             ASSERT_EQ(volumes.size(), 3u);
             EXPECT_EQ(volumes[0], 0.0f);
             EXPECT_FLOAT_EQ(volumes[1], 0.15f);
             EXPECT_EQ(volumes[2], 0.25f);
         }},
        {"dust rises only above a speed sum of 20",
         [](ProjectileTest&, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D> wall, Ref<TolvaEngine::BoxCollider2D>) {
             BounceAt(p, Vector2(12.0f, -8.0f), wall);
             EXPECT_EQ(Clones("Dust"), 0);
             BounceAt(p, Vector2(12.0f, -8.5f), wall);
             EXPECT_EQ(Clones("Dust"), 1);
         }},
        {"two bounces ignore two ground hits and the third breaks",
         [](ProjectileTest&, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D>, Ref<TolvaEngine::BoxCollider2D> floor) {
             for (int hit = 1; hit <= 2; ++hit)
             {
                 p->OnCollisionEnter2D(CollisionWith(floor));
                 EXPECT_EQ(p->bounces, 2 - hit);
                 EXPECT_TRUE(Simulated(p)) << hit;
                 EXPECT_TRUE(ColliderEnabled(p)) << hit;
                 EXPECT_EQ(p->speed, 5.0f) << hit;
             }
             p->OnCollisionEnter2D(CollisionWith(floor));
             EXPECT_FALSE(Simulated(p));
             EXPECT_FALSE(ColliderEnabled(p));
             EXPECT_TRUE(p->body->get_isKinematic());
             EXPECT_EQ(p->speed, 0.0f);
             EXPECT_EQ(Clones("Shard"), 2);
             // The second piece is the mirror of the first.
             EXPECT_EQ(p->secondDebris->get_transform()->get_localScale().x, -1.0f);
         },
         [](Projectile& p) {
             p.breakOnImpact = true;
             p.bounces = 2;
             p.speed = 5.0f;
         }},
        {"slowing stops once the speed is 0.1 or less",
         [](ProjectileTest& w, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D>, Ref<TolvaEngine::BoxCollider2D>) {
             float last = p->speed;
             int slowed = 0;
             for (int frame = 0; frame < 40; ++frame)
             {
                 p->Update();
                 w.Frame();
                 if (p->speed < last)
                     ++slowed;
                 last = p->speed;
             }
             // 1.0 loses 0.1 a frame: down to 0.1 or just below it after 9 or 10 frames.
             EXPECT_GE(slowed, 9);
             EXPECT_LE(slowed, 10);
             EXPECT_LE(p->speed, 0.1f + 1e-5f);
             EXPECT_GT(p->speed, 0.0f);
             // It glided right by every frame's speed.
             EXPECT_GT(p->get_transform()->get_position().x, 0.0f);
         },
         [](Projectile& p) {
             p.direction = Vector2(1.0f, 0.0f);
             p.speed = 1.0f;
             p.deceleration = 5.0f;
         }},
        {"the fuse explodes the projectile after its time",
         [](ProjectileTest& w, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D>, Ref<TolvaEngine::BoxCollider2D>) {
             const int32_t id = p->get_gameObject()->GetInstanceID();
             int explodedAt = 0;
             for (int frame = 1; frame <= 10 && explodedAt == 0; ++frame)
             {
                 p->Update();
                 if (Clones("Dust") == 1)
                     explodedAt = frame;
                 w.Frame();
             }
             // 0.1 s of 0.02 s frames: the fifth, or the sixth when the float steps fall short.
             EXPECT_GE(explodedAt, 5);
             EXPECT_LE(explodedAt, 6);
             EXPECT_TRUE(Gone(id));
         },
         [](Projectile& p) {
             p.fuseTime = 0.1f;
             p.explodeOnFuse = true;
         }},
        {"a projectile aimed at the player glides toward it",
         [](ProjectileTest& w, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D>, Ref<TolvaEngine::BoxCollider2D>) {
             Ref<GameObject> player = GameObject::Find(Str("Player"));
             const Vector3 target = player->get_transform()->get_position();
             // The aim point lies within 8 of the player, lifted by 6.
             EXPECT_NEAR(p->direction.get_magnitude(), 1.0f, 1e-5f);
             EXPECT_GT(p->direction.x, 0.99f);
             const float before = (target - p->get_transform()->get_position()).get_magnitude();
             for (int frame = 0; frame < 10; ++frame)
             {
                 p->Update();
                 w.Frame();
             }
             const float after = (target - p->get_transform()->get_position()).get_magnitude();
             EXPECT_NEAR(before - after, 10 * 0.02f * 50.0f, 0.2f);
         },
         [](Projectile& p) {
             p.aimAtPlayer = true;
             p.speed = 50.0f;
         }},
        {"the bob steps a frame, and not in a frame with no time in it (the game paused)",
         [](ProjectileTest&, Ref<Projectile> p, Ref<GameObject>, Ref<TolvaEngine::BoxCollider2D>, Ref<TolvaEngine::BoxCollider2D>) {
             const float y = p->get_transform()->get_position().y;
             TestTime::Delta() = 0.0f;
             for (int frame = 0; frame < 10; ++frame)
                 p->Update();
             EXPECT_EQ(p->get_transform()->get_position().y, y);
             EXPECT_EQ(p->bobAngle, 1.0f);
             TestTime::Delta() = 0.02f;
             p->Update();
             EXPECT_NEAR(p->get_transform()->get_position().y - y, std::sin(1.0f) / 2.0f, 1e-5f);
         },
         [](Projectile& p) {
             p.bob = true;
             p.bobAngle = 1.0f;
             p.bobDivisor = 2.0f;
         }},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        OneShots().clear();
        Ref<GameObject> player = NewGameObject("Player");
        player->set_tag(Str("Player"));
        player->get_transform()->set_position(Vector3(1000.0f, 0.0f, 0.0f));
        Ref<GameObject> dust = NewPrefab("Dust");
        Ref<GameObject> shard = NewPrefab("Shard");
        Ref<TolvaEngine::BoxCollider2D> wall = NewTagged("Wall", "Untagged", Vector3(30.0f, 0.0f, 0.0f));
        Ref<TolvaEngine::BoxCollider2D> floor = NewTagged("Floor", "Ground", Vector3(0.0f, -20.0f, 0.0f));
        Ref<TolvaEngine::AudioClip> clip = NewClip();
        Ref<Projectile> p = NewProjectile("Rock", Vector3(0.0f, 0.0f, 0.0f), [&](Projectile& q) {
            q.explosionEffect = dust;
            q.debrisPrefab = shard;
            q.bounceSound = clip;
            if (c.setUp != nullptr)
                c.setUp(q);
        });
        p->Start();
        c.run(*this, p, dust, wall, floor);
    });
}

TEST_F(ProjectileTest, TheVerticalLaunchIsDrawnOnlyWithAnUpperBound)
{
    const struct
    {
        float launchSpeedYMax;
        bool drawn;
    } cases[] = {{0.0f, false}, {-5.0f, false}, {90.0f, true}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Projectile> p = NewProjectile("Bomb", Vector3(0, 0, 0), [&](Projectile& q) {
            q.physicsLaunch = true;
            q.launchSpeedXMin = 10.0f;
            q.launchSpeedXMax = 20.0f;
            q.launchSpeedY = 40.0f;
            q.launchSpeedYMax = c.launchSpeedYMax;
        });
        // The same draws as the launch, after the same seed.
        Seed(11);
        const float vx = TolvaEngine::Random::Range(10.0f, 20.0f);
        const float vy = TolvaEngine::Random::Range(40.0f, 90.0f);
        Seed(11);
        p->Start();
        const float expectedY = c.drawn ? vy : 40.0f;
        EXPECT_EQ(p->launchSpeedY, expectedY) << c.launchSpeedYMax;
        EXPECT_EQ(p->body->get_velocity().x, vx) << c.launchSpeedYMax;
        EXPECT_EQ(p->body->get_velocity().y, expectedY) << c.launchSpeedYMax;
        if (c.drawn)
        {
            EXPECT_NE(vy, 40.0f);
        }
    });
}
} // namespace GameTests
