// The managed programming model: the engine-object null rule, delegates and events,
// iterator coroutines, statics, and a script class reached through the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ModelTestClasses.h"
#include "TestClasses.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Number.h"
#include "cilnat/System/Reflection.h"

using cilnat::Ref;

namespace
{
// The handle's state is carried entirely by m_CachedPtr: non-null stands for a live engine object,
// null for a destroyed one. The managed object itself exists in both cases, which is what lets the
// tests tell "destroyed" from "no reference".
Ref<TolvaEngine::Object> NewHandle(bool alive)
{
    // Static, so its address stays valid after the function returns. Every live handle gets this
    // same address, so the table's unequal "two live handles" also shows that equality does not go
    // by m_CachedPtr alone.
    static int native;
    Ref<TolvaEngine::Object> o = cilnat::NewObject<TolvaEngine::Object>();
    o->m_CachedPtr = alive ? &native : nullptr;
    return o;
}
} // namespace

TEST(EngineObjectNullRule, ComparisonTable)
{
    Ref<TolvaEngine::Object> live = NewHandle(true);
    Ref<TolvaEngine::Object> live2 = NewHandle(true);
    Ref<TolvaEngine::Object> dead = NewHandle(false);
    Ref<TolvaEngine::Object> dead2 = NewHandle(false);
    Ref<TolvaEngine::Object> none;
    struct Case
    {
        const char* name;
        Ref<TolvaEngine::Object> a, b;
        bool equal;
    };
    // Equality under this rule is not transitive: dead equals null and null equals dead2, yet dead
    // does not equal dead2. Mixed pairs with null appear in both orders, so an operator that
    // looked at just its left operand would fail.
    const Case cases[] = {
        {"null == null", none, none, true},
        {"live == null", live, none, false},
        {"null == live", none, live, false},
        {"destroyed == null", dead, none, true},
        {"null == destroyed", none, dead, true},
        {"destroyed == itself", dead, dead, true},
        {"two destroyed handles", dead, dead2, false},
        {"destroyed == live", dead, live, false},
        {"live == itself", live, live, true},
        {"two live handles", live, live2, false},
    };
    for (const Case& c : cases)
    {
        // Both operators are checked against the same expected value, so they cannot drift apart.
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
    }
    // A destroyed handle is null for the engine but not a null reference.
    EXPECT_TRUE(dead == nullptr);
    // The bool conversion follows the engine rule, while Get() on the next line gives the raw
    // reference. Code that must know whether a managed object is there has to use Get().
    EXPECT_FALSE(bool(dead));
    EXPECT_NE(dead.Get(), nullptr);
    EXPECT_TRUE(bool(live));
    // Its hash does not change when it is destroyed.
    int32_t hash = live2->GetHashCode();
    // Clearing the pointer is the whole of "destroying" here; live2 still refers to the same
    // object. A stable hash means that an entry keyed by the handle can still be found afterwards.
    live2->m_CachedPtr = nullptr;
    EXPECT_EQ(live2->GetHashCode(), hash);
    EXPECT_TRUE(live2 == nullptr);
}

TEST(EngineObjectNullRule, CastsAndUnboxing)
{
    Ref<System::Object> behaviour(cilnat::NewObject<TolvaEngine::MonoBehaviour>().Get());
    // Get() is compared, not the Ref itself, because the Ref's own comparison would also look at
    // m_CachedPtr and could report null after a successful cast.
    EXPECT_NE(cilnat::Cast<TolvaEngine::Object>(behaviour).Get(), nullptr);
    // Casting a null reference gives null and raises nothing. On a wrong type the two casts
    // differ: As gives null, Cast raises.
    EXPECT_EQ(cilnat::Cast<TolvaEngine::Object>(Ref<System::Object>()).Get(), nullptr);
    EXPECT_EQ(cilnat::As<TolvaEngine::AnimationCurve>(behaviour).Get(), nullptr);
    std::string cls;
    // Raised returns the exception's message and writes its class name to cls. Each call
    // overwrites cls, so it must be checked before the next one.
    EXPECT_EQ(TestNs::Raised([&] { cilnat::Cast<TolvaEngine::AnimationCurve>(behaviour); }, &cls),
              "Unable to cast object of type 'TolvaEngine.MonoBehaviour' to type 'TolvaEngine.AnimationCurve'.");
    EXPECT_EQ(cls, "System.InvalidCastException");
    Ref<System::Object> boxed = cilnat::Box<int32_t>(7);
    EXPECT_EQ(cilnat::Unbox<int32_t>(boxed), 7);
    // Unboxing needs the exact boxed type; an Int32 is not converted to a Single.
    EXPECT_EQ(TestNs::Raised([&] { cilnat::Unbox<float>(boxed); }, &cls),
              "Unable to cast object of type 'System.Int32' to type 'System.Single'.");
    // Unlike Cast, Unbox has no null result to give back, so a null reference raises.
    EXPECT_EQ(TestNs::Raised([&] { cilnat::Unbox<int32_t>(Ref<System::Object>()); }, &cls),
              "Object reference not set to an instance of an object.");
    EXPECT_EQ(cls, "System.NullReferenceException");
}

// ---- Delegates and events ---------------------------------------------------------------
namespace
{
// Points at a vector local to the running test. It must be set before a handler that uses Record
// runs and cleared before that vector goes away, since Record does not check it.
std::vector<int>* gCalls = nullptr;
void Record(int32_t v)
{
    gCalls->push_back(v);
}
} // namespace

TEST(Delegates, CombineRunsInOrderAndRemoveTakesTheLastOccurrence)
{
    std::vector<int> calls;
    gCalls = &calls;
    using A = System::Action<int32_t>;
    // Each handler records the argument times its own factor, so the recorded numbers show which
    // handlers ran and in what order: Invoke(1) on one, two, three, two gives 1, 2, 3, 2.
    Ref<A> one = A::New([](int32_t v) { Record(v * 1); });
    Ref<A> two = A::New([](int32_t v) { Record(v * 2); });
    Ref<A> three = A::New([](int32_t v) { Record(v * 3); });
    // Combine works on the untyped Delegate base, so the result is cast back to A unchecked. That
    // holds because both inputs are of type A.
    auto combine = [](Ref<A> a, Ref<A> b) {
        return Ref<A>(static_cast<A*>(System::Delegate::Combine(Ref<System::Delegate>(a.Get()), Ref<System::Delegate>(b.Get())).Get()));
    };
    auto remove = [](Ref<A> a, Ref<A> b) {
        return Ref<A>(static_cast<A*>(System::Delegate::Remove(Ref<System::Delegate>(a.Get()), Ref<System::Delegate>(b.Get())).Get()));
    };
    Ref<A> chain = combine(combine(combine(one, two), three), two);
    chain->Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 2}));
    calls.clear();
    // The chain holds two twice. Taking out the last one leaves 1, 2, 3; taking out the first
    // would have left 1, 3, 2.
    Ref<A> removed = remove(chain, two);
    removed->Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    calls.clear();
    // Removing a sub-list removes it only where it occurs as a whole.
    Ref<A> noMatch = remove(removed, combine(one, three));
    // one and three are both in the list but not next to each other, so nothing matches and the
    // very same delegate object comes back, not a copy.
    EXPECT_EQ(noMatch.Get(), removed.Get());
    Ref<A> rest = remove(removed, combine(two, three));
    rest->Invoke(5);
    // two and three do stand together, so they go and one is left: 5 * 1 = 5.
    EXPECT_EQ(calls, (std::vector<int>{5}));
    // Removing the last handler gives null, not an empty delegate, so callers must check before
    // invoking the result.
    EXPECT_EQ(remove(one, one).Get(), nullptr);
    EXPECT_EQ(std::string(A::CilClosedClass()->fullName), "System.Action`1");
    // The class's full name is that of the generic definition with its arity; the type's name adds
    // the arguments.
    EXPECT_EQ(cilnat::TypeName(&A::CilClosedClass()->byvalType), "System.Action`1[System.Int32]");
    gCalls = nullptr;
}

TEST(Delegates, FuncGivesTheLastResultAndMethodRecordsRunThroughTheInvoker)
{
    using F = System::Func<int32_t, int32_t>;
    Ref<F> a = F::New([](int32_t v) { return v + 1; });
    Ref<F> b = F::New([](int32_t v) { return v * 10; });
    Ref<F> both(static_cast<F*>(System::Delegate::Combine(Ref<System::Delegate>(a.Get()), Ref<System::Delegate>(b.Get())).Get()));
    // Both members receive the original argument: a gives 5 and is dropped, b gives 4 * 10 = 40.
    // Feeding one result into the next would give 50.
    EXPECT_EQ(both->Invoke(4), 40);

    Ref<TestNs::Shape> shape = cilnat::NewObject<TestNs::Shape>(5);
    using Describe = System::Func<Ref<System::String>, int32_t, Ref<System::String>>;
    Ref<Describe> d = Describe::FromMethod(Ref<System::Object>(shape.Get()), TestNs::FindMethod(TestNs::Shape::StaticClass(), "Describe"));
    EXPECT_EQ(d->Invoke(System::String::New("n"), 2)->ToUtf8(), "n:10");
    // A member function of a target, and the untyped entry.
    using G = System::Func<int32_t>;
    Ref<G> sides = G::New(shape, &TestNs::Shape::GetSides);
    EXPECT_EQ(sides->Invoke(), 5);
    // G takes no parameters, so a null argument array is enough. The untyped entry returns its
    // result boxed, hence the Unbox.
    Ref<System::Object> boxed = sides->DynamicInvoke(nullptr);
    EXPECT_EQ(cilnat::Unbox<int32_t>(boxed), 5);
    // Two delegates made separately are equal when they have the same target and member function;
    // identity is not needed.
    EXPECT_TRUE(sides->Equals(Ref<System::Object>(G::New(shape, &TestNs::Shape::GetSides).Get())));
}

TEST(Delegates, EventAddAndRemoveFromTwoThreadsLoseNothing)
{
    using A = System::Action<int32_t>;
    struct Holder
    {
        cilnat::Event<A> event;
    };
    static Holder holder;   // a static: the collector scans the data segment
    // The static outlives the test, so handlers left by an earlier run in the same process are
    // dropped first.
    holder.event = cilnat::Event<A>();
    static std::atomic<int> total;
    total = 0;
    // The lambda captures nothing and can reach total because total is static.
    Ref<A> keep = A::New([](int32_t v) { total += v; });
    holder.event.Add(keep);
    const int kRounds = cilnat::GcStressEnabled() ? 20 : 400;
    // Each worker removes exactly what it added, so after both end just keep may remain. An update
    // lost between the threads would show as a wrong count or a missing keep.
    auto worker = [&] {
        // The thread is attached before its first managed allocation and detached after its last
        // use of a managed reference.
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        for (int i = 0; i < kRounds; ++i)
        {
            Ref<A> h = A::New([](int32_t) {});
            holder.event.Add(h);
            holder.event.Remove(h);
        }
        RuntimeApiThreadDetach(self);
    };
    std::thread t1(worker), t2(worker);
    t1.join();
    t2.join();
    // Stops the test here if no handler is left, since the next line calls through Get().
    ASSERT_TRUE(holder.event.HasHandlers());
    EXPECT_EQ(holder.event.Get()->InvocationCount(), 1);
    holder.event.Raise(3);
    // The workers' handlers add nothing, so a total of 3 means that keep ran exactly once.
    EXPECT_EQ(total.load(), 3);
    holder.event.Remove(keep);
    EXPECT_FALSE(holder.event.HasHandlers());
    holder.event.Raise(3);   // no handlers: nothing happens
    EXPECT_EQ(total.load(), 3);
}

// ---- Coroutines ---------------------------------------------------------------------------
namespace
{
// A small scheduler: steps the top enumerator; a yielded enumerator runs nested until it
// ends; a wait object is recorded; everything else is recorded as yielded.
struct Scheduler
{
    std::vector<std::string> trace;
    // Each pass steps the enumerator on top of the stack once. When it ends it is popped, and the
    // one below resumes on the next pass; the loop finishes when the root has ended.
    void Run(Ref<System::Collections::IEnumerator> root, bool collectBetweenSteps)
    {
        // The running enumerators are held by a managed stack: the collector does not scan
        // std:: containers.
        auto stack = System::Collections::Generic::Stack<Ref<System::Collections::IEnumerator>>::New();
        stack->Push(root);
        // Drops the parameter's reference, leaving the managed stack to hold the root.
        root = nullptr;
        while (stack->Count() > 0)
        {
            // Collecting while every enumerator is suspended checks that the references kept in
            // their frames survive between steps.
            if (collectBetweenSteps)
                RuntimeApiGcCollect(0);
            // Peek, not Pop: the enumerator stays held while it runs and is still in place when a
            // nested one above it ends.
            Ref<System::Collections::IEnumerator> top = stack->Peek();
            if (!top->MoveNext())
            {
                stack->Pop();
                trace.push_back("end");
                continue;
            }
            // Read after MoveNext has returned true, when there is a yielded value. Null is tested
            // first because the last branch calls through the value.
            Ref<System::Object> current = top->get_Current();
            if (current.Get() == nullptr)
                trace.push_back("null");
            else if (auto wait = cilnat::As<TolvaEngine::WaitForSeconds>(current); wait.Get())
                trace.push_back("wait " + System::Single::ToString(wait->m_Seconds)->ToUtf8());
            else if (auto nested = cilnat::As<System::Collections::IEnumerator>(current); nested.Object())
            {
                trace.push_back("nested");
                // The nested enumerator is now on top, so it runs to its end before the outer one
                // takes another step.
                stack->Push(nested);
            }
            else
                trace.push_back(current->GetClass()->fullName + " " + current->ToString()->ToUtf8());
        }
    }
};
} // namespace

TEST(Coroutines, SchedulerDrivesNullWaitNestedAndBoxedValuesAcrossCollections)
{
    Ref<ModelTests::Routines> routines = cilnat::NewObject<ModelTests::Routines>();
    Scheduler scheduler;
    scheduler.Run(routines->Outer(System::String::New("frame")), true);
    // Outer yields null, a wait and a nested enumerator. The next "null", "null", "end" belong to
    // the nested one; then Outer resumes with a boxed 42 and a string, and the final "end" is its
    // own.
    const std::vector<std::string> expected = {"null", "wait 0.5", "nested", "null", "null", "end",
                                               "System.Int32 42", "System.String frame-local", "end"};
    EXPECT_EQ(scheduler.trace, expected);
    EXPECT_EQ(routines->steps, 2);
}

TEST(Coroutines, StartLazilyAndSurfaceExceptionsFromMoveNext)
{
    int32_t log = 0;
    // The coroutine gets a pointer to the local counter, so log must outlive every step.
    Ref<System::Collections::IEnumerator> e = ModelTests::Routines::Counting(&log);
    EXPECT_EQ(log, 0);   // nothing runs before the first MoveNext
    EXPECT_TRUE(e->MoveNext());
    EXPECT_EQ(log, 1);
    // The second step runs the code after the yield, which raises log to 2, and then reports the
    // end. Further calls keep returning false.
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(log, 2);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_TRUE(cilnat::ClassIsAssignableFrom(System::Collections::IEnumerator::StaticClass(), e.Object()->GetClass()));

    Ref<ModelTests::Routines> routines = cilnat::NewObject<ModelTests::Routines>();
    Ref<System::Collections::IEnumerator> failing = routines->Failing();
    EXPECT_TRUE(failing->MoveNext());
    std::string cls;
    // The body's exception comes out of the MoveNext call that ran the failing step, not out of
    // the call that created the enumerator.
    EXPECT_EQ(TestNs::Raised([&] { failing->MoveNext(); }, &cls), "step two failed");
    EXPECT_EQ(cls, "System.InvalidOperationException");
    EXPECT_FALSE(failing->MoveNext());   // finished after the exception
    EXPECT_EQ(TestNs::Raised([&] { failing->Reset(); }, &cls), "Specified method is not supported.");

    // Reached by name through the registry, as the engine does.
    const cilnat::MethodInfo* moveNext = TestNs::FindMethod(e.Object()->GetClass(), "MoveNext");
    ASSERT_NE(moveNext, nullptr);
    // A new enumerator is needed because e has already finished and would return false.
    Ref<System::Collections::IEnumerator> fresh = routines->Inner(1);
    RuntimeException* exception = nullptr;
    // Invoke hands an exception back through the out pointer instead of throwing it, and returns
    // the bool boxed.
    RuntimeObject* result = RuntimeApiInvoke(moveNext, fresh.Object(), nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(cilnat::Unbox<bool>(Ref<System::Object>(result)));
}

TEST(Coroutines, EachStepIsAStackFrameNamedAfterItsIteratorMethod)
{
    Ref<ModelTests::Routines> routines = cilnat::NewObject<ModelTests::Routines>();
    // Registered: the method record, with its parameters, inside the engine's MoveNext call.
    Ref<System::Collections::IEnumerator> traced = routines->Traced(System::String::New("x"));
    RuntimeException* exception = nullptr;
    // Going through invoke puts MoveNext's own method record on the trace, below the iterator's
    // frame; the innermost frame comes first.
    RuntimeApiInvoke(TestNs::FindMethod(traced.Object()->GetClass(), "MoveNext"), traced.Object(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(routines->lastTrace->ToUtf8(), "  at ModelTests.Routines.Traced (System.String)\n"
                                             "  at System.Runtime.CompilerServices.IteratorStateMachine.MoveNext ()");
    // Not registered: named after its class and method all the same.
    Ref<System::Collections::IEnumerator> failing = routines->Failing();
    EXPECT_TRUE(failing->MoveNext());
    try
    {
        // A direct call to the step that throws, so the trace expected below has no MoveNext
        // frame.
        failing->MoveNext();
        // Without this the test would pass silently if nothing were thrown.
        ADD_FAILURE() << "the second step raises";
    }
    catch (const cilnat::CilnatExceptionWrapper& w)
    {
        EXPECT_EQ(w.GetException()->_stackTraceString->ToUtf8(), "  at ModelTests.Routines.Failing ()");
    }
    // A coroutine of no managed class keeps its C++ name.
    auto free = []() -> Ref<System::Collections::IEnumerator> {
        co_yield System::String::New(cilnat::CurrentManagedStackTrace());
    };
    Ref<System::Collections::IEnumerator> loose = free();
    ASSERT_TRUE(loose->MoveNext());
    std::string trace = cilnat::Cast<System::String>(loose->get_Current())->ToUtf8();
    // rfind with position 0 can match just at the start, so this is a starts-with check.
    EXPECT_EQ(trace.rfind("  at ", 0), 0u);
    EXPECT_EQ(trace.find("unknown"), std::string::npos) << trace;
    // Run to the end: the trace text is a temporary of the yield expression that lives in the
    // frame until the step after it, and no collection ends this test's frames.
    EXPECT_FALSE(loose->MoveNext());
}

TEST(Coroutines, AnAbandonedEnumeratorDestroysItsFrameOnceCollected)
{
    // Static because a member of a local class cannot use the enclosing function's automatic
    // variables.
    static std::atomic<int> destroyed{0};
    struct Local
    {
        ~Local() { destroyed.fetch_add(1); }
    };
    // Built and left on a thread of its own, so no stale reference on this stack keeps it.
    TestNs::OnTemporaryThread([] {
        auto body = []() -> Ref<System::Collections::IEnumerator> {
            Local local;
            co_yield nullptr;
            co_yield nullptr;
        };
        Ref<System::Collections::IEnumerator> abandoned = body();
        // One step is needed to enter the body and construct local. The frame then stays suspended
        // at the first yield with local alive.
        EXPECT_TRUE(abandoned->MoveNext());
    });
    // Dropping the last reference destroys nothing by itself; the frame waits for the collector.
    EXPECT_EQ(destroyed.load(), 0);
    testsupport::CollectTwice();
    EXPECT_EQ(destroyed.load(), 1) << "the finalizer destroys the suspended frame and its locals";
}

// ---- Statics -----------------------------------------------------------------------------
TEST(Statics, ClassConstructorRunsOnceAndAFailedOneRefusesObjects)
{
    cilnat::EnsureStatics<ModelTests::WithStatics>();
    // The repeated call must not run the class constructor again, which runs == 1 confirms.
    cilnat::EnsureStatics<ModelTests::WithStatics>();
    EXPECT_EQ(ModelTests::WithStatics::runs, 1);
    EXPECT_EQ(ModelTests::WithStatics::greeting->ToUtf8(), "hello");
    // With a failed class constructor the allocation gives null here, while EnsureStatics below
    // raises an exception that names the type.
    EXPECT_EQ(RuntimeObjectNewOrNull(TestNs::Broken::StaticClass()), nullptr);
    std::string cls;
    EXPECT_EQ(TestNs::Raised([] { cilnat::EnsureStatics<TestNs::Broken>(); }, &cls),
              "The type initializer for 'TestNs.Broken' threw an exception.");
    EXPECT_EQ(cls, "System.TypeInitializationException");
}

TEST(Statics, ThreadStaticsAreSeparatePerThreadAndKeepTheirObjects)
{
    static cilnat::ThreadStatic<Ref<System::String>> name;
    static cilnat::ThreadStatic<int32_t> counter;
    // The first Get() gives this thread's Ref, the second its raw pointer. A slot starts out null
    // on each thread.
    EXPECT_EQ(name.Get().Get(), nullptr);
    name = System::String::New("main");
    counter = 5;
    std::string seenOnOther;
    // The lambda writes to a local string by reference, and the string is read right after the
    // call, so the thread must have finished when OnTemporaryThread returns.
    TestNs::OnTemporaryThread([&] {
        seenOnOther = name.Get().Get() ? "set" : "unset";
        name = System::String::New("other");
        counter = 9;
    });
    EXPECT_EQ(seenOnOther, "unset");
    // Collects after the other thread has set its own values; this thread's string must survive
    // through its thread static.
    RuntimeApiGcCollect(0);
    EXPECT_EQ(name.Get()->ToUtf8(), "main");
    EXPECT_EQ(counter.Get(), 5);
}

// ---- A script class ------------------------------------------------------------------------
TEST(ScriptClass, FieldsInDeclarationOrderMessagesByNameAndMoveThroughInvoke)
{
    RuntimeClass* klass = RuntimeApiClassFromName(cilnat::FindImage("TestScripts.dll"), "", "CharacterController2D");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(RuntimeApiClassGetParent(klass), TolvaEngine::MonoBehaviour::StaticClass());
    std::vector<std::string> names;
    // The iterator starts as null and carries the position between calls; a null field ends the
    // loop.
    void* iter = nullptr;
    while (RuntimeField* f = RuntimeApiClassGetFields(klass, &iter))
        names.push_back(RuntimeApiFieldGetName(f));
    EXPECT_EQ(names, (std::vector<std::string>{"moveByBodyVelocity", "skinWidth", "collisionLayers", "slopeSpeedCurve",
                                               "collidedEvent", "velocity", "hitsThisMove"}));
    // The name is returned in a buffer the caller owns, so it is released with RuntimeApiFree
    // after the comparison.
    char* eventType = RuntimeApiTypeGetName(RuntimeApiFieldGetType(RuntimeApiClassGetFieldFromName(klass, "collidedEvent")));
    EXPECT_STREQ(eventType, "System.Action`1[TolvaEngine.RaycastHit2D]");
    RuntimeApiFree(eventType);
    char* listType = RuntimeApiTypeGetName(RuntimeApiFieldGetType(RuntimeApiClassGetFieldFromName(klass, "hitsThisMove")));
    EXPECT_STREQ(listType, "System.Collections.Generic.List`1[TolvaEngine.RaycastHit2D]");
    RuntimeApiFree(listType);
    // Offsets come from the object: the engine reads the first field after the header.
    EXPECT_EQ(RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(TolvaEngine::Object::StaticClass(), "m_CachedPtr")), 16u);

    // Created as the engine does: zeroed object, then the constructor, then messages by name.
    RuntimeObject* object = RuntimeObjectNewOrNull(klass);
    ASSERT_NE(object, nullptr);
    RuntimeException* exception = nullptr;
    RuntimeApiRunDefaultConstructor(object, &exception);
    ASSERT_EQ(exception, nullptr);
    auto* controller = static_cast<CharacterController2D*>(object);
    // A zeroed object would hold 0 here, so 0.02 shows that the constructor ran.
    EXPECT_FLOAT_EQ(controller->skinWidth, 0.02f);
    const RuntimeMethod* awake = TestNs::FindMethod(klass, "Awake");
    const RuntimeMethod* move = TestNs::FindMethod(klass, "Move");
    ASSERT_NE(awake, nullptr);
    ASSERT_NE(move, nullptr);
    // FindMethod gives null for a message the script does not declare, so the result must be
    // checked before it is invoked.
    EXPECT_EQ(TestNs::FindMethod(klass, "Update"), nullptr);
    RuntimeApiInvoke(awake, object, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);

    // Static so that the captureless handler can reach it, and cleared because it keeps its
    // contents if the test is repeated.
    static std::vector<int32_t> colliders;
    colliders.clear();
    controller->OnCollided(System::Action<TolvaEngine::RaycastHit2D>::New(
        [](TolvaEngine::RaycastHit2D hit) { colliders.push_back(hit.m_Collider); }));
    TolvaEngine::Vector3 delta{3.0f, -1.0f, 0.0f};
    // Arguments are passed as an array of addresses; a value type such as delta is given by a
    // pointer to its storage, which must stay valid during the call.
    void* args[] = {&delta};
    RuntimeApiInvoke(move, object, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // Three entries in this order mean the event was raised once per hit, matching HitCount below.
    EXPECT_EQ(colliders, (std::vector<int32_t>{100, 101, 102}));
    EXPECT_FLOAT_EQ(controller->velocity.x, 3.0f);
    EXPECT_EQ(controller->HitCount(), 3);

    // A missing reference fails as the runtime's null-reference exception, caught by invoke.
    RuntimeObject* fresh = RuntimeObjectNewOrNull(klass);
    // Neither the constructor nor Awake has run on fresh, so its references are still zero. The
    // exception pointer is null going in, as the earlier assertion ensures, so a non-null value
    // comes from this call.
    RuntimeApiInvoke(move, fresh, args, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->fullName, "System.NullReferenceException");
}
