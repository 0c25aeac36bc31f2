// The generic callback delegates of one and two arguments: their closed classes and their
// invocation over value and reference arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiTestSupport.h"
#include "api/events/EventCallback.h"
#include "api/math/Vector2.h"
#include "cilnat/RuntimeApi.h"

namespace
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Events::EventCallback1;
using TolvaEngine::Events::EventCallback2;

TEST(ApiGenericEventCallback, ClosedClassesAreNamedFromTheirDefinition)
{
    struct Case
    {
        cilnat::ClassInfo* klass;
        const char* name;
    };
    const Case cases[] = {
        {EventCallback1<int32_t>::CilClosedClass(), "TolvaEngine.Events.EventCallback`1[System.Int32]"},
        {EventCallback1<Vector2>::CilClosedClass(), "TolvaEngine.Events.EventCallback`1[TolvaEngine.Vector2]"},
        {EventCallback2<Ref<System::String>, float>::CilClosedClass(),
         "TolvaEngine.Events.EventCallback`2[System.String,System.Single]"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr) << c.name;
        EXPECT_EQ(cilnat::TypeName(&c.klass->byvalType), c.name);
        EXPECT_TRUE(cilnat::ClassHasParent(c.klass, System::MulticastDelegate::StaticClass())) << c.name;
    }
    // One closed class per argument list, whoever asks for it.
    EXPECT_EQ(EventCallback1<int32_t>::CilClosedClass(), EventCallback1<int32_t>::CilClosedClass());
    EXPECT_NE(EventCallback1<int32_t>::CilClosedClass(), EventCallback1<float>::CilClosedClass());
}

TEST(ApiGenericEventCallback, CombinedCallbacksRunInOrderWithTheSameArguments)
{
    static std::vector<std::string> calls;
    calls.clear();
    using Moved = EventCallback2<Vector2, int32_t>;
    Ref<Moved> first = Moved::New([](Vector2 v, int32_t n) {
        calls.push_back("first " + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + " " + std::to_string(n));
    });
    Ref<Moved> second = Moved::New([](Vector2 v, int32_t n) {
        calls.push_back("second " + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + " " + std::to_string(n));
    });
    Ref<System::Delegate> both = System::Delegate::Combine(first, second);
    ASSERT_EQ(both->GetClass(), Moved::CilClosedClass());
    static_cast<Moved*>(both.Get())->Invoke(Vector2(3, 4), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 3,4 7", "second 3,4 7"}));

    // The untyped entry takes the value argument by address, as the uniform invoker does.
    calls.clear();
    Ref<EventCallback1<int32_t>> one = EventCallback1<int32_t>::New([](int32_t n) { calls.push_back(std::to_string(n)); });
    int32_t value = 42;
    void* args[] = {&value};
    EXPECT_EQ(one->DynamicInvoke(args).Get(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"42"}));

    // Callbacks of different argument lists do not combine.
    System::Exception* raised = ApiTests::CatchManaged([&] { System::Delegate::Combine(first, one); });
    EXPECT_EQ(ApiTests::ClassNameOf(raised), "System.ArgumentException");
}
} // namespace
