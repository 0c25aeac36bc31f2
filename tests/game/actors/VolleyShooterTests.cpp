// The volley shooter on scenes built in this process: its attack state from its first active
// frame on, the volley from beside it on the side it faces, and death stopping it.
#include "EnemyTestWorld.h"

#include "game/actors/VolleyShooter.h"

namespace GameTests
{
namespace
{
using Game::VolleyShooter;

// The state names that StatesOf is asked about. The first test reads an attack from the growth of
// the list it returns, so this name and the attackState set in NewShooter have to stay the same.
const std::vector<const char*> kVolleyStates = {"VolleyAttack"};

class VolleyShooterTest : public EnemyTest
{
protected:
    // A shooter at (100, 50) attacking every second.
    Ref<VolleyShooter> NewShooter(const std::function<void(VolleyShooter&)>& setUp = {})
    {
        // The defaults are set before setUp runs, so a case can add the second and third
        // projectile or take the first one away again; projectileB and projectileC are not
        // assigned here.
        return NewEnemy<VolleyShooter>("Shooter", Vector3(100.0f, 50.0f, 0.0f), [&](VolleyShooter& v) {
            v.projectileA = NewBody("ShotA");
            v.attackInterval = 1.0f;
            v.attackState = Str("VolleyAttack");
            v.volleySound = NewClip();
            if (setUp)
                setUp(v);
        });
    }
    static std::vector<std::string> States(const Ref<VolleyShooter>& shooter) { return StatesOf(shooter, kVolleyStates); }
};
} // namespace

TEST_F(VolleyShooterTest, ItAttacksInItsFirstActiveFrameThenEachTimeTheIntervalHasRunDown)
{
    const struct
    {
        const char* name;
        int activeFrom, deadFrom; // below 0: never
        std::vector<int> attackFrames;
    } cases[] = {
        // 1 s counted down by 0.25 s frames: four frames, then the attack's own.
        {"active from the start", 0, -1, {0, 5, 10}},
        {"activated later", 3, -1, {3, 8}},
        {"never active", -1, -1, {}},
        {"dead after its second attack", 0, 6, {0, 5}},
    };
    ForEachCase(cases, [&](const auto& c) {
        // A quarter second is exact in binary, so the countdown has no rounding: the attack in
        // frame 0 sets 1 s, frames 1 to 4 use it up, and frame 5 attacks again.
        TestTime::Delta() = 0.25f;
        Ref<VolleyShooter> shooter = NewShooter();
        std::vector<int> attacks;
        for (int frame = 0; frame < 12; ++frame)
        {
            // Activation and death come before the frame's Update. A shooter activated in frame 3
            // therefore attacks in frame 3, and one dead from frame 6 has had its attack in frame
            // 5 but misses the one due in frame 10.
            if (frame == c.activeFrom)
                shooter->Activate();
            if (frame == c.deadFrom)
                shooter->MarkDead();
            const size_t before = States(shooter).size();
            shooter->Update();
            if (States(shooter).size() != before)
                attacks.push_back(frame);
        }
        EXPECT_EQ(attacks, c.attackFrames);
        // The state only: the volley itself waits for the state's event.
        EXPECT_EQ(Clones("ShotA"), 0);
    });
}

TEST_F(VolleyShooterTest, TheVolleyLeavesFromTheSideItFaces)
{
    // The shots start 12 to the side and 7 above the shooter at (100, 50): x is 88 on the left and
    // 112 on the right, y is 57. Of the scales tried, 1 alone faces left; 2 and 0.5 go the same
    // way as -1.
    const struct
    {
        const char* name;
        float scaleX;
        bool withB, withC;
        float x;
        float shotScaleX;
    } cases[] = {
        {"scale 1 faces left", 1.0f, true, true, 88.0f, 1.0f},
        {"scale -1 faces right, shots mirrored", -1.0f, true, true, 112.0f, -1.0f},
        {"scale 2 counts as facing right", 2.0f, false, true, 112.0f, -1.0f},
        {"scale 0.5 counts as facing right", 0.5f, true, false, 112.0f, -1.0f},
        {"the first alone", 1.0f, false, false, 88.0f, 1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<VolleyShooter> shooter = NewShooter([&](VolleyShooter& v) {
            if (c.withB)
                v.projectileB = NewBody("ShotB");
            if (c.withC)
                v.projectileC = NewBody("ShotC");
        });
        shooter->get_transform()->set_localScale(Vector3(c.scaleX, 1.0f, 1.0f));
        // Fire is called directly, without activation or an Update, so the volley is tested apart
        // from the attack timing.
        shooter->Fire();
        const std::pair<const char*, bool> kinds[] = {{"ShotA", true}, {"ShotB", c.withB}, {"ShotC", c.withC}};
        for (const auto& [kind, fired] : kinds)
        {
            const std::vector<Ref<TolvaEngine::GameObject>> shots = CloneObjects(kind);
            // An assertion that ends the case, because shots[0] is read below and an empty list
            // has no such element.
            ASSERT_EQ(shots.size(), fired ? 1u : 0u) << "" << kind;
            if (!fired)
                continue;
            EXPECT_EQ(Position(shots[0]->get_transform()), Vector3(c.x, 57.0f, 0.0f)) << "" << kind;
            EXPECT_EQ(shots[0]->get_transform()->get_localScale(), Vector3(c.shotScaleX, 1.0f, 1.0f)) << "" << kind;
        }
        // A single sound at half volume, whether the volley has one shot or three.
        EXPECT_EQ(VolumesOf(shooter->volleySound), std::vector<float>{0.5f});
    });
}

TEST_F(VolleyShooterTest, WithoutItsFirstProjectileTheVolleyFailsBeforeTheOthers)
{
    Ref<VolleyShooter> shooter = NewShooter([this](VolleyShooter& v) {
        v.projectileA = nullptr;
        v.projectileB = NewBody("ShotB");
    });
    EXPECT_EQ(EngineTests::Catch([&] { shooter->Fire(); }).className, "System.ArgumentException") << "the engine refuses to copy nothing";
    // The first projectile is copied first, so its failure leaves the second uncopied although it
    // is set.
    EXPECT_EQ(Clones("ShotB"), 0);
    EXPECT_TRUE(OneShots().empty());
}
} // namespace GameTests
