// Tracked references, the object stack and the format function.
#include <gtest/gtest.h>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/formatting/TextFormat.h"
#include "api/internal/ObjectStack.h"

using namespace ApiTests;
using TolvaEngine::TrackedReference;

TEST(ApiTrackedReference, EqualityFollowsTheNativePointer)
{
    // Only the addresses of these two locals matter: they give two distinct non-null pointers, and
    // the integers are never read through them.
    int a = 0, b = 0;
    Ref<TrackedSample> first = TrackedSample::New(&a), same = TrackedSample::New(&a), other = TrackedSample::New(&b);
    // A live managed object around a null pointer, as opposed to a null reference; the comparisons
    // below must treat the two alike.
    Ref<TrackedSample> empty = TrackedSample::New(nullptr);
    EXPECT_TRUE(TrackedReference::op_Equality(first, same));
    EXPECT_TRUE(first == same);
    EXPECT_TRUE(first->Equals(same));
    EXPECT_FALSE(TrackedReference::op_Equality(first, other));
    EXPECT_TRUE(TrackedReference::op_Inequality(first, other));
    // A handle without a pointer equals null, from either side.
    EXPECT_TRUE(TrackedReference::op_Equality(empty, nullptr));
    EXPECT_TRUE(TrackedReference::op_Equality(nullptr, empty));
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(TrackedReference::op_Equality(first, nullptr));
    EXPECT_TRUE(TrackedReference::op_Equality(nullptr, nullptr));
    // Equals with another class is this compared with null.
    Ref<System::Object> text = System::String::New("x");
    EXPECT_FALSE(first->Equals(text));
    EXPECT_TRUE(empty->Equals(text));
    EXPECT_TRUE(empty->Equals(nullptr));
    // The hash is the low 32 bits of the pointer read as signed: 0x7ffc12345678 gives 0x12345678.
    EXPECT_EQ(first->GetHashCode(), int32_t(uint32_t(reinterpret_cast<uintptr_t>(&a))));
}

TEST(ApiObjectStack, IsTheClassLibrarysStack)
{
    Ref<TolvaEngineInternal::ObjectStack> stack = cilnat::NewObject<TolvaEngineInternal::ObjectStack>();
    EXPECT_EQ(stack->Count(), 0);
    stack->Push(System::String::New("a"));
    stack->Push(System::String::New("b"));
    // Last in, first out: "b" was pushed second and leaves first, with "a" remaining.
    EXPECT_EQ(Utf8(cilnat::Cast<System::String>(stack->Pop())), "b");
    EXPECT_EQ(stack->Count(), 1);
    // Code that accepts the class library's Stack must accept this class too.
    EXPECT_TRUE(cilnat::Is<System::Collections::Stack>(stack));
}

TEST(ApiTextFormat, FormatsWithTheClassLibrarysRules)
{
    auto args = cilnat::Array<Ref<System::Object>>::New(2);
    (*args)[0] = 1.25f;
    (*args)[1] = System::String::New("two");
    // 1.25 is exact in binary, so F1 meets a true midpoint and rounds it away from zero to 1.3;
    // rounding to even would give 1.2. Doubled braces come out as single ones.
    EXPECT_EQ(Utf8(TolvaEngine::TextFormat::Format(System::String::New("{0:F1} and {1} {{x}}"), args)), "1.3 and two {x}");
    System::Exception* e = CatchManaged([&] { TolvaEngine::TextFormat::Format(nullptr, args); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentNullException");
    // Two arguments allow the indexes 0 and 1, so {2} is out of range.
    e = CatchManaged([&] { TolvaEngine::TextFormat::Format(System::String::New("{2}"), args); });
    EXPECT_EQ(ClassNameOf(e), "System.FormatException");
    // The placeholder is never closed, which is a format error even though index 0 exists.
    e = CatchManaged([&] { TolvaEngine::TextFormat::Format(System::String::New("{0"), args); });
    EXPECT_EQ(ClassNameOf(e), "System.FormatException");
}
