// The math bindings of the managed value types, the curve, gradient and rectangle-offset
// records that managed objects own, and the conventions of the newer bindings.
#include <cmath>
#include <vector>

#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/bindings/NewStyleBindings.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/bindings/NativeHandleTestClasses.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Compares the parts one by one, so q and -q count as different although they are the same
// rotation; callers must expect the right sign.
void ExpectQuaternion(const Quaternionf& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

// T must have the layout of the managed value type named by className: elements are written as raw
// T values at a stride of sizeof(T).
template<class T>
Ptr NewValueArray(const char* className, const std::vector<T>& values)
{
    Ptr array = ScriptingArrayNew(ManagedClassOf("TolvaEngine", className), sizeof(T), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        *static_cast<T*>(ScriptingArrayElementPtr(array, uint32_t(i), sizeof(T))) = values[i];
    return array;
}
// Copies the elements out, so later writes to the managed array do not show in the result. T has
// to match the array's element type, as nothing here checks it.
template<class T>
std::vector<T> ValuesOf(Ptr array)
{
    std::vector<T> values(ScriptingArrayLength(array));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = *static_cast<T*>(ScriptingArrayElementPtr(array, uint32_t(i), sizeof(T)));
    return values;
}
// The object has no native record until its class's Init binding is called. Tests use it as it is
// for the missing-record cases.
Ptr NewHandleObject(const char* className) { return ScriptingObjectNew(ManagedClassOf("TolvaEngine", className)); }

using TolvaEngine::GradientAlphaKey;
using TolvaEngine::GradientColorKey;
using TolvaEngine::Keyframe;
} // namespace

TEST(MathBindings, AngleAxisNormalisesTheAxisAndRefusesAZeroOne)
{
    auto angleAxis = Binding<void(float, Vector3f*, Quaternionf*)>(
        "TolvaEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,TolvaEngine.Vector3&,TolvaEngine.Quaternion&)");
    Quaternionf q;
    Vector3f axis(0, 0, 2);
    // The axis has length 2. Normalised, it gives z = sin 45° = 0.7071; used as it is, z would be
    // 1.4142.
    angleAxis(90.0f, &axis, &q);
    const float half = std::sqrt(0.5f); // sin 45° = cos 45°
    ExpectQuaternion(q, 0, 0, half, half);
    Vector3f zero(0, 0, 0);
    // Filled with other numbers first, so that the identity must come from the call.
    q = Quaternionf(1, 2, 3, 4);
    angleAxis(90.0f, &zero, &q);
    ExpectQuaternion(q, 0, 0, 0, 1);
}

TEST(MathBindings, LerpInverseEulerSlerpAndTRS)
{
    auto lerp = Binding<void(Quaternionf*, Quaternionf*, float, Quaternionf*)>(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Lerp(TolvaEngine.Quaternion&,TolvaEngine.Quaternion&,System.Single,TolvaEngine.Quaternion&)");
    Quaternionf a = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    Quaternionf negated = -a;
    Quaternionf r;
    // The negated quaternion is the same rotation, so the blend has to flip its sign and stay at
    // a. Without the flip, halfway would be 0.5a - 0.5a, a zero quaternion.
    lerp(&a, &negated, 0.5f, &r);
    ExpectQuaternion(r, a.x, a.y, a.z, a.w);
    // t is clamped: 7 is 1.
    Quaternionf b = Quaternionf::identity();
    lerp(&a, &b, 7.0f, &r);
    ExpectQuaternion(r, 0, 0, 0, 1);

    auto inverse = Binding<void(Quaternionf*, Quaternionf*)>(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Inverse(TolvaEngine.Quaternion&,TolvaEngine.Quaternion&)");
    Quaternionf twice(1, 1, 1, 1); // length 2
    // The result is the conjugate, with the length left alone: (1, 1, 1, 1) gives (-1, -1, -1, 1),
    // still of length 2. Dividing by the squared length, 4, would give parts of 0.25.
    inverse(&twice, &r);
    ExpectQuaternion(r, -1, -1, -1, 1);
    EXPECT_FLOAT_EQ(Magnitude(r), 2.0f);

    auto toEuler = Binding<void(Quaternionf*, Vector3f*)>(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(TolvaEngine.Quaternion&,TolvaEngine.Vector3&)");
    auto fromEuler = Binding<void(Vector3f*, Quaternionf*)>(
        "TolvaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(TolvaEngine.Vector3&,TolvaEngine.Quaternion&)");
    // Angles in radians. In ZXY order x is the middle angle, and 0.3 is well within a quarter
    // turn, so the three angles can be read back without a second solution.
    Vector3f euler(0.3f, -0.7f, 1.1f);
    fromEuler(&euler, &r);
    const Quaternionf expected = EulerToQuaternion(euler, kOrderZXY);
    ExpectQuaternion(r, expected.x, expected.y, expected.z, expected.w);
    Quaternionf scaled = r * 3.0f; // read back after normalising
    Vector3f back;
    toEuler(&scaled, &back);
    EXPECT_NEAR(back.x, 0.3f, 1e-5f);
    EXPECT_NEAR(back.y, -0.7f, 1e-5f);
    EXPECT_NEAR(back.z, 1.1f, 1e-5f);
    // A length of 1e-7 is close to zero. The angles must come out as exact zeros, replacing those
    // that the previous call left in back.
    Quaternionf tiny(0, 0, 0, 1e-7f);
    toEuler(&tiny, &back);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);

    auto slerp = Binding<void(Vector3f*, Vector3f*, float, Vector3f*)>(
        "TolvaEngine.Vector3::INTERNAL_CALL_Slerp(TolvaEngine.Vector3&,TolvaEngine.Vector3&,System.Single,TolvaEngine.Vector3&)");
    Vector3f from(1, 0, 0), to(0, 2, 0), out;
    // t is clamped at both ends: -3 acts as 0 and returns from, 2 acts as 1 and returns to with
    // its length of 2 kept.
    slerp(&from, &to, -3.0f, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    slerp(&from, &to, 2.0f, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 2.0f, 1e-6f);

    auto trs = Binding<void(Vector3f*, Quaternionf*, Vector3f*, Matrix4x4f*)>(
        "TolvaEngine.Matrix4x4::INTERNAL_CALL_TRS(TolvaEngine.Vector3&,TolvaEngine.Quaternion&,TolvaEngine.Vector3&,TolvaEngine.Matrix4x4&)");
    Vector3f position(1, 2, 3), scale(2, 2, 2);
    Quaternionf identity = Quaternionf::identity();
    Matrix4x4f m;
    trs(&position, &identity, &scale, &m);
    Matrix4x4f reference;
    reference.SetTRS(position, identity, scale);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m_Data[i], reference.m_Data[i]) << i;
    // The matrix is stored column by column: index 0 is the x scale and index 12 the x
    // translation.
    EXPECT_EQ(m.m_Data[0], 2.0f);
    EXPECT_EQ(m.m_Data[12], 1.0f);
}

TEST(CurveBindings, KeysAreSortedEvaluatedAddedAndReadBack)
{
    auto init = Binding<void(Ptr, Ptr)>("TolvaEngine.AnimationCurve::Init(TolvaEngine.Keyframe[])");
    auto cleanup = Binding<void(Ptr)>("TolvaEngine.AnimationCurve::Cleanup()");
    auto evaluate = Binding<float(Ptr, float)>("TolvaEngine.AnimationCurve::Evaluate(System.Single)");
    auto addKey = Binding<int32_t(Ptr, Keyframe*)>(
        "TolvaEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal(TolvaEngine.AnimationCurve,TolvaEngine.Keyframe&)");
    auto length = Binding<int32_t(Ptr)>("TolvaEngine.AnimationCurve::get_length()");
    auto getKeys = Binding<Ptr(Ptr)>("TolvaEngine.AnimationCurve::GetKeys()");

    Ptr curve = NewHandleObject("AnimationCurve");
    // A flat-tangent bump: 0 at 0, 1 at 0.5, 0 at 1, given out of order.
    init(curve, NewValueArray<Keyframe>("Keyframe", {{1.0f, 0.0f, 0, 0}, {0.0f, 0.0f, 0, 0}, {0.5f, 1.0f, 0, 0}}));
    std::vector<Keyframe> keys = ValuesOf<Keyframe>(getKeys(curve));
    // Init sorts by time: the keys were given as 1, 0, 0.5 and come back as 0, 0.5, 1.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].time, 0.0f);
    EXPECT_EQ(keys[1].time, 0.5f);
    EXPECT_EQ(keys[2].time, 1.0f);
    // At a key the Hermite segment gives the key's value exactly.
    EXPECT_EQ(evaluate(curve, 0.5f), 1.0f);
    EXPECT_EQ(evaluate(curve, 0.0f), 0.0f);

    Keyframe duplicate{0.5f, 7.0f, 0, 0};
    // A second key at a time already taken is refused: the result is -1 and the count stays 3.
    EXPECT_EQ(addKey(curve, &duplicate), -1);
    EXPECT_EQ(length(curve), 3);
    Keyframe between{0.25f, 2.0f, 0, 0};
    // Returns the index in sorted order: among 0, 0.25, 0.5 and 1 the new key is number 1.
    EXPECT_EQ(addKey(curve, &between), 1);
    EXPECT_EQ(length(curve), 4);
    // The call at time 0 went through the old segment from 0 to 0.5. Kept in use, that segment
    // would give 0.5 here, halfway up its flat-tangent rise, and not the new key's 2.
    EXPECT_EQ(evaluate(curve, 0.25f), 2.0f) << "the evaluation cache was invalidated";

    // No keys: an empty array, not null; the curve evaluates to 0.
    Ptr empty = NewHandleObject("AnimationCurve");
    // A null key array is accepted and means no keys.
    init(empty, nullptr);
    Ptr none = getKeys(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(none), 0u);
    EXPECT_EQ(evaluate(empty, 3.0f), 0.0f);
    cleanup(empty);
    cleanup(curve);
    // The first Cleanup also clears the object's record field, so the second finds nothing to
    // free. A null object is accepted too, unlike in the other curve calls, which raise.
    cleanup(curve);
    cleanup(nullptr);
    EXPECT_EQ(NativeRecordField(curve), nullptr);
}

TEST(CurveBindings, WrapModesMapBothWaysAndAMissingCurveRaisesGetRef)
{
    auto init = Binding<void(Ptr, Ptr)>("TolvaEngine.AnimationCurve::Init(TolvaEngine.Keyframe[])");
    auto cleanup = Binding<void(Ptr)>("TolvaEngine.AnimationCurve::Cleanup()");
    auto getPre = Binding<int32_t(Ptr)>("TolvaEngine.AnimationCurve::get_preWrapMode()");
    auto setPre = Binding<void(Ptr, int32_t)>("TolvaEngine.AnimationCurve::set_preWrapMode(TolvaEngine.WrapMode)");
    auto getPost = Binding<int32_t(Ptr)>("TolvaEngine.AnimationCurve::get_postWrapMode()");
    auto setPost = Binding<void(Ptr, int32_t)>("TolvaEngine.AnimationCurve::set_postWrapMode(TolvaEngine.WrapMode)");
    Ptr curve = NewHandleObject("AnimationCurve");
    init(curve, nullptr);
    EXPECT_EQ(getPre(curve), 8) << "a new curve clamps";
    // Managed value set -> managed value read back.
    const int32_t cases[][2] = {{0, 0}, {1, 8}, {2, 2}, {3, 8}, {4, 4}, {8, 8}, {-5, 8}};
    // 0, 2, 4 and 8 come back as given; 1, 3 and -5 come back as 8, the clamp value. The curve
    // keeps its mode from case to case, but 1 and 3 follow cases that read back 0 and 2, so their
    // 8 is no leftover.
    for (const auto& c : cases)
    {
        setPre(curve, c[0]);
        EXPECT_EQ(getPre(curve), c[1]) << c[0];
        setPost(curve, c[0]);
        EXPECT_EQ(getPost(curve), c[1]) << c[0];
    }
    cleanup(curve);

    // Never passed to Init, so it is a live managed object without a native curve.
    Ptr missing = NewHandleObject("AnimationCurve");
    auto evaluate = Binding<float(Ptr, float)>("TolvaEngine.AnimationCurve::Evaluate(System.Single)");
    auto length = Binding<int32_t(Ptr)>("TolvaEngine.AnimationCurve::get_length()");
    // A missing record and a null object must look the same to the caller, for getters and setters
    // alike. The inner list is built first, so all four calls have run before the first check.
    for (Ptr self : {missing, Ptr(nullptr)})
        for (const Raised& raised : {Catch([&] { evaluate(self, 0.0f); }), Catch([&] { length(self); }),
                                     Catch([&] { getPre(self); }), Catch([&] { setPost(self, 2); })})
        {
            EXPECT_EQ(raised.className, "System.NullReferenceException");
            EXPECT_EQ(raised.message, "GetRef");
        }
}

TEST(GradientBindings, ANewGradientIsWhiteAndBadKeyArraysChangeNothing)
{
    auto init = Binding<void(Ptr)>("TolvaEngine.Gradient::Init()");
    auto cleanup = Binding<void(Ptr)>("TolvaEngine.Gradient::Cleanup()");
    auto colorKeys = Binding<Ptr(Ptr)>("TolvaEngine.Gradient::get_colorKeys()");
    auto alphaKeys = Binding<Ptr(Ptr)>("TolvaEngine.Gradient::get_alphaKeys()");
    auto setKeys = Binding<void(Ptr, Ptr, Ptr)>("TolvaEngine.Gradient::SetKeys(TolvaEngine.GradientColorKey[],TolvaEngine.GradientAlphaKey[])");
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    Ptr gradient = NewHandleObject("Gradient");
    init(gradient);

    // Run again after each refused SetKeys to prove that nothing changed. A failing ASSERT in here
    // leaves only the lambda; the test itself goes on.
    auto expectWhite = [&] {
        const std::vector<GradientColorKey> colors = ValuesOf<GradientColorKey>(colorKeys(gradient));
        ASSERT_EQ(colors.size(), 2u);
        for (const GradientColorKey& key : colors)
        {
            EXPECT_EQ(key.r, 1.0f);
            EXPECT_EQ(key.g, 1.0f);
            EXPECT_EQ(key.b, 1.0f);
            EXPECT_EQ(key.a, 1.0f);
        }
        EXPECT_EQ(colors[0].time, 0.0f);
        EXPECT_EQ(colors[1].time, 1.0f);
        const std::vector<GradientAlphaKey> alphas = ValuesOf<GradientAlphaKey>(alphaKeys(gradient));
        ASSERT_EQ(alphas.size(), 2u);
        EXPECT_EQ(alphas[0].alpha, 1.0f);
        EXPECT_EQ(alphas[1].time, 1.0f);
    };
    expectWhite();

    // One more than the eight keys a gradient can hold.
    std::vector<GradientColorKey> nine(9, GradientColorKey{0.5f, 0.0f, 0.0f, 1.0f, 0.5f});
    const Ptr validAlpha = NewValueArray<GradientAlphaKey>("GradientAlphaKey", {{0.25f, 0.0f}, {0.75f, 1.0f}});
    // The times 1, 0, 0.5 put each key in a wrong place, so sorting has to move all three. The
    // alphas of 0.1 to 0.3 are there to show that they are ignored.
    const Ptr threeColors = NewValueArray<GradientColorKey>(
        "GradientColorKey", {{1, 0, 0, 0.1f, 1.0f}, {0, 1, 0, 0.2f, 0.0f}, {0, 0, 1, 0.3f, 0.5f}});
    struct Case
    {
        Ptr colors;
        Ptr alphas;
        const char* message;
    };
    // Each case pairs one bad array with a good one, so the message must name the array at fault.
    const Case cases[] = {
        {NewValueArray("GradientColorKey", nine), validAlpha, "Max number of color keys is 8 (given 9)"},
        {threeColors, nullptr, "SetKeys: Invalid input AlphaKey array"},
        {nullptr, validAlpha, "SetKeys: Invalid input ColorKey array"},
        {threeColors, NewValueArray("GradientAlphaKey", std::vector<GradientAlphaKey>(10)), "Max number of alpha keys is 8 (given 10)"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so exactly one entry is expected each time.
        LogEntryCapture log;
        setKeys(gradient, c.colors, c.alphas);
        ASSERT_EQ(log.Entries().size(), 1u) << c.message;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        // Where only the alpha array is bad, the good colours must not be stored either: both
        // arrays are checked before the gradient is touched.
        expectWhite();
    }

    // Valid keys: stored sorted by time; colour keys read back opaque whatever the alphas.
    setKeys(gradient, threeColors, validAlpha);
    const std::vector<GradientColorKey> colors = ValuesOf<GradientColorKey>(colorKeys(gradient));
    ASSERT_EQ(colors.size(), 3u);
    // Sorted by time: green at 0, blue at 0.5, red at 1.
    EXPECT_EQ(colors[0].g, 1.0f);
    EXPECT_EQ(colors[1].b, 1.0f);
    EXPECT_EQ(colors[2].r, 1.0f);
    // 0.5 * 65535 = 32767.5 is stored as 32768 and reads back as about 0.500008, too far from 0.5
    // for this comparison to take one for the other.
    EXPECT_FLOAT_EQ(colors[1].time, 32768.0f / 65535.0f) << "times are 16-bit fractions";
    for (const GradientColorKey& key : colors)
        EXPECT_EQ(key.a, 1.0f);
    const std::vector<GradientAlphaKey> alphas = ValuesOf<GradientAlphaKey>(alphaKeys(gradient));
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0].alpha, 0.25f);
    EXPECT_EQ(alphas[1].alpha, 0.75f);

    cleanup(gradient);
    // Once the record is gone, SetKeys raises even though its arrays are valid; it does not log as
    // it does for bad arrays.
    for (const Raised& raised : {Catch([&] { colorKeys(gradient); }), Catch([&] { alphaKeys(nullptr); }),
                                 Catch([&] { setKeys(gradient, threeColors, validAlpha); })})
    {
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "GetRef");
    }
}

TEST(RectOffsetBindings, FourSidesAndTheirSums)
{
    auto init = Binding<void(Ptr)>("TolvaEngine.RectOffset::Init()");
    auto cleanup = Binding<void(Ptr)>("TolvaEngine.RectOffset::Cleanup()");
    auto setLeft = Binding<void(Ptr, int32_t)>("TolvaEngine.RectOffset::set_left(System.Int32)");
    auto setRight = Binding<void(Ptr, int32_t)>("TolvaEngine.RectOffset::set_right(System.Int32)");
    auto setTop = Binding<void(Ptr, int32_t)>("TolvaEngine.RectOffset::set_top(System.Int32)");
    auto setBottom = Binding<void(Ptr, int32_t)>("TolvaEngine.RectOffset::set_bottom(System.Int32)");
    auto getLeft = Binding<int32_t(Ptr)>("TolvaEngine.RectOffset::get_left()");
    auto getBottom = Binding<int32_t(Ptr)>("TolvaEngine.RectOffset::get_bottom()");
    auto horizontal = Binding<int32_t(Ptr)>("TolvaEngine.RectOffset::get_horizontal()");
    auto vertical = Binding<int32_t(Ptr)>("TolvaEngine.RectOffset::get_vertical()");
    Ptr offsets = NewHandleObject("RectOffset");
    init(offsets);
    EXPECT_EQ(getLeft(offsets), 0);
    EXPECT_EQ(horizontal(offsets), 0);
    setLeft(offsets, 3);
    setRight(offsets, 4);
    // Negative sides are kept as they are, so the vertical sum is -2 + 10 = 8; the horizontal one
    // is 3 + 4 = 7.
    setTop(offsets, -2);
    setBottom(offsets, 10);
    EXPECT_EQ(getLeft(offsets), 3);
    EXPECT_EQ(getBottom(offsets), 10);
    EXPECT_EQ(horizontal(offsets), 7);
    EXPECT_EQ(vertical(offsets), 8);
    cleanup(offsets);
    // Cleanup takes the record away, so a getter raises and does not read an old value.
    const Raised raised = Catch([&] { getLeft(offsets); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "GetRef");
}

TEST(NewStyleBindings, ADestroyedThisRaisesBeforeAStringArgumentIsConverted)
{
    GameObject* go = CreateGameObjectWithComponents("Gone", true, {"Transform"});
    // Fetched while the object is alive. The wrapper outlives the native object and is what a
    // script would still hold.
    Ptr dead = GetScriptingWrapper(go);
    DestroyObjectChecked(go);
    // Only keeps the managed string; the conversion waits for Get.
    ConvertScriptingStringArgOnce name(NewString("Sorting"));
    // An instance binding of the newer style: the `this` test, then its arguments.
    const Raised raised = Catch([&] {
        GetNativeObjectOrThrow(dead);
        name.Get();
    });
    // The same exception class as the record bindings raise, but without their "GetRef" text.
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "");
    EXPECT_FALSE(name.IsConverted());

    // Converted once, on the first request; a null string is the empty text.
    const core::string& first = name.Get();
    EXPECT_EQ(first, "Sorting");
    // The same address shows that the second Get returns the stored text and converts nothing
    // again.
    EXPECT_EQ(&name.Get(), &first);
    ConvertScriptingStringArgOnce none(nullptr);
    EXPECT_EQ(none.Get(), "");
}

TEST(NewStyleBindings, ArrayViewsBorrowTheManagedElements)
{
    // A null array gives an empty view and raises nothing.
    dynamic_array<Matrix4x4f> empty = ScriptingArrayView<Matrix4x4f>(nullptr);
    EXPECT_TRUE(empty.empty());
    Ptr keys = NewValueArray<Keyframe>("Keyframe", {{0, 1, 2, 3}, {4, 5, 6, 7}});
    {
        // The view points into the managed array and does not own it. The block ends its life
        // before the array is read again below.
        dynamic_array<Keyframe> view = ScriptingArrayView<Keyframe>(keys);
        ASSERT_EQ(view.size(), 2u);
        EXPECT_FALSE(view.owns_data());
        EXPECT_EQ(static_cast<void*>(view.data()), ScriptingArrayElementPtr(keys, 0, sizeof(Keyframe)));
        view[1].value = 50.0f; // writes land in the managed array
    }
    // The second key's value was 5 and now reads 50, after the view's destructor has run.
    EXPECT_EQ(ValuesOf<Keyframe>(keys)[1].value, 50.0f) << "the view freed nothing";
}

TEST(NewStyleBindings, ARecordWrapperWithoutItsRecordNamesTolvaSelf)
{
    Ptr missing = NewHandleObject("RectOffset");
    for (Ptr self : {missing, Ptr(nullptr)})
    {
        // Preset so that a call that raises nothing fails the comparison below with a readable
        // text.
        std::string parameter = "<nothing raised>";
        try
        {
            // No record is ever reached here, so a plain int32_t will do as its type.
            GetNativeRecordOrThrowArgumentNull<int32_t>(self);
        }
        catch (const cilnat::CilnatExceptionWrapper& wrapper)
        {
            // The parameter name is a field of ArgumentException, the base of
            // ArgumentNullException. It is read from the exception itself, hence the hand-written
            // catch in place of Catch.
            auto* e = static_cast<System::ArgumentException*>(wrapper.GetException());
            EXPECT_EQ(e->GetClass()->fullName, "System.ArgumentNullException");
            parameter = e->_paramName.Get() != nullptr ? e->_paramName->ToUtf8() : "<null>";
        }
        EXPECT_EQ(parameter, "_tolva_self");
    }
}

TEST(NewStyleBindings, PropertyNameIdsAreTheCRCOfTheName)
{
    auto fromString = Binding<void(Ptr, int32_t*)>(
        "TolvaEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,TolvaEngine.PropertyName&)");
    // Starts at a value that is not expected, so the 0 for a null name has to be written by the
    // call.
    int32_t id = 77;
    fromString(nullptr, &id);
    EXPECT_EQ(id, 0);
    fromString(NewString("abc"), &id);
    EXPECT_EQ(uint32_t(id), 0x352441C2u); // CRC-32 of "abc"
    // id still holds the CRC of "abc", so this 0 must be written as well; an empty name and a null
    // one share it.
    fromString(NewString(""), &id);
    EXPECT_EQ(id, 0);
}
