// The managed AnimationState a legacy animation event names as its sender, over the running
// bridge: made on the state's first event, the same object for every later event of that state
// (each event a fresh managed AnimationEvent), and dead once the native state goes away.
#include <gtest/gtest.h>

#include "EngineTestWorld.h"
#include "animation/clips/AnimationEvent.h"
#include "animation/legacy/AnimationState.h"
#include "animation/legacy/LegacyAnimationScriptCalls.h"
#include "api/animation/Animator.h"
#include "api/components/MonoBehaviour.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/services/ScriptComponents.h"

namespace LegacyStateScripts
{
// Keeps the first and the last event it was handed.
class EventListener : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EventListener, TolvaEngine::MonoBehaviour)
public:
    EventListener() {}
    CIL_METHOD(public, void, OnEvent, (cilnat::Ref<TolvaEngine::AnimationEvent> value))
    {
        if (m_First == nullptr)
            m_First = value;
        m_Last = value;
    }
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AnimationEvent>, m_First);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AnimationEvent>, m_Last);
};
} // namespace LegacyStateScripts

namespace EngineTests
{
namespace
{
const TestScripts kScripts([](cilnat::ImageBuilder& image) { image.Class<LegacyStateScripts::EventListener>("", "LegacyStateEventListener"); });

TEST_F(EngineTest, AnEventsStateSenderIsTheStatesOneWrapperUntilTheStateGoesAway)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("listener");
    ScriptingObjectPtr added = AddComponentFromScript(*static_cast<::GameObject*>(go->cachedPtr),
                                                      reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<LegacyStateScripts::EventListener>().Object()));
    ASSERT_NE(added, nullptr);
    auto* listener = reinterpret_cast<LegacyStateScripts::EventListener*>(added);
    auto& component = *static_cast<Tolva::Component*>(static_cast<::Object*>(listener->cachedPtr));

    ::AnimationState* state = TOLVA_NEW(::AnimationState, kMemNewDelete)();
    ::AnimationEvent event;
    event.functionName = "OnEvent";
    event.floatParameter = 1.5f;
    event.m_StateSender = state;
    core::string className;
    ILegacyAnimationScriptCalls& calls = GetLegacyAnimationScriptCalls();
    ASSERT_EQ(calls.CallEventMethod(component, event, className), AnimationEventCallResult::kCalled);
    ASSERT_EQ(calls.CallEventMethod(component, event, className), AnimationEventCallResult::kCalled);

    ASSERT_NE(listener->m_First, nullptr);
    ASSERT_NE(listener->m_Last, nullptr);
    EXPECT_NE(listener->m_First, listener->m_Last) << "a fresh event object for each call";
    EXPECT_EQ(listener->m_Last->m_Source, 1) << "sent by a legacy state";
    cilnat::Ref<TolvaEngine::AnimationState> sender = listener->m_Last->m_StateSender;
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(listener->m_First->m_StateSender, sender) << "one managed state for the native state";
    EXPECT_EQ(sender->m_Ptr, static_cast<void*>(state));

    // An event without a sending state names none.
    event.m_StateSender = nullptr;
    ASSERT_EQ(calls.CallEventMethod(component, event, className), AnimationEventCallResult::kCalled);
    EXPECT_EQ(listener->m_Last->m_StateSender, nullptr);
    EXPECT_EQ(listener->m_Last->m_Source, 0);

    // The state going away leaves its wrapper without a native state.
    TOLVA_DELETE(state, kMemNewDelete);
    EXPECT_EQ(sender->m_Ptr, nullptr);
}
} // namespace
} // namespace EngineTests
