// The layout measure entry point: the engine's call with the node's measure function
// registered or not, alive or collected, of the measure class or another.
#include <gtest/gtest.h>

#include <cstring>

#include "api/ApiTestSupport.h"
#include "api/layout/MeasureCallback.h"
#include "api/playables/AssetTestClasses.h"
#include "cilnat/NativeFunction.h"
#include "cilnat/RuntimeApi.h"
#include "support/ManagedThread.h"

namespace
{
using cilnat::Ref;
using namespace TolvaEngine::CSSLayout;

// Just the addresses of these two ints are used, as distinct keys for the table of measure
// functions; their values are not read.
int gNodeA, gNodeB;

class MeasureCallbackTest : public testing::Test
{
protected:
    // The table of measure functions is static and outlives a test. Without this, an entry left
    // for gNodeA by one test would answer the call that WithoutAFunctionTheResultIsUntouched
    // expects to find nothing.
    void TearDown() override { Native::MeasureFunctions()->Clear(); }

    // The entry point as the engine calls it: found by name, arguments by address.
    static RuntimeException* MeasureInvoke(void* node, float width, CSSMeasureMode widthMode, float height,
                                           CSSMeasureMode heightMode, void* result)
    {
        const cilnat::MethodInfo* method = nullptr;
        for (const cilnat::MethodInfo* m : Native::StaticClass()->methods)
            if (m->name == "CSSNodeMeasureInvoke")
                method = m;
        EXPECT_NE(method, nullptr);
        // Each slot holds the address of an argument variable, so the pointers node and result are
        // passed as pointers to pointers. The order has to follow the parameter order of the
        // invoked method.
        void* args[] = {&node, &width, &widthMode, &height, &heightMode, &result};
        RuntimeException* exception = nullptr;
        // A failed EXPECT_NE does not end the function, so the call is guarded. If the method is
        // not found, null is returned as if nothing had been raised, and the failed expectation is
        // the sign of it.
        if (method != nullptr)
            RuntimeApiInvoke(method, nullptr, args, &exception);
        return exception;
    }

    // The table gets a weak reference, which does not keep the target alive. A caller that wants
    // the function to be found later must hold its own Ref until then.
    static void Register(void* node, Ref<System::Object> target)
    {
        Native::MeasureFunctions()->Set(node, System::WeakReference::New(target));
    }
};

TEST_F(MeasureCallbackTest, WithoutAFunctionTheResultIsUntouched)
{
    unsigned char result[8];
    // Eight bytes are the two floats a measure function would fill in. The pattern makes a write
    // to either half visible, zeroes included.
    std::memset(result, 0x5A, sizeof(result));
    EXPECT_EQ(MeasureInvoke(&gNodeA, 10.0f, CSSMeasureMode::Exactly, 20.0f, CSSMeasureMode::AtMost, result), nullptr);
    for (unsigned char byte : result)
        EXPECT_EQ(byte, 0x5A);
}

TEST_F(MeasureCallbackTest, ARegisteredFunctionWritesWidthThenHeight)
{
    // Static, so that the lambda can write them without capturing anything.
    static void* seenNode;
    static float seen[2];
    static CSSMeasureMode seenModes[2];
    Ref<MeasureFunction> measure = MeasureFunction::New([](void* node, float w, CSSMeasureMode wm, float h, CSSMeasureMode hm) {
        seenNode = node;
        seen[0] = w;
        seen[1] = h;
        seenModes[0] = wm;
        seenModes[1] = hm;
        MeasureSize size;
        // The two formulas differ so that swapped arguments or swapped results would show: 10 / 2
        // gives 5 for the width and 20 + 1 gives 21 for the height.
        size.width = w / 2;
        size.height = h + 1;
        return size;
    });
    Register(&gNodeA, measure);
    float result[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(MeasureInvoke(&gNodeA, 10.0f, CSSMeasureMode::Exactly, 20.0f, CSSMeasureMode::AtMost, result), nullptr);
    EXPECT_EQ(seenNode, &gNodeA);
    EXPECT_EQ(seen[0], 10.0f);
    EXPECT_EQ(seen[1], 20.0f);
    EXPECT_EQ(seenModes[0], CSSMeasureMode::Exactly);
    EXPECT_EQ(seenModes[1], CSSMeasureMode::AtMost);
    EXPECT_EQ(result[0], 5.0f);
    EXPECT_EQ(result[1], 21.0f);
    EXPECT_EQ(result[2], -1.0f) << "two floats written, no more";
    // Another node has no function.
    EXPECT_EQ(Native::GetMeasureFunction(&gNodeB).Get(), nullptr);
}

TEST_F(MeasureCallbackTest, AMeasureFunctionMadeFromANativeFunctionCallsIt)
{
    static std::vector<float> seen;
    // A static vector keeps its contents when the test is repeated in one process, so it starts
    // out emptied.
    seen.clear();
    // The type is a plain function pointer, which a lambda converts to when it has no captures;
    // hence the static vector.
    MeasureFunction::Function native = [](void* node, float w, CSSMeasureMode wm, float h, CSSMeasureMode hm) {
        seen = {node == &gNodeA ? 1.0f : 0.0f, w, float(wm), h, float(hm)};
        MeasureSize size;
        size.width = w + 0.5f;
        size.height = h * 3;
        return size;
    };
    Ref<MeasureFunction> measure = cilnat::NativeFunction<MeasureFunction>::ToDelegate(native);
    Register(&gNodeA, measure);
    EXPECT_EQ(Native::GetMeasureFunction(&gNodeA).Get(), measure.Get());
    float result[2] = {-1.0f, -1.0f};
    EXPECT_EQ(MeasureInvoke(&gNodeA, 4.0f, CSSMeasureMode::AtMost, 2.0f, CSSMeasureMode::Exactly, result), nullptr);
    // In order: the node matched (1), width 4, AtMost as 2, height 2, Exactly as 1. This pins the
    // numeric values of the two modes as well as the argument order.
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 4.0f, 2.0f, 2.0f, 1.0f}));
    EXPECT_EQ(result[0], 4.5f);
    EXPECT_EQ(result[1], 6.0f);
    // Native code asking for the function of that delegate gets its own function back.
    EXPECT_EQ(cilnat::NativeFunction<MeasureFunction>::ToPointer(measure), native);
}

TEST_F(MeasureCallbackTest, OnlyALiveTargetOfExactlyTheMeasureClassCounts)
{
    // A function nothing else holds is gone after a collection.
    testsupport::OnTemporaryThread([] {
        // The new delegate is held by a temporary that ends with this statement, so afterwards the
        // weak reference in the table is all that refers to it.
        Register(&gNodeA, MeasureFunction::New([](void*, float, CSSMeasureMode, float, CSSMeasureMode) { return MeasureSize(); }));
    });
    testsupport::CollectTwice();
    EXPECT_EQ(Native::GetMeasureFunction(&gNodeA).Get(), nullptr);

    // A derived delegate class, or another object, is no measure function.
    Ref<ApiTests::DerivedMeasureFunction> derived = cilnat::NewObject<ApiTests::DerivedMeasureFunction>();
    // The local Ref keeps the object alive, so the null below comes from the check of its class
    // and not from a collection.
    Register(&gNodeA, derived);
    EXPECT_EQ(Native::GetMeasureFunction(&gNodeA).Get(), nullptr);
    Ref<System::Object> text = System::String::New("not a delegate");
    Register(&gNodeB, text);
    EXPECT_EQ(Native::GetMeasureFunction(&gNodeB).Get(), nullptr);
    float result[2] = {-1.0f, -1.0f};
    // Node A still has its entry of the derived class. The call treats that like no entry: nothing
    // is raised and the result keeps its -1.
    EXPECT_EQ(MeasureInvoke(&gNodeA, 1.0f, CSSMeasureMode::Undefined, 1.0f, CSSMeasureMode::Undefined, result), nullptr);
    EXPECT_EQ(result[0], -1.0f);

    // An entry holding no reference at all is a fault of whoever made it.
    Native::MeasureFunctions()->Set(&gNodeB, nullptr);
    // Here the table holds a null in place of a weak reference, which differs from a weak
    // reference whose target is gone: the call raises instead of doing nothing. The cast gives the
    // raised object the type that ClassNameOf takes.
    auto* raised = reinterpret_cast<System::Exception*>(
        MeasureInvoke(&gNodeB, 1.0f, CSSMeasureMode::Undefined, 1.0f, CSSMeasureMode::Undefined, result));
    EXPECT_EQ(ApiTests::ClassNameOf(raised), "System.NullReferenceException");
}
} // namespace
