// The managed using statement (cilnat/Using.h): the object is disposed once however the body
// ends, and what the body gives or raises comes through; and the registration forms that take
// a class's or an enum's name from its declaration.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestClasses.h"
#include "cilnat/Using.h"

using cilnat::Ref;
using TestNs::DisposalCounter;

namespace
{
Ref<DisposalCounter> NewCounter(bool raiseOnDispose = false)
{
    Ref<DisposalCounter> counter = cilnat::NewObject<DisposalCounter>();
    counter->raiseOnDispose = raiseOnDispose;
    return counter;
}
} // namespace

// The body and the disposal share one counter object, so reading the count inside the body and
// again after Using shows the order of the two as well as their number.
TEST(CilnatUsing, DisposesOnceAfterTheBodyAndReturnsItsResult)
{
    Ref<DisposalCounter> counter = NewCounter();
    // Starts at -1 so that a body that never ran fails the check for 0 below, instead of looking
    // like one that ran before the disposal.
    int32_t seenInside = -1;
    const int32_t result = cilnat::Using(counter, [&] {
        seenInside = counter->disposals;
        return 42;
    });
    EXPECT_EQ(seenInside, 0) << "the body runs before the disposal";
    EXPECT_EQ(result, 42);
    EXPECT_EQ(counter->disposals, 1);

    // A body without a result gives Using nothing to hold while it disposes, so this form is
    // checked by itself.
    Ref<DisposalCounter> withVoidBody = NewCounter();
    bool ran = false;
    cilnat::Using(withVoidBody, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(withVoidBody->disposals, 1);
}

TEST(CilnatUsing, DisposesOnceWhenTheBodyRaisesAndTheExceptionPassesThrough)
{
    Ref<DisposalCounter> counter = NewCounter();
    System::Exception* raised = nullptr;
    System::Exception* caught = nullptr;
    try
    {
        // The body has no return statement, so its type would be deduced as void; naming int32_t
        // makes Using handle a raise in a body that should have given a value.
        cilnat::Using(counter, [&]() -> int32_t {
            try
            {
                cilnat::RaiseNew<System::InvalidOperationException>("body failed");
            }
            catch (const cilnat::CilnatExceptionWrapper& wrapper)
            {
                // The pointer is noted before the bare throw passes the same exception on.
                // Comparing pointers later would also notice a Using that raised a new exception
                // with an equal message.
                raised = wrapper.GetException();
                throw;
            }
        });
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        caught = wrapper.GetException();
    }
    // Both pointers start as null, so without this check two nulls would compare equal and the
    // test would pass with nothing raised.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(caught, raised) << "the body's own exception object reaches the caller";
    EXPECT_EQ(caught->get_Message()->ToUtf8(), "body failed");
    EXPECT_EQ(counter->disposals, 1);

    // A C++ exception passes through the same way.
    Ref<DisposalCounter> second = NewCounter();
    EXPECT_THROW(cilnat::Using(second, [] { throw std::runtime_error("native"); }), std::runtime_error);
    EXPECT_EQ(second->disposals, 1);
}

TEST(CilnatUsing, ADisposeThatRaisesReplacesTheBodysExceptionAsAFinallyBlockDoes)
{
    Ref<DisposalCounter> afterNormalEnd = NewCounter(true);
    // The body ends normally with 1, but that result never reaches the caller because the disposal
    // raises after it.
    EXPECT_EQ(TestNs::Raised([&] { cilnat::Using(afterNormalEnd, [] { return 1; }); }), "dispose failed");
    EXPECT_EQ(afterNormalEnd->disposals, 1) << "a raising Dispose is not run again";

    Ref<DisposalCounter> afterRaise = NewCounter(true);
    EXPECT_EQ(TestNs::Raised([&] {
                  // Here the second exception starts while the first is being handled. In C++ an
                  // exception that leaves a destructor during unwinding ends the program, so the
                  // disposal must run where it may still raise.
                  cilnat::Using(afterRaise, [] { cilnat::RaiseNew<System::InvalidOperationException>("body failed"); });
              }),
              "dispose failed");
    EXPECT_EQ(afterRaise->disposals, 1);
}

TEST(CilnatRegistration, FormsWithoutANameTakeTheDeclaredOneInTheGlobalNamespace)
{
    const cilnat::ClassInfo* counter = DisposalCounter::StaticClass();
    EXPECT_EQ(counter->name, "DisposalCounter");
    // The class lives in the C++ namespace TestNs, yet its managed namespace is empty, and the
    // full name then has no leading dot.
    EXPECT_EQ(counter->namespaze, "");
    EXPECT_EQ(counter->fullName, "DisposalCounter");
    EXPECT_EQ(counter->image, TestNs::TestImage());
    const cilnat::ClassInfo* shade = cilnat::ClassSlot<TestNs::Shade>();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->fullName, "Shade") << "the enum's own name, without its C++ namespace";
    EXPECT_TRUE(shade->isEnum);
}
