// The hint trigger in this process, on the flow manager's world: every contact asks the level's
// timed hint for its prompt, which only the first request plays.
#include "flow/FlowTestWorld.h"

#include "api/objects/Object.h"
#include "game/level/LevelComponents.h"
#include "game/level/TimedHint.h"

namespace GameTests
{
namespace
{
class HintTriggerTest : public FlowTest
{
};
} // namespace

TEST_F(HintTriggerTest, AnyColliderAsksForThePromptWhichPlaysOnce)
{
    ActiveSceneName() = "NewGame";
    Ref<Game::TimedHint> hint = NewGameObject("Hint")->AddComponent<Game::TimedHint>();
    Ref<TolvaEngine::Animator> prompt = GiveAnimator(NewGameObject("HintPrompt"));
    hint->hintAnimator = prompt;
    Ref<Game::HintTrigger> trigger = NewGameObject("Trigger")->AddComponent<Game::HintTrigger>();
    trigger->hint = hint;
    PlayedStates().clear();
    const int32_t promptState = TolvaEngine::Animator::StringToHash(Str("HintPrompt"));
    const char* tags[] = {"Untagged", "Player", "MainCamera", "Player"};
    for (size_t i = 0; i < std::size(tags); ++i)
    {
        Ref<TolvaEngine::BoxCollider2D> other = NewBox("Visitor", 0, Vector3(0, 0, 0), Vector2(1, 1));
        other->get_gameObject()->set_tag(Str(tags[i]));
        trigger->OnTriggerEnter2D(other);
        EXPECT_TRUE(hint->triggered) << tags[i];
        // The first contact shortens the wait to 5 s; the hint's own later count-down (7 here)
        // is left alone by the contacts after it.
        EXPECT_EQ(hint->hintTimer, i == 0 ? 5.0f : 7.0f) << tags[i];
        ASSERT_EQ(PlayedStates().size(), 1u) << "only the first contact plays the prompt: " << i;
        EXPECT_EQ(PlayedStates()[0].animator, prompt.Get());
        EXPECT_EQ(PlayedStates()[0].stateHash, promptState);
        hint->hintTimer = 7.0f;
    }

    // Without its hint each contact fails at the call.
    Ref<Game::HintTrigger> bare = NewGameObject("Bare")->AddComponent<Game::HintTrigger>();
    for (int contact = 0; contact < 2; ++contact)
        EXPECT_EQ(EngineTests::Catch([&] { bare->OnTriggerEnter2D(NewBox("Visitor", 0, Vector3(0, 0, 0), Vector2(1, 1))); }).className,
                  "System.NullReferenceException");
}
} // namespace GameTests
