// The projectile in this process, at 0.02 s frames: its bounces, breaks, slowing, launch, fuse
// and aim.
#include "ShotTestWorld.h"

#include <cmath>
#include <functional>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Sprite.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/sprites/Sprite.h"
#include "scripting/runtime/ScriptingWrappers.h"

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

    // A sprite with an engine object behind it, so that a renderer can hold it.
    Ref<TolvaEngine::Sprite> NewEngineSprite()
    {
        auto* native = static_cast<::Sprite*>(::Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemTest, kCreateObjectDefault));
        m_Made.push_back(native->GetInstanceID());
        return Ref<TolvaEngine::Sprite>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
    }
};

// The sprite's instance ID, 0 for none.
int32_t IdOf(const Ref<TolvaEngine::Sprite>& sprite) { return sprite == nullptr ? 0 : sprite->GetInstanceID(); }

// Whether the renderer draws.
bool Shown(const Ref<TolvaEngine::Renderer>& renderer)
{
    return static_cast<::Renderer*>(InstanceIDToLoadedObject(renderer->GetInstanceID()))->GetEnabled();
}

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
// A break on the ground or on an ordinary enemy: the broken look (the high sprite when more above
// than beside what it hit, else the low one; a break state instead when it names one), the
// break sound while in sight, one debris or a mirrored pair, and the projectile stopped, shut
// and due to run its after-break call.
TEST_F(ProjectileTest, ABreakShowsItsBrokenLookScattersDebrisAndStops)
{
    enum Look { Unchanged, High, Low };
    const struct
    {
        const char* name;
        const char* tag;
        Vector3 other;
        const char* breakState;
        bool withLow, inSight;
        int32_t debrisMode;
        Look look;
        int shards;
    } cases[] = {
        {"hit from above: the high sprite", "Ground", Vector3(0, -20, 0), "", true, true, 0, High, 2},
        {"hit from the side: the low sprite", "Ground", Vector3(-20, 0, 0), "", true, true, 0, Low, 2},
        {"no low sprite: always the high one", "Ground", Vector3(-20, 0, 0), "", false, true, 0, High, 2},
        {"a break state instead of the sprites", "Ground", Vector3(0, -20, 0), "Shatter", true, true, 0, Unchanged, 2},
        {"an ordinary enemy breaks it too; one debris; silent out of sight", "Foe", Vector3(0, -20, 0), "", true, false, 1, High, 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        OneShots().clear();
        PlayedStates().clear();
        Ref<TolvaEngine::Sprite> high = NewEngineSprite();
        Ref<TolvaEngine::Sprite> low = NewEngineSprite();
        Ref<GameObject> shard = NewPrefab("Shard");
        Ref<TolvaEngine::AudioClip> clip = NewClip();
        Ref<TolvaEngine::BoxCollider2D> other = NewTagged("Other", c.tag, Vector3(100, 100, 0) + c.other);
        Ref<Projectile> p = NewProjectile("Rock", Vector3(100, 100, 0), [&](Projectile& q) {
            q.breakOnImpact = true;
            q.breakSpriteHigh = high;
            q.breakSpriteLow = c.withLow ? low : nullptr;
            q.breakState = Str(c.breakState);
            q.debrisPrefab = shard;
            q.debrisMode = c.debrisMode;
            q.breakSound = clip;
            q.speed = 5.0f;
            q.driftSpeed = 3.0f;
        });
        p->Start();
        const int32_t before = IdOf(p->spriteRenderer->get_sprite());
        if (!c.inSight)
            p->OnBecameInvisible();
        p->OnCollisionEnter2D(CollisionWith(other));
        EXPECT_EQ(IdOf(p->spriteRenderer->get_sprite()), c.look == High ? IdOf(high) : c.look == Low ? IdOf(low) : before);
        // The sprites replace the animation; a break state plays on it.
        EXPECT_EQ(p->animator->get_enabled(), c.look == Unchanged);
        EXPECT_EQ(StatesOf(p->animator), c.look == Unchanged ? std::vector<int32_t>{Hash("Shatter")} : std::vector<int32_t>{});
        EXPECT_EQ(ProjectileVolumes(), c.inSight ? std::vector<float>{0.35f} : std::vector<float>{});
        EXPECT_EQ(Clones("Shard"), c.shards);
        EXPECT_FALSE(Simulated(p));
        EXPECT_FALSE(ColliderEnabled(p));
        EXPECT_TRUE(p->body->get_isKinematic());
        EXPECT_EQ(p->speed, 0.0f);
        EXPECT_EQ(p->driftSpeed, 0.0f);
        EXPECT_TRUE(p->IsInvoking(Str("ExplodeIfNamed")));
    });
}

// The explosion leaves its effect where the projectile is and goes; the after-break call
// explodes only the self-exploding kind.
TEST_F(ProjectileTest, AnExplosionLeavesItsEffectAndOnlyTheSelfExplodingKindExplodesByName)
{
    const struct
    {
        const char* name;
        bool byName;
        bool explodes;
    } cases[] = {
        {"Rock", false, true},
        {"Rock", true, false},
        {"SelfExplodingProjectile", true, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<GameObject> dust = NewPrefab("Dust");
        Ref<Projectile> p = NewProjectile(c.name, Vector3(7, 9, 0), [&](Projectile& q) { q.explosionEffect = dust; });
        p->Start();
        const int32_t id = p->get_gameObject()->GetInstanceID();
        if (c.byName)
            p->ExplodeIfNamed();
        else
            p->Explode();
        ASSERT_EQ(Clones("Dust"), c.explodes ? 1 : 0) << c.name;
        if (c.explodes)
        {
            EXPECT_EQ(ClonesMadeAt("Dust")[0], Vector3(7, 9, 0));
        }
        Step();
        EXPECT_EQ(Gone(id), c.explodes) << c.name;
    });
}

// The reset the explosion makes puts the projectile back as it started: its bounces, fuse and
// speeds, its look, its facing (a left-facing one turns right) and its body and collider.
TEST_F(ProjectileTest, TheResetRestoresTheStart)
{
    Ref<Projectile> p = NewProjectile("Rock", Vector3(7, 9, 0), [&](Projectile& q) {
        q.bounces = 2;
        q.fuseTime = 1.5f;
        q.speed = 4.0f;
        q.driftSpeed = 6.0f;
    });
    p->Start();
    const TolvaEngine::Color normal = p->spriteRenderer->get_color();
    // Worn by its flight: bounced, burnt down, stopped, turned, tinted, hidden and shut.
    p->bounces = 0;
    p->fuseTime = 0.2f;
    p->speed = 0.0f;
    p->driftSpeed = 0.0f;
    p->get_transform()->set_localScale(Vector3(-1, 2, 3));
    p->spriteRenderer->set_color(TolvaEngine::Color(1, 0, 0, 1));
    p->spriteRenderer->set_enabled(false);
    p->MakeKinematic();
    p->DisableCollider();
    ASSERT_TRUE(p->body->get_isKinematic());
    ASSERT_FALSE(ColliderEnabled(p));
    p->ResetState();
    EXPECT_EQ(p->bounces, 2);
    EXPECT_EQ(p->fuseTime, 1.5f);
    EXPECT_EQ(p->speed, 4.0f);
    EXPECT_EQ(p->driftSpeed, 6.0f);
    EXPECT_EQ(p->get_transform()->get_localScale(), Vector3(1, 2, 3));
    EXPECT_TRUE(p->spriteRenderer->get_color() == normal);
    EXPECT_TRUE(Shown(p->spriteRenderer));
    EXPECT_FALSE(p->body->get_isKinematic());
    EXPECT_TRUE(ColliderEnabled(p));
}

// The drift moves up by the drift speed and back by the speed (forward when facing left); the
// drifting kind plays its end state once its fuse is out. The event sound plays only in sight.
TEST_F(ProjectileTest, TheDriftAndTheEventSound)
{
    const struct
    {
        const char* name;
        float scaleX, fuseTime;
        float dx;
        bool ended;
    } cases[] = {
        {"Rock", 1.0f, 0.0f, -0.1f, false},
        {"Rock", -1.0f, 0.0f, 0.1f, false},
        {"DriftingProjectile", 1.0f, 1.0f, -0.1f, false},
        {"DriftingProjectile", 1.0f, 0.0f, -0.1f, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<Projectile> p = NewProjectile(c.name, Vector3(0, 0, 0), [&](Projectile& q) {
            q.drift = true;
            q.speed = 5.0f;
            q.driftSpeed = 10.0f;
            q.fuseTime = c.fuseTime;
        });
        p->get_transform()->set_localScale(Vector3(c.scaleX, 1, 1));
        p->Start();
        p->Update();
        EXPECT_NEAR(p->get_transform()->get_position().x, c.dx, 1e-5f) << c.name;
        EXPECT_NEAR(p->get_transform()->get_position().y, 0.2f, 1e-5f) << c.name;
        EXPECT_EQ(StatesOf(p->animator), c.ended ? std::vector<int32_t>{Hash("DriftEnd")} : std::vector<int32_t>{}) << c.name;
    });
    OneShots().clear();
    Ref<Projectile> p = NewProjectile("Rock", Vector3(0, 0, 0), [&](Projectile& q) { q.eventSound = NewClip(); });
    p->PlayEventSound();
    p->OnBecameInvisible();
    p->PlayEventSound();
    p->OnBecameVisible();
    p->PlayEventSound();
    EXPECT_EQ(ProjectileVolumes(), (std::vector<float>{0.5f, 0.5f}));
}

// A random direction is two draws in [-1, 1]; a blink delay starts the blink, which waits the
// delay and then hides and shows the sprite 100 times, 0.1 s each, ending shown.
TEST_F(ProjectileTest, ARandomDirectionAndTheBlink)
{
    Seed(3);
    const float a = TolvaEngine::Random::Range(-1.0f, 1.0f);
    const float b = TolvaEngine::Random::Range(-1.0f, 1.0f);
    Ref<Projectile> drawn = NewProjectile("Rock", Vector3(0, 0, 0), [](Projectile& q) { q.randomDirection = true; });
    Seed(3);
    drawn->Start();
    EXPECT_EQ(drawn->direction, Vector2(a, b));

    Ref<Projectile> p = NewProjectile("Rock", Vector3(0, 0, 0), [](Projectile& q) { q.blinkDelay = 0.2f; });
    const float start = CameraTestTime::Now();
    p->Start();
    bool hiddenEarly = false, hiddenLater = false;
    while (CameraTestTime::Now() < start + 0.35f)
    {
        Step();
        const bool hidden = !Shown(p->spriteRenderer);
        if (CameraTestTime::Now() < start + 0.19f)
            hiddenEarly = hiddenEarly || hidden;
        else
            hiddenLater = hiddenLater || hidden;
    }
    EXPECT_FALSE(hiddenEarly);
    EXPECT_TRUE(hiddenLater);

    // Walked by hand from a shown sprite, each wait counted.
    p->spriteRenderer->set_enabled(true);
    Ref<System::Collections::IEnumerator> blink = p->ProjectileBlink();
    float waited = 0.0f;
    int hides = 0;
    while (blink->MoveNext())
    {
        Ref<TolvaEngine::WaitForSeconds> wait = cilnat::As<TolvaEngine::WaitForSeconds>(blink->get_Current());
        ASSERT_NE(wait.Object(), nullptr);
        waited += wait->m_Seconds;
        hides += Shown(p->spriteRenderer) ? 0 : 1;
    }
    EXPECT_EQ(hides, 100);
    EXPECT_NEAR(waited, 0.2f + 100 * 0.2f, 1e-3f);
    EXPECT_TRUE(Shown(p->spriteRenderer));
}

} // namespace GameTests
