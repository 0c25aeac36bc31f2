// The calls a persistent event invokes: argument checks of object-array invocations, the
// liveness check, cached arguments, Find, and callback fields shared between threads.
#include <functional>
#include <thread>

#include "EventTestSupport.h"
#include "api/internal/ReflectionExtensions.h"
#include "cilnat/RuntimeApi.h"

namespace ApiTests
{
namespace
{
using IntCall = RuntimeCall1<int32_t>;
using ReferenceCall = RuntimeCall1<Ref<System::Object>>;

Ref<IntCall> NewIntCall(Ref<Listener> target)
{
    return cilnat::NewObjectOfClass<IntCall>(IntCall::CilClosedClass(), Ref<System::Object>(target), MethodOf<Listener>("TakeInt"));
}

TEST_F(EventTest, IntCallChecksCountThenTypeThenUnboxes)
{
    Ref<IntCall> call = NewIntCall(Listener::NewAlive("L"));
    struct Case
    {
        const char* what;
        ObjectArray args;
        const char* exception;
        const char* message;
    };
    const Case cases[] = {
        {"two elements", Objects({Ref<System::Object>(1), Ref<System::Object>(2)}), "System.ArgumentException",
         "The number of arguments given does not match the call."},
        {"no element", Objects({}), "System.ArgumentException", "The number of arguments given does not match the call."},
        {"a boxed float", Objects({Ref<System::Object>(1.5f)}), "System.ArgumentException",
         "An argument of type System.Single was given where System.Int32 is expected."},
        {"a string", Objects({Ref<System::Object>(System::String::New("1"))}), "System.ArgumentException",
         "An argument of type System.String was given where System.Int32 is expected."},
        {"a null element", Objects({nullptr}), "System.NullReferenceException", nullptr},
    };
    for (const Case& c : cases)
    {
        System::Exception* e = CatchManaged([&] { call->Invoke(c.args); });
        EXPECT_EQ(ClassNameOf(e), c.exception) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_EQ(MessageOf(e), c.message) << c.what;
        }
    }
    EXPECT_TRUE(EventLog().empty()) << "no check lets the callback run";

    call->Invoke(Objects({Ref<System::Object>(7)}));
    call->Invoke(8);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeInt 7", "L.TakeInt 8"}));
}

TEST_F(EventTest, ReferenceCallPassesNullAndRefusesOtherClasses)
{
    Ref<Listener> target = Listener::NewAlive("L");
    Ref<ReferenceCall> call = cilnat::NewObjectOfClass<ReferenceCall>(ReferenceCall::CilClosedClassOf(cilnat::ClassOf<System::String>()),
                                                                      Ref<System::Object>(target), MethodOf<Listener>("TakeString"));
    EXPECT_EQ(call->ArgumentClass(), cilnat::ClassOf<System::String>());
    call->Invoke(Objects({nullptr}));
    call->Invoke(Objects({Ref<System::Object>(System::String::New("hi"))}));
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeString <null>", "L.TakeString hi"}));
    System::Exception* e = CatchManaged([&] { call->Invoke(Objects({Ref<System::Object>(target)})); });
    EXPECT_EQ(MessageOf(e), "An argument of type ApiTests.Events.Listener was given where System.String is expected.");
}

TEST_F(EventTest, DestroyedTargetsAreSkippedPlainAndStaticTargetsAlwaysRun)
{
    Ref<Listener> doomed = Listener::NewAlive("Doomed");
    Ref<RuntimeCall> plainCall = cilnat::NewObject<RuntimeCall>(Ref<System::Object>(cilnat::NewObject<PlainTarget>()),
                                                                MethodOf<PlainTarget>("Ping"));
    Ref<RuntimeCall> staticCall = cilnat::NewObject<RuntimeCall>(EventCallback::FromMethod(nullptr, MethodOf<Listener>("StaticPing")->m_Impl));
    Ref<RuntimeCall> doomedCall = cilnat::NewObject<RuntimeCall>(Ref<System::Object>(doomed), MethodOf<Listener>("Ping"));
    Ref<IntCall> doomedIntCall = NewIntCall(doomed);
    doomed->Destroy();

    doomedCall->Invoke();
    doomedCall->Invoke(Objects({Ref<System::Object>(1), Ref<System::Object>(2)}));   // the argument array is ignored
    doomedIntCall->Invoke(3);
    doomedIntCall->Invoke(Objects({Ref<System::Object>(3)}));
    EXPECT_TRUE(EventLog().empty());
    plainCall->Invoke();
    staticCall->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"Plain.Ping", "StaticPing"}));
}

TEST_F(EventTest, DelegatesAreMadeFromReflectedMethodsAndGiveTheirMethodBack)
{
    using TolvaEngineInternal::ReflectionExtensions;
    using TolvaEngineInternal::ScriptingDelegates;
    Ref<Listener> target = Listener::NewAlive("L");
    Ref<System::Reflection::MethodInfo> ping = MethodOf<Listener>("Ping");
    Ref<System::Reflection::MethodInfo> staticPing = MethodOf<Listener>("StaticPing");
    cilnat::ClassInfo* callbackClass = cilnat::ClassOf<EventCallback>();

    Ref<EventCallback> bound = ReflectionExtensions::CreateDelegate<EventCallback>(ping, callbackClass, target);
    EXPECT_EQ(bound->GetClass(), callbackClass);
    EXPECT_EQ(bound->Target().Object(), target.Object());
    EXPECT_EQ(ReflectionExtensions::GetMethodInfo(bound)->m_Impl, ping->m_Impl);
    Ref<EventCallback> unbound = ScriptingDelegates::CreateDelegate<EventCallback>(callbackClass, staticPing);
    EXPECT_EQ(unbound->Target().Object(), nullptr);
    bound->Invoke();
    unbound->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.Ping", "StaticPing"}));
    // A delegate made from a C++ callable has no reflected method.
    EXPECT_EQ(ReflectionExtensions::GetMethodInfo(EventCallback::New([] {})).Get(), nullptr);

    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* exception;
    };
    const Case cases[] = {
        {"no method", [&] { ReflectionExtensions::CreateDelegate<EventCallback>(nullptr, callbackClass, target); }, "System.ArgumentNullException"},
        {"an instance method without a target", [&] { ScriptingDelegates::CreateDelegate<EventCallback>(callbackClass, ping); },
         "System.ArgumentException"},
        {"a method of other arguments", [&] { ReflectionExtensions::CreateDelegate<EventCallback>(MethodOf<Listener>("TakeInt"), callbackClass, target); },
         "System.ArgumentException"},
        {"the method of no delegate", [&] { ReflectionExtensions::GetMethodInfo(nullptr); }, "System.NullReferenceException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassNameOf(CatchManaged(c.make)), c.exception) << c.what;
}

TEST_F(EventTest, CachedCallPassesItsSavedArgumentWhateverItIsGiven)
{
    using Cached = CachedRuntimeCall<float>;
    Ref<Cached> call = cilnat::NewObjectOfClass<Cached>(Cached::CilClosedClass(), Ref<TolvaEngine::Object>(Listener::NewAlive("L")),
                                                        MethodOf<Listener>("TakeFloat"), 2.5f);
    call->Invoke(9.0f);
    call->Invoke(Objects({Ref<System::Object>(System::String::New("ignored")), nullptr}));
    static_cast<RuntimeCall1<float>*>(call.Get())->Invoke(-1.0f);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeFloat 2.5", "L.TakeFloat 2.5", "L.TakeFloat 2.5"}));
}

TEST_F(EventTest, FindNeedsTheSameTargetAndAnEqualMethod)
{
    Ref<Listener> a = Listener::NewAlive("A");
    Ref<Listener> b = Listener::NewAlive("B");
    Ref<RuntimeCall> call = cilnat::NewObject<RuntimeCall>(Ref<System::Object>(a), MethodOf<Listener>("Ping"));
    EXPECT_TRUE(call->Find(a, MethodOf<Listener>("Ping"))) << "a new method object of the same method";
    EXPECT_FALSE(call->Find(b, MethodOf<Listener>("Ping")));
    EXPECT_FALSE(call->Find(a, MethodOf<Listener>("Pong")));
    Ref<IntCall> intCall = NewIntCall(a);
    EXPECT_TRUE(intCall->Find(a, MethodOf<Listener>("TakeInt")));
    EXPECT_FALSE(intCall->Find(b, MethodOf<Listener>("TakeInt")));
}

TEST_F(EventTest, NullTargetOrMethodAndForeignCallbacksAreRefused)
{
    System::Exception* e = CatchManaged([] { cilnat::NewObject<RuntimeCall>(Ref<System::Object>(), MethodOf<Listener>("Ping")); });
    ASSERT_EQ(ClassNameOf(e), "System.ArgumentNullException");
    EXPECT_EQ(Utf8(static_cast<System::ArgumentException*>(e)->_paramName), "target");
    e = CatchManaged([] { cilnat::NewObject<RuntimeCall>(Ref<System::Object>(Listener::NewAlive("L")), nullptr); });
    ASSERT_EQ(ClassNameOf(e), "System.ArgumentNullException");
    EXPECT_EQ(Utf8(static_cast<System::ArgumentException*>(e)->_paramName), "function");
    // A one-argument method cannot be bound to a callback without arguments.
    e = CatchManaged([] { cilnat::NewObject<RuntimeCall>(Ref<System::Object>(Listener::NewAlive("L")), MethodOf<Listener>("TakeInt")); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
    // A callback of another delegate class is no EventCallback.
    Ref<RuntimeCall> call = cilnat::NewObject<RuntimeCall>(Ref<System::Object>(Listener::NewAlive("L")), MethodOf<Listener>("Ping"));
    Ref<System::Action<>> action = System::Action<>::New([] {});
    e = CatchManaged([&] { call->add_Callback(Ref<EventCallback>::FromObject(action.Object())); });
    EXPECT_EQ(ClassNameOf(e), "System.InvalidCastException");
}

TEST_F(EventTest, AddsAndRemovesRacingOnTwoThreadsLoseNothing)
{
    Ref<RuntimeCall> call = cilnat::NewObject<RuntimeCall>(EventCallback::New([] { EventLog().push_back("first"); }));
    constexpr int kEach = 200;
    auto adder = [&] {
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        for (int i = 0; i < kEach; ++i)
            call->add_Callback(EventCallback::New([] {}));
        RuntimeApiThreadDetach(self);
    };
    std::thread one(adder);
    std::thread two(adder);
    one.join();
    two.join();
    Ref<System::Array> list = call->CurrentCallback()->GetInvocationList();
    EXPECT_EQ(list->Length(), 1 + 2 * kEach);

    // Remove every added delegate, half from each thread.
    std::vector<Ref<EventCallback>> added;
    for (int32_t i = 1; i < list->Length(); ++i)
        added.push_back(Ref<EventCallback>::FromObject(list->At<System::Object*>(i)));
    auto remover = [&](size_t start) {
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        for (size_t i = start; i < added.size(); i += 2)
            call->remove_Callback(added[i]);
        RuntimeApiThreadDetach(self);
    };
    std::thread three(remover, 0);
    std::thread four(remover, 1);
    three.join();
    four.join();
    EXPECT_EQ(call->CurrentCallback()->InvocationCount(), 1);
    call->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"first"}));
}
} // namespace
} // namespace ApiTests
