// Delegates as native function pointers and back: round trips in both directions, the
// argument forms (text, delegates, objects), combined delegates, a full pool, collected and
// released delegates, callers on threads the runtime does not know, and exceptions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestClasses.h"
#include "cilnat/NativeFunction.h"
#include "support/LogCapture.h"
#include "support/ManagedThread.h"

using cilnat::NativeFunction;
using cilnat::Ref;

namespace
{
template<class D>
Ref<D> Combine(const Ref<D>& a, const Ref<D>& b)
{
    return Ref<D>::FromObject(System::Delegate::Combine(a, b).Object());
}

// Native functions the tests hand to managed code.
std::vector<std::string> gNativeCalls;
int32_t DoubledByNative(int32_t v)
{
    gNativeCalls.push_back("twice " + std::to_string(v));
    return v * 2;
}
int32_t NativePlusOne(int32_t v)
{
    return v + 1;
}
} // namespace

TEST(NativeFunction, RoundTripsEndWhereTheyBegan)
{
    using F = System::Func<int32_t, int32_t>;
    using Native = NativeFunction<F>;
    static std::vector<int32_t> seen;
    seen.clear();
    Ref<F> add = F::New([](int32_t v) {
        seen.push_back(v);
        return v + 100;
    });
    Ref<F> other = F::New([](int32_t v) { return -v; });

    // Delegate -> pointer: native code calls the delegate; one delegate keeps one pointer.
    Native::Pointer pointer = Native::ToPointer(add);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer(5), 105);
    EXPECT_EQ(seen, std::vector<int32_t>{5});
    EXPECT_EQ(Native::ToPointer(add), pointer);
    Native::Pointer otherPointer = Native::ToPointer(other);
    EXPECT_NE(otherPointer, pointer);
    EXPECT_EQ(otherPointer(5), -5);
    // ... and the pointer gives the same delegate back.
    EXPECT_EQ(Native::ToDelegate(pointer).Get(), add.Get());

    // Pointer -> delegate: the delegate calls the function and gives its result, and gives the
    // function itself back; two delegates of one function are equal.
    gNativeCalls.clear();
    Ref<F> wrapped = Native::ToDelegate(&DoubledByNative);
    ASSERT_NE(wrapped.Get(), nullptr);
    EXPECT_EQ(wrapped->GetClass(), F::ClosedClass());
    EXPECT_EQ(wrapped->Invoke(21), 42);
    EXPECT_EQ(gNativeCalls, std::vector<std::string>{"twice 21"});
    EXPECT_EQ(Native::ToPointer(wrapped), &DoubledByNative);
    EXPECT_TRUE(wrapped->Equals(Native::ToDelegate(&DoubledByNative)));
    EXPECT_FALSE(wrapped->Equals(Native::ToDelegate(&NativePlusOne)));

    EXPECT_EQ(Native::ToPointer(nullptr), nullptr);
    EXPECT_EQ(Native::ToDelegate(nullptr).Get(), nullptr);
    Native::Release(pointer);
    Native::Release(otherPointer);
    Native::Release(&DoubledByNative);   // not a trampoline: left alone
}

TEST(NativeFunction, CombinedDelegatesCrossAsOnePointerThatRunsTheWholeList)
{
    using F = System::Func<int32_t, int32_t>;
    using Native = NativeFunction<F>;
    static std::vector<std::string> order;
    order.clear();
    gNativeCalls.clear();
    Ref<F> first = F::New([](int32_t v) {
        order.push_back("first " + std::to_string(v));
        return v;
    });
    // A member made from a native function, last in the list: the combined delegate is not
    // that function, so it gets a trampoline of its own.
    Ref<F> chain = Combine(first, Native::ToDelegate(&DoubledByNative));
    Native::Pointer pointer = Native::ToPointer(chain);
    ASSERT_NE(pointer, nullptr);
    EXPECT_NE(pointer, &DoubledByNative);
    EXPECT_EQ(pointer(4), 8);   // the last result
    EXPECT_EQ(order, std::vector<std::string>{"first 4"});
    EXPECT_EQ(gNativeCalls, std::vector<std::string>{"twice 4"});
    EXPECT_EQ(Native::ToDelegate(pointer).Get(), chain.Get());
    Native::Release(pointer);
}

TEST(NativeFunction, TextDelegateAndObjectArgumentsCrossInTheirNativeForms)
{
    using Callback = System::Action<int32_t>;
    using Request = System::Action<Ref<System::String>, Ref<Callback>>;
    using Native = NativeFunction<Request>;
    static_assert(std::is_same_v<Native::Pointer, void (*)(const char*, void (*)(int32_t))>);
    static std::vector<std::string> log;
    static int64_t textsDuringCall;
    log.clear();

    // Managed caller, native callee: UTF-8 text made for the call and freed after it, the
    // delegate as a pointer the callee can call.
    const int64_t textsBefore = cilnat::NativeTextsOutstanding();
    Ref<Request> native = Native::ToDelegate([](const char* tag, void (*done)(int32_t)) {
        log.push_back(tag != nullptr ? tag : "(null)");
        textsDuringCall = cilnat::NativeTextsOutstanding();
        if (done != nullptr)
            done(int32_t(std::strlen(tag != nullptr ? tag : "")));
    });
    Ref<Callback> done = Callback::New([](int32_t n) { log.push_back("done " + std::to_string(n)); });
    native->Invoke(System::String::New("k\xC3\xA4se"), done);   // "käse": 5 UTF-8 bytes
    EXPECT_EQ(textsDuringCall, textsBefore + 1);
    EXPECT_EQ(cilnat::NativeTextsOutstanding(), textsBefore);
    native->Invoke(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"k\xC3\xA4se", "done 5", "(null)"}));
    NativeFunction<Callback>::Release(NativeFunction<Callback>::ToPointer(done));

    // Native caller, managed callee: the text becomes a string, the pointer a delegate.
    log.clear();
    Ref<Request> managed = Request::New([](Ref<System::String> tag, Ref<Callback> callback) {
        log.push_back(tag.Get() != nullptr ? tag->ToUtf8() : "(null)");
        if (callback.Get() != nullptr)
            callback->Invoke(tag->Length());
    });
    Native::Pointer pointer = Native::ToPointer(managed);
    static int32_t nativeDone;
    nativeDone = 0;
    pointer("k\xC3\xA4se", [](int32_t n) { nativeDone = n; });
    pointer(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"k\xC3\xA4se", "(null)"}));
    EXPECT_EQ(nativeDone, 4);   // four UTF-16 units
    Native::Release(pointer);

    // Other references cross as the managed object itself.
    using Visit = System::Action<Ref<TestNs::Node>>;
    static TestNs::Node* received;
    Ref<TestNs::Node> node = cilnat::NewObject<TestNs::Node>();
    NativeFunction<Visit>::ToDelegate([](TestNs::Node* n) { received = n; })->Invoke(node);
    EXPECT_EQ(received, node.Get());
    static_assert(std::is_same_v<NativeFunction<Visit>::Pointer, void (*)(TestNs::Node*)>);
}

TEST(NativeFunction, AFullPoolLogsAndGivesNullUntilASlotIsReleased)
{
    using A = System::Action<int64_t>;
    using Native = NativeFunction<A>;
    constexpr int32_t kSlots = cilnat::kNativeCallbackSlots;
    // On the stack, which the collector scans: every delegate stays alive.
    Ref<A> held[kSlots + 1];
    Native::Pointer pointers[kSlots + 1] = {};
    static int64_t sum;
    sum = 0;
    for (int32_t i = 0; i <= kSlots; ++i)
        held[i] = A::New([i](int64_t v) { sum += v * (i + 1); });
    for (int32_t i = 0; i < kSlots; ++i)
    {
        pointers[i] = Native::ToPointer(held[i]);
        ASSERT_NE(pointers[i], nullptr) << i;
        for (int32_t j = 0; j < i; ++j)
            ASSERT_NE(pointers[i], pointers[j]);
    }
    LogCapture log;
    EXPECT_EQ(Native::ToPointer(held[kSlots]), nullptr);
    EXPECT_EQ(log.Count("Cannot make a native function pointer for a delegate of type System.Action`1[System.Int64]: "
                        "all 64 native callback slots of the type hold live delegates. Release the pointers native "
                        "code no longer calls."),
              1u)
        << log.Text();
    // A delegate that already has a slot still gets its pointer.
    EXPECT_EQ(Native::ToPointer(held[3]), pointers[3]);

    Native::Release(pointers[7]);
    pointers[kSlots] = Native::ToPointer(held[kSlots]);
    EXPECT_EQ(pointers[kSlots], pointers[7]);
    pointers[kSlots](1);
    EXPECT_EQ(sum, kSlots + 1);
    for (int32_t i = 0; i <= kSlots; ++i)
        Native::Release(pointers[i]);
}

TEST(NativeFunction, APointerWhoseDelegateIsGoneDoesNothingAndItsSlotIsReused)
{
    using F = System::Func<int16_t>;
    using Native = NativeFunction<F>;
    constexpr int32_t kMade = 16;
    static int32_t calls;
    calls = 0;
    Native::Pointer pointers[kMade] = {};
    // Made on a thread whose stack goes away, so nothing keeps the delegates but the pool's
    // weak handles. The collector is conservative: a stale word elsewhere may still keep one
    // of them, so the test asks that some go and checks each pointer by what became of it.
    testsupport::OnTemporaryThread([&] {
        for (Native::Pointer& pointer : pointers)
            pointer = Native::ToPointer(F::New([] {
                ++calls;
                return int16_t(9);
            }));
    });
    for (Native::Pointer pointer : pointers)
        ASSERT_NE(pointer, nullptr);
    testsupport::CollectTwice();
    const std::string gone = "A native function pointer for a delegate of type System.Func`1[System.Int16] was called "
                             "after its delegate was released or collected; the call does nothing.";
    int32_t collected = 0, live = 0;
    Native::Pointer firstCollected = nullptr;
    for (Native::Pointer pointer : pointers)
    {
        LogCapture log;
        const int32_t callsBefore = calls;
        const int16_t result = pointer();
        if (log.Count(gone) == 1)
        {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(calls, callsBefore);
            firstCollected = firstCollected != nullptr ? firstCollected : pointer;
            ++collected;
        }
        else
        {
            EXPECT_EQ(result, 9) << log.Text();
            EXPECT_EQ(calls, callsBefore + 1);
            ++live;
        }
    }
    ASSERT_GT(collected, 0);
    EXPECT_EQ(collected + live, kMade);

    // The first freed slot goes to the next delegate of the type.
    Ref<F> next = F::New([] { return int16_t(4); });
    Native::Pointer reused = Native::ToPointer(next);
    EXPECT_EQ(reused, firstCollected);
    EXPECT_EQ(reused(), 4);

    // Released explicitly: the same, though the delegate lives on.
    Native::Release(reused);
    LogCapture log;
    EXPECT_EQ(reused(), 0);
    EXPECT_EQ(log.Count(gone), 1u) << log.Text();
    EXPECT_EQ(next->Invoke(), 4);
    for (Native::Pointer pointer : pointers)
        Native::Release(pointer);
}

TEST(NativeFunction, ThreadsTheRuntimeDoesNotKnowAreAttachedByTheirFirstCall)
{
    using F = System::Func<int32_t, Ref<System::String>>;
    // Allocates on the calling thread, which must therefore be known to the collector.
    Ref<F> text = F::New([](int32_t v) { return System::String::New(std::to_string(v)); });
    using Count = System::Func<int32_t, int32_t>;
    static std::atomic<bool> collectInCall;
    Ref<Count> length = Count::New([text](int32_t v) {
        if (collectInCall)
            RuntimeApiGcCollect(0);   // scans the calling thread's stack, which holds text
        return text->Invoke(v)->Length();
    });
    NativeFunction<Count>::Pointer pointer = NativeFunction<Count>::ToPointer(length);
    std::atomic<int32_t> total{0};
    std::atomic<bool> attachedBefore{false};
    std::atomic<int32_t> attachedAfter{0};
    std::atomic<int32_t> finished{0};
    auto caller = [&](int32_t first, int32_t calls, int32_t group) {
        return [&, first, calls, group] {
            if (RuntimeApiThreadCurrent() != nullptr)
                attachedBefore = true;
            for (int32_t i = 0; i < calls; ++i)
                total += pointer(first + i);   // four digits each
            if (RuntimeApiThreadCurrent() != nullptr)
                ++attachedAfter;
            // No thread of the group ends while another may still collect: the collector's
            // stop signal does not reach a thread that is ending under the thread sanitizer.
            ++finished;
            while (finished.load() < group)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    };
    // This thread waits asleep rather than in join, for the same signal.
    auto runAndWait = [&](std::vector<std::thread>& threads) {
        while (finished.load() < int32_t(threads.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (std::thread& thread : threads)
            thread.join();
        finished = 0;
    };
    // One caller that collects inside the call, then several at once. Under the thread
    // sanitizer a collection from such a thread now and then fails to stop the sleeping main
    // thread (the sanitizer holds the signal back), so there the calls only allocate.
#if defined(__SANITIZE_THREAD__)
    collectInCall = false;
#else
    collectInCall = true;
#endif
    std::vector<std::thread> one;
    one.emplace_back(caller(1000, 10, 1));
    runAndWait(one);
    collectInCall = false;
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back(caller(2000 + 1000 * t, 20, 4));
    runAndWait(threads);
    EXPECT_EQ(total.load(), (10 + 4 * 20) * 4);
    EXPECT_FALSE(attachedBefore.load());
    EXPECT_EQ(attachedAfter.load(), 5);
    NativeFunction<Count>::Release(pointer);
}

TEST(NativeFunction, AManagedExceptionStopsAtTheNativeBoundary)
{
    using F = System::Func<int32_t, int32_t>;
    using Native = NativeFunction<F>;
    Ref<F> raising = F::New([](int32_t v) -> int32_t {
        const std::string message = "no measure for " + std::to_string(v);
        cilnat::RaiseNew<System::InvalidOperationException>(message.c_str());
    });
    Native::Pointer pointer = Native::ToPointer(raising);
    LogCapture log;
    EXPECT_EQ(pointer(3), 0);
    EXPECT_EQ(log.Count("Unhandled managed exception System.InvalidOperationException: no measure for 3"), 1u) << log.Text();
    Native::Release(pointer);
}
