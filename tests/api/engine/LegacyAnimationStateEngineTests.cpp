// The managed AnimationState a legacy animation event names as its sender, over the running
// bridge: made on the state's first event, the same object for every later event of that state
// (each event a fresh managed AnimationEvent), and dead once the native state goes away; and
// the one argument an event method is handed by its parameter's class.
#include <gtest/gtest.h>

#include "EngineTestWorld.h"
#include "animation/clips/AnimationEvent.h"
#include "animation/legacy/AnimationState.h"
#include "animation/legacy/LegacyAnimationScriptCalls.h"
#include "api/animation/Animator.h"
#include "api/components/MonoBehaviour.h"
#include "api/input/KeyCode.h"
#include "api/transforms/Transform.h"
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

// One event method per kind of parameter; each records what it was handed.
class EventArguments : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EventArguments, TolvaEngine::MonoBehaviour)
public:
    EventArguments() {}
    CIL_METHOD(public, void, OnNothing, ()) { ++m_Calls; }
    CIL_METHOD(public, void, OnFloat, (float value))
    {
        ++m_Calls;
        m_Float = value;
    }
    CIL_METHOD(public, void, OnInt, (int32_t value))
    {
        ++m_Calls;
        m_Int = value;
    }
    CIL_METHOD(public, void, OnText, (cilnat::Ref<System::String> value))
    {
        ++m_Calls;
        m_Text = value;
    }
    CIL_METHOD(public, void, OnKey, (TolvaEngine::KeyCode value))
    {
        ++m_Calls;
        m_Int = int32_t(value);
    }
    CIL_METHOD(public, void, OnObject, (cilnat::Ref<TolvaEngine::Object> value))
    {
        ++m_Calls;
        m_Object = value;
    }
    CIL_METHOD(public, void, OnTransform, (cilnat::Ref<TolvaEngine::Transform> value))
    {
        ++m_Calls;
        m_Object = value;
    }
    CIL_METHOD(public, void, OnTwo, (float a, float b))
    {
        ++m_Calls;
        m_Float = a + b;
    }
    CIL_FIELD(public, int32_t, m_Calls);
    CIL_FIELD(public, float, m_Float);
    CIL_FIELD(public, int32_t, m_Int);
    CIL_FIELD(public, cilnat::Ref<System::String>, m_Text);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Object>, m_Object);
};
} // namespace LegacyStateScripts

namespace EngineTests
{
namespace
{
const TestScripts kScripts([](cilnat::ImageBuilder& image) {
    image.Class<LegacyStateScripts::EventListener>("", "LegacyStateEventListener");
    image.Class<LegacyStateScripts::EventArguments>("", "LegacyStateEventArguments");
});

TEST_F(EngineTest, AnEventsStateSenderIsTheStatesOneWrapperUntilTheStateGoesAway)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("listener");
    ScriptingObjectPtr added = AddComponentWithType(*static_cast<::GameObject*>(go->cachedPtr),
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
// The one argument an event method takes comes from the event by the parameter's class; a
// method with two parameters, or an Object parameter the referenced object does not fit
// (and that is no enum), is refused and not called.
TEST_F(EngineTest, AnEventMethodGetsTheArgumentItsParameterAsksFor)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("receiver");
    auto& native = *static_cast<::GameObject*>(go->cachedPtr);
    ScriptingObjectPtr added =
        AddComponentWithType(native, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<LegacyStateScripts::EventArguments>().Object()));
    ASSERT_NE(added, nullptr);
    auto* receiver = reinterpret_cast<LegacyStateScripts::EventArguments*>(added);
    auto& component = *static_cast<Tolva::Component*>(static_cast<::Object*>(receiver->cachedPtr));

    struct Row
    {
        const char* function;
        int32_t objectID; // objectReferenceParameter
        AnimationEventCallResult result;
        float expectedFloat;
        int32_t expectedInt;
        bool expectsObject; // the GameObject's managed object arrives
    };
    const int32_t goID = native.GetInstanceID();
    const Row rows[] = {
        {"OnNothing", 0, AnimationEventCallResult::kCalled, 0.0f, 0, false},
        {"OnFloat", 0, AnimationEventCallResult::kCalled, 2.5f, 0, false},
        {"OnInt", 0, AnimationEventCallResult::kCalled, 0.0f, 7, false},
        {"OnKey", 0, AnimationEventCallResult::kCalled, 0.0f, 7, false},
        {"OnObject", 0, AnimationEventCallResult::kCalled, 0.0f, 0, false},
        {"OnObject", goID, AnimationEventCallResult::kCalled, 0.0f, 0, true},
        {"OnTransform", goID, AnimationEventCallResult::kUnsupportedSignature, 0.0f, 0, false},
        {"OnTwo", 0, AnimationEventCallResult::kUnsupportedSignature, 0.0f, 0, false},
        {"OnMissing", 0, AnimationEventCallResult::kSkipped, 0.0f, 0, false},
    };
    ILegacyAnimationScriptCalls& calls = GetLegacyAnimationScriptCalls();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.function << " " << row.objectID);
        receiver->m_Calls = 0;
        receiver->m_Float = 0.0f;
        receiver->m_Int = 0;
        receiver->m_Object = nullptr;
        ::AnimationEvent event;
        event.functionName = row.function;
        event.floatParameter = 2.5f;
        event.intParameter = 7;
        event.data = "words";
        event.objectReferenceParameter.SetInstanceID(row.objectID);
        core::string className;
        EXPECT_EQ(calls.CallEventMethod(component, event, className), row.result);
        const bool called = row.result == AnimationEventCallResult::kCalled;
        EXPECT_EQ(receiver->m_Calls, called ? 1 : 0);
        EXPECT_EQ(className.empty(), row.result != AnimationEventCallResult::kUnsupportedSignature) << "the refusal names the class";
        if (!called)
            continue;
        EXPECT_EQ(receiver->m_Float, row.expectedFloat);
        EXPECT_EQ(receiver->m_Int, row.expectedInt);
        if (row.expectsObject)
        {
            EXPECT_EQ(static_cast<void*>(receiver->m_Object.Get()), static_cast<void*>(go.Get()));
        }
        else
        {
            EXPECT_TRUE(receiver->m_Object == nullptr);
        }
    }

    // A string parameter takes the event's data.
    ::AnimationEvent text;
    text.functionName = "OnText";
    text.data = "words";
    core::string className;
    ASSERT_EQ(calls.CallEventMethod(component, text, className), AnimationEventCallResult::kCalled);
    ASSERT_NE(receiver->m_Text, nullptr);
    EXPECT_EQ(receiver->m_Text->ToUtf8(), "words");
}
} // namespace
} // namespace EngineTests
