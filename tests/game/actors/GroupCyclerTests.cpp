// The group cycler on scenes built in this process: the leader's opening or wait, the phases
// calling each other on their timers, the group sound from one visible part, and effects at
// every part.
#include "EnemyTestWorld.h"

#include "game/actors/GroupCycler.h"

namespace GameTests
{
namespace
{
using Game::GroupCycler;

// Runs a leader and its members through their timed phases and checks what every part was told to
// play. NewGroup builds the group unstarted, so a test can change a collider, a timer or a member
// slot before StartAll lets the engine call Start. From then on the leader's timers drive the
// whole group, and times are measured from the value StartAll returns. Any state outside this list
// is reported as "?", so an unexpected one shows up in a comparison.
const std::vector<const char*> kCycleStates = {"CycleOpen", "CyclePhaseA", "CyclePhaseB"};

// Holds the members of the latest group beside the leader, so tests can reach each part without
// going through the leader's own array.
class GroupCyclerTest : public EnemyTest
{
protected:
    // A woken leader at (100, 0) with its members at 10, 20 and 30 beyond it, not yet started.
    Ref<GroupCycler> NewGroup(float phaseATime, float phaseBTime, int memberCount = 3)
    {
        Ref<TolvaEngine::GameObject> leaderObject = NewBody("Leader");
        leaderObject->get_transform()->set_position(Vector3(100.0f, 0.0f, 0.0f));
        Ref<GroupCycler> leader = leaderObject->AddComponent<GroupCycler>();
        leader->isLeader = true;
        leader->phaseATime = phaseATime;
        leader->phaseBTime = phaseBTime;
        // Sized but left empty: the leader's Awake fills the slots from its children, so the count
        // has to cover them.
        leader->members = GroupCycler::Members::New(memberCount);
        // A test may build a group per case, and parts of an earlier one must not linger here.
        m_Members.clear();
        for (int i = 0; i < memberCount; ++i)
        {
            Ref<TolvaEngine::GameObject> part = NewBody(("Part" + std::to_string(i)).c_str());
            part->get_transform()->set_position(Vector3(110.0f + 10.0f * float(i), 0.0f, 0.0f));
            // Parented while the leader is still inactive. Activating a part then does not wake it
            // yet; the whole group wakes together when the leader is activated, with its children
            // already in place.
            part->get_transform()->SetParent(leaderObject->get_transform());
            m_Members.push_back(part->AddComponent<GroupCycler>());
            part->SetActive(true);
        }
        leaderObject->SetActive(true);
        return leader;
    }
    // Every part starts with the frame's end; the time then.
    float StartAll()
    {
        Step();
        return TestTime::Now();
    }
    // What each part was told to play, leader first.
    std::vector<std::vector<std::string>> Played(const Ref<GroupCycler>& leader) const
    {
        std::vector<std::vector<std::string>> played{StatesOf(leader, kCycleStates)};
        for (const Ref<GroupCycler>& m : m_Members)
            played.push_back(StatesOf(m, kCycleStates));
        return played;
    }
    // The default of four stands for the leader and three members, all expected to have played the
    // same states.
    static std::vector<std::vector<std::string>> Everyone(const std::vector<std::string>& states, int parts = 4)
    {
        return std::vector<std::vector<std::string>>(size_t(parts), states);
    }

    std::vector<Ref<GroupCycler>> m_Members;
};
} // namespace

// The two steps happen at different times: the member array is complete once the group has woken,
// while each member's link back to the leader waits for Start.
TEST_F(GroupCyclerTest, AwakeFillsTheMembersAndStartGivesThemTheirLeader)
{
    Ref<GroupCycler> leader = NewGroup(1.0f, 1.0f);
    ASSERT_EQ(leader->members->Length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*leader->members)[i], m_Members[size_t(i)]);
    StartAll();
    for (const Ref<GroupCycler>& m : m_Members)
        EXPECT_EQ(m->leader, leader);
}

TEST_F(GroupCyclerTest, AMissingPartOfTheGroupFailsWhereItIsNeeded)
{
    // Fewer member slots than children, or none at all.
    Ref<GroupCycler> leader = NewGroup(1.0f, 1.0f);
    // Two slots for three children: Awake runs off the end of the array instead of leaving the
    // third child out.
    leader->members = GroupCycler::Members::New(2);
    EXPECT_EQ(EngineTests::Catch([&] { leader->Awake(); }).className, "System.IndexOutOfRangeException");
    leader->members = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { leader->Awake(); }).className, "System.NullReferenceException");
    // Restores a usable array, so that the failures below come from the part removed there and not
    // from the members.
    leader->members = GroupCycler::Members::New(3);
    leader->Awake();
    // A leader without its box fails at Start and never cycles.
    leader->groupCollider = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { leader->Start(); }).className, "System.NullReferenceException");
    // The failure comes before anything is scheduled, so neither phase is left pending on a timer.
    EXPECT_FALSE(leader->IsInvoking(Str("StartPhaseA")));
    EXPECT_FALSE(leader->IsInvoking(Str("StartPhaseB")));
    // Phase B needs every member's animator.
    m_Members[1]->animator = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { leader->StartPhaseB(); }).className, "System.NullReferenceException");
    // A part whose parent carries no cycler has no leader to ask about the group sound.
    Ref<TolvaEngine::GameObject> holder = NewGameObject("Holder");
    Ref<TolvaEngine::GameObject> stray = NewBody("Stray");
    stray->get_transform()->SetParent(holder->get_transform());
    Ref<GroupCycler> orphan = stray->AddComponent<GroupCycler>();
    stray->SetActive(true);
    // Looking for a leader on a parent without a cycler leaves the field null and does not raise;
    // the failure comes later, when the sound needs it.
    orphan->Start();
    EXPECT_EQ(orphan->leader, nullptr);
    // Marked as seen, since a part out of view does not play the sound anyway.
    orphan->OnBecameVisible();
    EXPECT_EQ(EngineTests::Catch([&] { orphan->PlayGroupSound(NewClip()); }).className, "System.NullReferenceException");
}

TEST_F(GroupCyclerTest, ALeaderThatIsNotReadyWaitsPhaseBBeforeItsFirstPhaseA)
{
    Ref<GroupCycler> leader = NewGroup(0.5f, 0.3f);
    // A disabled box and no ready state make the leader not ready. It then waits 0.3 s for phase
    // A, B follows 0.5 s later at 0.8, and A again 0.3 s after that at 1.1. The checks sit just
    // before and after those times.
    leader->groupCollider->set_enabled(false);
    const float t0 = StartAll();
    EXPECT_EQ(Played(leader), Everyone({}));
    RunUntil(t0 + 0.26f);
    EXPECT_EQ(Played(leader), Everyone({}));
    RunUntil(t0 + 0.36f);
    EXPECT_EQ(Played(leader), Everyone({"CyclePhaseA"}));
    RunUntil(t0 + 0.76f);
    EXPECT_EQ(Played(leader), Everyone({"CyclePhaseA"}));
    RunUntil(t0 + 0.86f);
    EXPECT_EQ(Played(leader), Everyone({"CyclePhaseA", "CyclePhaseB"}));
    RunUntil(t0 + 1.2f);
    EXPECT_EQ(Played(leader), Everyone({"CyclePhaseA", "CyclePhaseB", "CyclePhaseA"}));
}

TEST_F(GroupCyclerTest, AReadyLeaderOpensAndPhaseBFollowsAfterPhaseATime)
{
    ForEachCase({false, true}, [&](bool byState) {
        Ref<GroupCycler> leader = NewGroup(0.5f, 0.3f);
        // Either sign is enough to be ready: an enabled box, or the ready state on the animator.
        // The second case disables the box so that the state alone decides.
        if (byState)
        {
            leader->groupCollider->set_enabled(false);
            leader->animator->Play(TolvaEngine::Animator::StringToHash(Str("CycleReady")));
            // Removes the ready state just played by the test, which would otherwise head the
            // leader's list as "?".
            PlayedStates().clear();
        }
        const float t0 = StartAll();
        EXPECT_EQ(Played(leader), Everyone({"CycleOpen"})) << byState;
        RunUntil(t0 + 0.46f);
        EXPECT_EQ(Played(leader), Everyone({"CycleOpen"})) << byState;
        // The opening takes the place of the first phase A: phase B comes phaseATime (0.5 s) after
        // it, with no phase A between.
        RunUntil(t0 + 0.56f);
        EXPECT_EQ(Played(leader), Everyone({"CycleOpen", "CyclePhaseB"})) << byState;
    });
}

TEST_F(GroupCyclerTest, APhaseATimeOfZeroGivesPhaseBOnTheNextInvocation)
{
    Ref<GroupCycler> leader = NewGroup(0.0f, 1.0f);
    // Started and waiting for its first phase A, which is called here at once instead.
    leader->groupCollider->set_enabled(false);
    StartAll();
    // Drops the phase A already waiting from Start. Left pending, it would run a second chain of
    // phases beside the one begun by hand.
    leader->CancelInvoke();
    leader->StartPhaseA();
    EXPECT_EQ(Played(leader), Everyone({"CyclePhaseA"}));
    Step();
    EXPECT_EQ(Played(leader), Everyone({"CyclePhaseA", "CyclePhaseB"}));
    // A member gone from the group is passed over.
    m_Members[1]->get_gameObject()->SetActive(false);
    // A destroyed member is skipped, unlike a living one without its animator, which raises.
    // Taking the middle one shows that the loop carries on to the member after it.
    TolvaEngine::Object::DestroyImmediate(m_Members[1]);
    // Phase A returns after phaseBTime, 1 s, and phase B on the next invocation; the extra 0.08 s
    // leaves room for both but not for a third round.
    RunUntil(TestTime::Now() + 1.08f);
    const std::vector<std::string> twice = {"CyclePhaseA", "CyclePhaseB", "CyclePhaseA", "CyclePhaseB"};
    EXPECT_EQ(StatesOf(leader, kCycleStates), twice);
    EXPECT_EQ(StatesOf(m_Members[2], kCycleStates), twice);
}

TEST_F(GroupCyclerTest, TheGroupSoundComesFromOneVisiblePart)
{
    const struct
    {
        const char* name;
        bool leader, first, second, third;
        std::vector<std::string> logged; // the members that played it; the leader logs nothing
        size_t plays;
    } cases[] = {
        {"a fully visible group plays it once, on the leader", true, true, true, true, {}, 1},
        {"the leader alone", true, false, false, false, {}, 1},
        {"without the leader the first member plays it", false, true, true, true, {"Group sound from Part0"}, 1},
        {"without leader and first member every visible member does", false, false, true, true,
         {"Group sound from Part1", "Group sound from Part2"}, 2},
        {"nothing in view plays nothing", false, false, false, false, {}, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::AudioClip> clip = NewClip();
        // Phase times of 5 s keep the cycle from moving on while the sound is tested.
        Ref<GroupCycler> leader = NewGroup(5.0f, 5.0f);
        StartAll();
        const bool seen[] = {c.leader, c.first, c.second, c.third};
        std::vector<Ref<GroupCycler>> parts{leader, m_Members[0], m_Members[1], m_Members[2]};
        for (size_t i = 0; i < parts.size(); ++i)
            if (seen[i])
                parts[i]->OnBecameVisible();
        // Every part is asked, and each decides for itself from what is visible: a visible leader
        // silences the members, and a visible first member silences those after it. With neither
        // in view nobody holds back, so two visible members give two plays.
        for (const Ref<GroupCycler>& part : parts)
            part->PlayGroupSound(clip);
        EXPECT_EQ(VolumesOf(clip), std::vector<float>(c.plays, 0.5f));
        EXPECT_EQ(Logged(3), c.logged);
    });
}

TEST_F(GroupCyclerTest, EffectsSpawnAtEveryPartOfAPartWithChildren)
{
    Ref<GroupCycler> leader = NewGroup(5.0f, 5.0f);
    leader->spawnPrefabA = NewPrefab("Flame");
    leader->spawnPrefabB = NewPrefab("Smoke");
    leader->SpawnAtAllParts();
    const std::vector<Vector3> parts = {Vector3(100.0f, 0.0f, 0.0f), Vector3(110.0f, 0.0f, 0.0f), Vector3(120.0f, 0.0f, 0.0f),
                                        Vector3(130.0f, 0.0f, 0.0f)};
    // ClonePositions sorts by x, so the result can be compared in the order leader, then members,
    // whatever the order of spawning. The leader's own position is included.
    EXPECT_EQ(ClonePositions("Flame"), parts);
    EXPECT_EQ(ClonePositions("Smoke"), parts);
    // A member has no children: nothing.
    m_Members[0]->spawnPrefabA = NewPrefab("Spark");
    m_Members[0]->SpawnAtAllParts();
    // Without children nothing is spawned, not even at the part itself.
    EXPECT_EQ(Clones("Spark"), 0);
    // Only the prefabs set are spawned.
    leader->spawnPrefabB = nullptr;
    leader->SpawnAtAllParts();
    // The second call adds four flames to the first four, while the smoke stays at four because
    // its prefab was cleared.
    EXPECT_EQ(Clones("Flame"), 8);
    EXPECT_EQ(Clones("Smoke"), 4);
}
} // namespace GameTests
