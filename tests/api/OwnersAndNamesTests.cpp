// Keyframes and the two native owners (curves and gradients) through recording natives;
// property names, playable handles and the connect module's callbacks.
#include <gtest/gtest.h>

#include <cstdio>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/analytics/ConnectCallbacks.h"
#include "api/curves/AnimationCurve.h"
#include "api/curves/Gradient.h"
#include "api/playables/PlayableHandle.h"
#include "api/properties/PropertyName.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"
#include "core/hash/CRC32.h"

using namespace ApiTests;
using namespace TolvaEngine;
using cilnat::NewObject;

TEST(ApiAnimationCurve, CreateLinearBuildsSlopedKeysAndTheWrappersReachTheNatives)
{
    NativeLog().clear();
    Ref<AnimationCurve> curve = AnimationCurve::CreateLinear(0, 0, 1, 2);
    // The slope is (2 - 0) / (1 - 0) = 2. The log prints time, value, incoming slope and outgoing
    // slope, so the 2 appears on the inner sides only and the outer slopes stay 0.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"Curve Init 2 keys", "key 0 0 0 2", "key 1 2 2 0"}));
    // The recording native hands out this made-up address. It stands for the native curve and is
    // only compared here.
    EXPECT_EQ(curve->m_Ptr, reinterpret_cast<void*>(uintptr_t(0x1000)));
    EXPECT_EQ(curve->Evaluate(0.5f), 1.0f);

    NativeLog().clear();
    Keyframe key(0.25f, 3.0f);
    EXPECT_EQ(key.get_slopeMode(), 0);
    // The setter is expected to have no effect, so the getter answers 0 before and after it.
    key.set_slopeMode(3);
    EXPECT_EQ(key.get_slopeMode(), 0);
    EXPECT_EQ(curve->AddKey(key), 1);
    EXPECT_EQ(key.get_time(), 0.25f);
    char expected[64];
    // The address differs from run to run and the form of %p depends on the platform, so the
    // expected text is built here with the same format.
    std::snprintf(expected, sizeof(expected), "Curve AddKey %p 0.25", static_cast<void*>(curve.Get()));
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{expected}));

    // Equal times: an infinite slope, no check.
    NativeLog().clear();
    AnimationCurve::CreateLinear(1, 0, 1, 2);
    // Entry 0 is the Init line, so entry 1 is the first key. Its outgoing slope is 2 / 0, which is
    // infinity in float arithmetic.
    EXPECT_EQ(NativeLog()[1], "key 1 0 0 inf");

    NativeLog().clear();
    NewObject<AnimationCurve>();
    // A curve made without keys still reaches the native Init, and the count is logged as -1
    // rather than 0. The gradient test below shows the same mark for a null array.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"Curve Init -1 keys"}));
}

TEST(ApiAnimationCurve, WithoutANativeCurveEvaluateRaises)
{
    // The switch is on only while the constructor runs. Natives() is shared state, so leaving it
    // set would break curves made later.
    Natives().curveInitFails = true;
    Ref<AnimationCurve> curve = NewObject<AnimationCurve>();
    Natives().curveInitFails = false;
    // Construction itself succeeds without a native curve, and the failure surfaces at the first
    // use as a managed exception.
    System::Exception* e = CatchManaged([&] { curve->Evaluate(0.0f); });
    EXPECT_EQ(ClassNameOf(e), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(e), "GetRef");
}

TEST(ApiAnimationCurve, FinalizerCleansUpAndPassesOnWhatCleanupRaises)
{
    Ref<AnimationCurve> curve = NewObject<AnimationCurve>();
    NativeLog().clear();
    // Finalize is called by hand here, so the test doesn't depend on when a collector would run
    // it.
    curve->Finalize();
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"Curve Cleanup"}));
    // The pointer is cleared after cleanup, so the object no longer refers to the released native
    // curve.
    EXPECT_EQ(curve->m_Ptr, nullptr);

    Natives().cleanupRaises = true;
    // This is the second Finalize on the same object. It still reaches the cleanup native although
    // m_Ptr is already null, and the exception raised there comes out to the caller.
    System::Exception* e = CatchManaged([&] { curve->Finalize(); });
    Natives().cleanupRaises = false;
    EXPECT_EQ(MessageOf(e), "cleanup failed");
    // The unregistered bindings raise rather than run.
    e = CatchManaged([&] { curve->get_length(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}

TEST(ApiGradient, KeyLayoutsAndTheBindingsOfAGradient)
{
    // A colour key is four floats of colour plus one float of time, 20 bytes, and an alpha key is
    // two floats, 8 bytes. Neither has padding, and an added field would change these sizes.
    EXPECT_EQ(cilnat::ClassOf<GradientColorKey>()->valueSize, 20);
    EXPECT_EQ(cilnat::ClassOf<GradientAlphaKey>()->valueSize, 8);
    GradientColorKey colorKey(Color::get_red(), 0.3f);
    EXPECT_EQ(colorKey.keyColor.r, 1.0f);
    EXPECT_EQ(colorKey.keyTime, 0.3f);

    NativeLog().clear();
    Ref<Gradient> gradient = NewObject<Gradient>();
    auto colors = cilnat::Array<GradientColorKey>::New(9);
    gradient->SetKeys(colors, nullptr);
    // The null alpha array is logged as -1 and the nine colour keys go through uncut, so the
    // wrapper leaves any limit on the count to the native side.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"Gradient Init", "Gradient SetKeys 0x1000 9 -1"}));
    auto alphas = gradient->get_alphaKeys();
    // ASSERT stops the test here if the count is wrong, because the next line indexes the second
    // element.
    ASSERT_EQ(alphas->Length(), 2);
    EXPECT_EQ((*alphas)[1].keyTime, 1.0f);
}

TEST(ApiPropertyName, IdsAreTheCrcOfTheName)
{
    const uint32_t crc = ComputeCRC32("abc", 3);
    // Pinning the checksum to a literal keeps the test from merely comparing ComputeCRC32 with
    // itself.
    EXPECT_EQ(crc, 0x352441C2u);
    PropertyName fromText(System::String::New("abc"));
    EXPECT_EQ(uint32_t(fromText.id), crc);
    // Only the id is compared, so a name built from text equals one built directly from the
    // number.
    EXPECT_TRUE(fromText == PropertyName(int32_t(crc)));
    EXPECT_TRUE(PropertyName::op_Implicit(System::String::New("abc")) == fromText);
    EXPECT_EQ(fromText.GetHashCode(), int32_t(crc));
    EXPECT_TRUE(fromText.Equals(Ref<System::Object>(PropertyName(int32_t(crc)))));
    // A boxed integer with the same bits is not a PropertyName, so Equals refuses it.
    EXPECT_FALSE(fromText.Equals(Ref<System::Object>(int32_t(crc))));
    EXPECT_TRUE(PropertyName::op_Inequality(fromText, PropertyName(0)));
    // The text shows the id, because the original string can't be recovered from a checksum.
    EXPECT_EQ(Utf8(PropertyName(42).ToString()), "PropertyName:42");
}

TEST(ApiPropertyName, ItsPropertyNameConstructorCopiesTheId)
{
    // The constructor is looked up by its parameter type, which tells the copying one apart from
    // those taking a string or an integer.
    Ref<System::Reflection::ConstructorInfo> copy = System::TypeOps::GetConstructor(
        System::TypeOps::Of(cilnat::ClassOf<PropertyName>()), {cilnat::ClassOf<PropertyName>()});
    ASSERT_NE(copy.Get(), nullptr);
    // Run as the runtime runs a value type's constructor: on the value in place.
    PropertyName source(1234);
    PropertyName copied;
    void* arguments[] = {&source};
    // The invoker gets the address of the uninitialised-by-name target as its instance and an
    // array of pointers to the arguments. For a value type each pointer leads to the value itself,
    // not to a box.
    copy->m_Impl->invoker(copy->m_Impl, &copied, arguments);
    EXPECT_EQ(copied.GetHashCode(), 1234);
}

TEST(ApiPlayables, HandlesCompareByPointerAndVersion)
{
    using namespace TolvaEngine::Playables;
    PlayableOutputHandle null = PlayableOutputHandle::get_Null();
    EXPECT_EQ(null.m_Version, INT32_MAX);
    // Both pointers are null here, and the versions alone (INT32_MAX against 0) make the handles
    // differ.
    EXPECT_FALSE(PlayableOutputHandle::op_Equality(null, PlayableOutputHandle::Make(nullptr, 0)));
    EXPECT_TRUE(PlayableOutput::get_Null().Equals(PlayableOutput(null)));
    // Pointer and version both match, but the boxed value is a PlayableHandle and not an output
    // handle, so Equals says no.
    EXPECT_FALSE(null.Equals(Ref<System::Object>(PlayableHandle::Make(nullptr, INT32_MAX))));
    EXPECT_TRUE(null.Equals(Ref<System::Object>(null)));
    EXPECT_EQ(null.GetHashCode(), INT32_MAX);
    // The two handle types use different versions for their null value, 10 here and INT32_MAX
    // above, so one can't be assumed from the other.
    EXPECT_EQ(PlayableHandle::get_Null().m_Version, 10);

    NativeLog().clear();
    PlayableHandle handle = PlayableHandle::Make(reinterpret_cast<void*>(uintptr_t(0x10)), 3);
    EXPECT_TRUE(handle.IsValid());
    char expected[64];
    // The log records the address of the handle variable itself, which shows that IsValid passes
    // the handle by address and not as a copy.
    std::snprintf(expected, sizeof(expected), "IsValid %p", static_cast<void*>(&handle));
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{expected}));
}

TEST(ApiConnectCallbacks, CallbacksRunSubscribersOnlyWhenThereAreAny)
{
    using Analytics::AnalyticsSessionInfo;
    using Analytics::AnalyticsSessionState;
    // The subscriber fields are static and outlive a test, so they are emptied before the case
    // without subscribers.
    AnalyticsSessionInfo::sessionStateChanged = nullptr;
    RemoteSettings::updated = nullptr;
    // CatchManaged returns null when nothing was raised: calling back with no subscribers must be
    // a silent no-op.
    EXPECT_EQ(CatchManaged([] { AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::kSessionStarted, 1, 2, true); }),
              nullptr);
    EXPECT_EQ(CatchManaged([] { RemoteSettings::CallOnUpdate(); }), nullptr);

    NativeLog().clear();
    AnalyticsSessionInfo::sessionStateChanged = AnalyticsSessionInfo::SessionStateChanged::New(
        [](AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed) {
            NativeLog().push_back("session " + std::to_string(int(state)) + " " + std::to_string(id) + " " +
                                  std::to_string(elapsed) + " " + (changed ? "changed" : "same"));
        });
    RemoteSettings::updated = RemoteSettings::UpdatedHandler::New([] { NativeLog().push_back("updated"); });
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::kSessionPaused, 7, 1500, false);
    RemoteSettings::CallOnUpdate();
    // The paused state prints as 2, and the id and elapsed time arrive in the order they were
    // passed. Each callback ran its subscriber once.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"session 2 7 1500 same", "updated"}));
    // The lambdas would otherwise stay subscribed and write into the log of later tests.
    AnalyticsSessionInfo::sessionStateChanged = nullptr;
    RemoteSettings::updated = nullptr;

    // The engine finds the callbacks by name in the connect module's image.
    const cilnat::ClassInfo* info = cilnat::ClassOf<AnalyticsSessionInfo>();
    EXPECT_EQ(info->image->name, "TolvaEngine.TolvaConnectModule.dll");
    // The plus sign separates a nested type from its outer type in a full name, so a lookup with a
    // dot there would not match this string.
    EXPECT_EQ(cilnat::ClassOf<AnalyticsSessionInfo::SessionStateChanged>()->fullName,
              "TolvaEngine.Analytics.AnalyticsSessionInfo+SessionStateChanged");
}
