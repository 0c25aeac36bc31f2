// Class constructors raced by two threads: the second waits for the first to finish, and a
// constructor that raised fails the class on every thread from then on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "TestClasses.h"

using namespace TestNs;

namespace
{
struct Seen
{
    int32_t value = -1;
    int64_t doneAt = 0;
    std::string raised;
    std::string inner;
};

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads C's static value, recording what the read gave or raised.
template<class C>
void Read(Seen& seen)
{
    try
    {
        seen.value = C::value;
    }
    catch (const cilnat::CilnatExceptionWrapper& w)
    {
        System::Exception* e = w.GetException();
        seen.raised = e->GetClass()->fullName + ": " + e->get_Message()->ToUtf8();
        if (e->_innerException.Get() != nullptr)
            seen.inner = e->_innerException->GetClass()->fullName + ": " + e->_innerException->get_Message()->ToUtf8();
    }
    seen.doneAt = Now();
}

// The first thread starts the class constructor; the second touches the class while it runs.
template<class C>
void Race(Seen& first, Seen& second)
{
    SlowConstructorEntered() = false;
    std::thread one([&] {
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        Read<C>(first);
        RuntimeApiThreadDetach(self);
    });
    std::thread two([&] {
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        while (!SlowConstructorEntered())
            std::this_thread::yield();
        Read<C>(second);
        RuntimeApiThreadDetach(self);
    });
    one.join();
    two.join();
}
} // namespace

TEST(CilnatClassConstructors, ASecondThreadWaitsForTheConstructorAndSeesItsStatics)
{
    Seen first, second;
    Race<SlowStatics>(first, second);
    EXPECT_EQ(first.value, 42);
    EXPECT_EQ(second.value, 42) << "the second thread must not read the static before the constructor set it";
    EXPECT_GE(second.doneAt, SlowConstructorFinishedAt().load()) << "the second thread waited";
    EXPECT_EQ(SlowStatics::runs, 1);
    EXPECT_EQ(first.raised, "");
    EXPECT_EQ(second.raised, "");
}

TEST(CilnatClassConstructors, AConstructorThatRaisedFailsTheClassOnEveryThread)
{
    Seen first, second;
    Race<SlowBroken>(first, second);
    const std::string expected = "System.TypeInitializationException: The type initializer for 'TestNs.SlowBroken' threw an exception.";
    for (const Seen* seen : {&first, &second})
    {
        EXPECT_EQ(seen->raised, expected);
        EXPECT_EQ(seen->inner, "System.InvalidOperationException: slow failure");
        EXPECT_EQ(seen->value, -1);
    }
    EXPECT_GE(second.doneAt, SlowConstructorFinishedAt().load()) << "the second thread waited for the outcome";
    // Later, elsewhere: the same, without running the constructor again.
    Seen later;
    Read<SlowBroken>(later);
    EXPECT_EQ(later.raised, expected);
    EXPECT_EQ(RuntimeObjectNewOrNull(SlowBroken::StaticClass()), nullptr);
}
