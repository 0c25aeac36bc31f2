// The game test world's animators: found by the scripts' component queries however they were
// made, and answering the scripts' parameter, speed and state calls from what they were told.
#include "GameTestWorld.h"

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
// Drives animators through the script API, then compares the answers with what the test world
// noted for each one. One test reaches an animator by two ways of making it and looks it up as a
// component; the other sets values on one animator and keeps a second untouched, to show that
// nothing is shared between them. The fixture adds nothing to its base.
class AnimatorRecordTest : public GameTest
{
};
} // namespace

TEST_F(AnimatorRecordTest, ScriptsFindTheAnimatorHoweverItWasMade)
{
    const struct
    {
        const char* name;
        bool native;
    } cases[] = {{"added by a script", false}, {"made with its object", true}};
    TraceEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::GameObject> go;
        Ref<TolvaEngine::Animator> made;
        // The native route leaves made null, so the identity check further down runs only for the
        // animator a script added.
        if (c.native)
        {
            ::GameObject* native = CreateGameObjectWithComponents(c.name, true, {"Transform", "Animator"});
            m_Made.push_back(native->GetInstanceID());
            go = Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
        }
        else
        {
            made = NewAnimated(c.name);
            // Inside the lambda a failed assertion returns from this case's call, not from the
            // test body.
            ASSERT_NE(made, nullptr);
            go = made->get_gameObject();
        }
        Ref<TolvaEngine::Animator> found = go->GetComponent<TolvaEngine::Animator>();
        ASSERT_NE(found, nullptr);
        if (made != nullptr)
        {
            EXPECT_EQ(found.Object(), made.Object());
        }
        found->Play(TolvaEngine::Animator::StringToHash(Str("Run")));
        ASSERT_EQ(PlayedStates().size(), 1u);
        EXPECT_EQ(PlayedStates()[0].animator, found.Object());
        // Emptied so that the next case again finds exactly one entry; a leftover would make its
        // count two.
        PlayedStates().clear();
    });
}

TEST_F(AnimatorRecordTest, ParametersSpeedAndStateAreWhatTheScriptsSet)
{
    Ref<TolvaEngine::Animator> animator = NewAnimated("Hero");
    Ref<TolvaEngine::Animator> other = NewAnimated("Other");
    EXPECT_EQ(animator->GetFloat(Str("Speed")), 0.0f);
    animator->SetFloat(Str("Speed"), 2.5f);
    animator->SetBool(Str("Grounded"), true);
    animator->SetInteger(Str("Lives"), 3);
    animator->SetTrigger(Str("Jump"));
    animator->SetTrigger(Str("Hit"));
    // Only Jump is taken back, so the trigger list checked below must hold Hit alone.
    animator->ResetTrigger(Str("Jump"));
    animator->set_speed(0.5f);
    animator->StopPlayback();
    // 2.5 and 0.5 have exact float values, so plain equality is enough here and for the speed.
    EXPECT_EQ(animator->GetFloat(Str("Speed")), 2.5f);
    const AnimatorRecord& record = AnimatorRecordOf(animator.Object());
    // The containers are compared whole: a stray extra parameter fails the test just as a missing
    // one does.
    EXPECT_EQ(record.bools, (std::map<std::string, bool>{{"Grounded", true}}));
    EXPECT_EQ(record.integers, (std::map<std::string, int32_t>{{"Lives", 3}}));
    EXPECT_EQ(record.triggers, std::vector<std::string>{"Hit"});
    EXPECT_EQ(record.speed, 0.5f);
    EXPECT_TRUE(record.stopped);
    // The other animator was told nothing.
    EXPECT_EQ(other->GetFloat(Str("Speed")), 0.0f);
    EXPECT_TRUE(AnimatorRecordOf(other.Object()).bools.empty());
    EXPECT_FALSE(AnimatorRecordOf(other.Object()).stopped);

    // The current state is the last one played, by its name or its full path hash.
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).IsName(Str("Idle")));
    animator->Play(TolvaEngine::Animator::StringToHash(Str("Idle")));
    // Played second, so a record that kept the first state instead of the last would still answer
    // to Idle and fail.
    animator->Play(TolvaEngine::Animator::StringToHash(Str("Attack")));
    const TolvaEngine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(state.IsName(Str("Attack")));
    EXPECT_FALSE(state.IsName(Str("Idle")));
    // The state was played by the hash of its bare name, and that same number must come back as
    // its full path hash.
    EXPECT_EQ(state.get_fullPathId(), TolvaEngine::Animator::StringToHash(Str("Attack")));
    EXPECT_FALSE(other->GetCurrentAnimatorStateInfo(0).IsName(Str("Attack")));
}
} // namespace GameTests
