// The rect transform utility over real RectTransform, Transform and Camera handles whose
// engine halves are recording natives: each rect's pivot, anchors, anchored position, size,
// pose and children live in a table here, and every call the utility makes into them is
// written to NativeLog() as "<rect> <call> <values>".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "api/RecordingNatives.h"
#include "api/ui/RectTransformUtility.h"

using namespace ApiTests;
using namespace TolvaEngine;
using Utility = RectTransformUtility;

namespace
{
// What the engine would hold for one transform.
struct TransformRecord
{
    std::string name;
    Vector2 pivot, anchoredPosition, anchorMin, anchorMax, sizeDelta;
    Vector3 position;
    Quaternion rotation = Quaternion(0, 0, 0, 1);
    // Bare object pointers in index order; AddChild appends to it, and NativeChildCount and
    // NativeGetChild read it.
    std::vector<System::Object*> children;
};
// Keyed by the handle's object address, so a null or unregistered object has no entry of its own
// until something asks RecordOf for one. Map references stay valid when other records are added,
// which lets MakeRect and the natives hold one while they work.
std::map<System::Object*, TransformRecord>& Records()
{
    static std::map<System::Object*, TransformRecord> records;
    return records;
}
// Indexing creates a default record for an unseen object, which is how MakeTransform adds one.
TransformRecord& RecordOf(System::Object* self) { return Records()[self]; }
std::string NameOf(System::Object* self)
{
    if (self == nullptr)
        return "null";
    // Looks up with find rather than RecordOf, so that writing a log line never creates a record.
    // An object without a record is logged as "unknown", a null one as "null", and tests compare
    // that second text for absent cameras and canvases.
    auto it = Records().find(self);
    return it != Records().end() ? it->second.name : "unknown";
}

// %g prints six significant digits without trailing zeros, so 0.7f, stored as about 0.69999999, is
// logged as "0.7". The literal log lines in the tests depend on this.
std::string VectorText(Vector2 v) { return Format("(%g, %g)", double(v.x), double(v.y)); }
std::string VectorText(Vector3 v) { return Format("(%g, %g, %g)", double(v.x), double(v.y), double(v.z)); }

// The rect properties, one getter and one setter native per field.
constexpr char kPivot[] = "pivot";
// Named arrays because a string literal cannot be a template argument; each one is the Name of a
// getter and setter pair below.
constexpr char kAnchoredPosition[] = "anchoredPosition";
constexpr char kAnchorMin[] = "anchorMin";
constexpr char kAnchorMax[] = "anchorMax";
constexpr char kSizeDelta[] = "sizeDelta";
// The member pointer and the name are template arguments, so every field gets its own plain
// function whose address can be registered, with no captured state.
template<Vector2 TransformRecord::*Field, const char* Name>
void NativeGetRectField(System::Object* self, Vector2* value)
{
    Record(NameOf(self) + " get " + Name);
    *value = RecordOf(self).*Field;
}
template<Vector2 TransformRecord::*Field, const char* Name>
void NativeSetRectField(System::Object* self, Vector2* value)
{
    // The " set " in the middle is what Writes() searches for, so a change to this text must be
    // made there too.
    Record(NameOf(self) + " set " + Name + " " + VectorText(*value));
    RecordOf(self).*Field = *value;
}

void NativeGetPosition(System::Object* self, Vector3* value)
{
    Record(NameOf(self) + " get position");
    *value = RecordOf(self).position;
}
void NativeGetRotation(System::Object* self, Quaternion* value)
{
    Record(NameOf(self) + " get rotation");
    *value = RecordOf(self).rotation;
}
// Pose only (no scale): the point relative to the position, turned back by the rotation.
void NativeInverseTransformPoint(System::Object* self, Vector3* point, Vector3* result)
{
    // Logs the incoming point, which lets a test check which world point the utility passed on.
    Record(NameOf(self) + " InverseTransformPoint " + VectorText(*point));
    const TransformRecord& record = RecordOf(self);
    // For a unit quaternion the conjugate is the inverse. With the rect at (10, 5, 0) and a
    // quarter turn about z, the point (30, 40, 0) is first (20, 35, 0) relative to the position,
    // then (35, -20, 0) once turned back.
    const Quaternion& q = record.rotation;
    *result = Quaternion(-q.x, -q.y, -q.z, q.w) * (*point - record.position);
}
int32_t NativeChildCount(System::Object* self)
{
    Record(NameOf(self) + " get childCount");
    return int32_t(RecordOf(self).children.size());
}
System::Object* NativeGetChild(System::Object* self, int32_t index)
{
    // Logged under the parent's name, so fetching a child does not count as touching that child in
    // Touched().
    Record(Format("%s GetChild %d", NameOf(self).c_str(), index));
    // at() throws std::out_of_range for an index outside the list instead of reading past its end.
    return RecordOf(self).children.at(size_t(index));
}

// The camera projects by moving points 1000 right and 2000 up.
void NativeWorldToScreenPoint(System::Object* camera, Vector3* position, Vector3* result)
{
    // Starts with the fixed word "camera", not the camera's name, so Touched("camera") finds a
    // projection by whichever camera was passed.
    Record("camera WorldToScreenPoint " + NameOf(camera) + " " + VectorText(*position));
    *result = Vector3(position->x + 1000, position->y + 2000, position->z);
}

// The answer depends on the sign of x alone, so a test picks true or false with the point it
// passes; rect and camera are logged and may be null.
bool NativeContains(System::Object* rect, Vector2* point, System::Object* camera)
{
    Record("contains " + NameOf(rect) + " " + VectorText(*point) + " " + NameOf(camera));
    return point->x > 0;
}
void NativePixelAdjustPoint(Vector2* point, System::Object* element, System::Object* canvas, Vector2* output)
{
    // The output is logged before it is overwritten, which shows what the utility left in it when
    // it made the call.
    Record("adjust point " + VectorText(*point) + " " + NameOf(element) + " " + NameOf(canvas) + " output " + VectorText(*output));
    *output = Vector2(std::round(point->x), std::round(point->y));
}
// Returns a fixed rect whatever the input, so a matching result proves that the native's output
// was handed back.
void NativePixelAdjustRect(System::Object* rect, System::Object* canvas, Rect* output)
{
    Record("adjust rect " + NameOf(rect) + " " + NameOf(canvas) + " output " +
           Format("%g %g %g %g", double(output->get_x()), double(output->get_y()), double(output->get_width()),
                  double(output->get_height())));
    *output = Rect(1, 2, 30, 40);
}

// A handle of class T with its record; alive unless dead is set (the engine object gone).
template<class T>
Ref<T> MakeTransform(const char* name, bool dead = false)
{
    Ref<T> handle = LiveHandle<T>();
    // The managed object stays usable while its engine pointer is null, which is the state the
    // utility has to treat like null.
    if (dead)
        handle->cachedPtr = nullptr;
    // Destroyed handles get a name as well, so that Touched() can prove no call reached them.
    RecordOf(handle.Get()).name = name;
    return handle;
}

// Filled by position in brace lists: pivot, anchored position, anchorMin, anchorMax, size delta.
// Reordering the fields would silently change every layout in the tests.
struct Layout
{
    Vector2 pivot, position, anchorMin, anchorMax, size;
};
// Writes the five rect fields straight into the record, so building a rect adds nothing to
// NativeLog(). Pose and children are not set here; tests that need them write the record or call
// AddChild.
Ref<RectTransform> MakeRect(const char* name, const Layout& layout)
{
    Ref<RectTransform> rect = MakeTransform<RectTransform>(name);
    TransformRecord& record = RecordOf(rect.Get());
    record.pivot = layout.pivot;
    record.anchoredPosition = layout.position;
    record.anchorMin = layout.anchorMin;
    record.anchorMax = layout.anchorMax;
    record.sizeDelta = layout.size;
    return rect;
}
// Links one way, from parent to child; no record knows its parent.
void AddChild(Ref<Transform> parent, Ref<Transform> child) { RecordOf(parent.Get()).children.push_back(child.Get()); }

// Allows four float steps of difference, which is strict close to zero: an expected 0 does not
// match a leftover of 1e-7. Points that went through a rotation are therefore compared with an
// absolute tolerance instead.
void ExpectVector(Vector2 actual, Vector2 expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}
// Uses an absolute tolerance because rays and plane hits carry rounding from the quaternion
// arithmetic.
void ExpectVector(Vector3 actual, Vector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}
// Reads the record rather than the property getters, so the check leaves the log as it was and
// Writes() or Touched() can still be used after it.
void ExpectLayout(Ref<RectTransform> rect, const Layout& expected, const std::string& what)
{
    const TransformRecord& r = RecordOf(rect.Get());
    ExpectVector(r.pivot, expected.pivot, what + ": pivot");
    ExpectVector(r.anchoredPosition, expected.position, what + ": anchoredPosition");
    ExpectVector(r.anchorMin, expected.anchorMin, what + ": anchorMin");
    ExpectVector(r.anchorMax, expected.anchorMax, what + ": anchorMax");
    ExpectVector(r.sizeDelta, expected.size, what + ": sizeDelta");
}

// The recorded writes, in order.
std::vector<std::string> Writes()
{
    std::vector<std::string> writes;
    for (const std::string& line : NativeLog())
        if (line.find(" set ") != std::string::npos)
            writes.push_back(line);
    return writes;
}
// Whether any recorded call was made on the named transform.
bool Touched(const std::string& name)
{
    // rfind with position 0 tests for a prefix. The added space ends the name, so "rect" does not
    // match a transform called "rectangle", and a caller may also pass a name with a call, such as
    // "rect InverseTransformPoint".
    for (const std::string& line : NativeLog())
        if (line.rfind(name + " ", 0) == 0)
            return true;
    return false;
}

// Sine and cosine of 45 degrees, so (0, 0, kHalf, kHalf) is a quarter turn about z and (0, kHalf,
// 0, kHalf) one about y.
const float kHalf = std::sqrt(0.5f);

class ApiRectTransformUtility : public testing::Test
{
public:
    // Runs once before the first test of the suite. The string must match the name under which the
    // engine class looks up its native, and the function's parameters must match that native's
    // signature.
    static void SetUpTestSuite()
    {
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_get_pivot", &NativeGetRectField<&TransformRecord::pivot, kPivot>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_set_pivot", &NativeSetRectField<&TransformRecord::pivot, kPivot>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_get_anchoredPosition",
                       &NativeGetRectField<&TransformRecord::anchoredPosition, kAnchoredPosition>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_set_anchoredPosition",
                       &NativeSetRectField<&TransformRecord::anchoredPosition, kAnchoredPosition>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_get_anchorMin", &NativeGetRectField<&TransformRecord::anchorMin, kAnchorMin>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_set_anchorMin", &NativeSetRectField<&TransformRecord::anchorMin, kAnchorMin>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_get_anchorMax", &NativeGetRectField<&TransformRecord::anchorMax, kAnchorMax>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_set_anchorMax", &NativeSetRectField<&TransformRecord::anchorMax, kAnchorMax>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_get_sizeDelta", &NativeGetRectField<&TransformRecord::sizeDelta, kSizeDelta>);
        RegisterNative("TolvaEngine.RectTransform::INTERNAL_set_sizeDelta", &NativeSetRectField<&TransformRecord::sizeDelta, kSizeDelta>);
        RegisterNative("TolvaEngine.Transform::INTERNAL_get_position", &NativeGetPosition);
        RegisterNative("TolvaEngine.Transform::INTERNAL_get_rotation", &NativeGetRotation);
        RegisterNative("TolvaEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &NativeInverseTransformPoint);
        RegisterNative("TolvaEngine.Transform::get_childCount", &NativeChildCount);
        RegisterNative("TolvaEngine.Transform::GetChild", &NativeGetChild);
        RegisterNative("TolvaEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &NativeWorldToScreenPoint);
        RegisterNative("TolvaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint", &NativeContains);
        RegisterNative("TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", &NativePixelAdjustPoint);
        RegisterNative("TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect", &NativePixelAdjustRect);
    }
    // Clears the log but not Records(), so a test starts without earlier calls while the records
    // of earlier handles stay in the map.
    void SetUp() override { NativeLog().clear(); }
};
} // namespace

TEST_F(ApiRectTransformUtility, WithoutACameraScreenPointsRunAlongPlusZOntoRectanglesFacingTheScreen)
{
    // A destroyed camera counts as none.
    const Ref<Camera> cameras[] = {nullptr, MakeTransform<Camera>("destroyed camera", true)};
    // The screen point and the rect's pose go in; world is where the ray should meet the rect's
    // plane, local the same point seen from the rect.
    struct Case
    {
        const char* what;
        Vector2 screen;
        Vector3 position;
        Quaternion rotation;
        Vector3 world;
        Vector2 local;
    };
    // In the first case the ray starts at (30, 40, -100), runs along +z and meets the plane z = 0
    // after 100 units at (30, 40, 0); less the position (10, 5, 0) that is (20, 35) locally. The
    // half turn about y negates local x, giving -30, and shows that a plane hit from its back
    // still counts. At z 50 the distance is 150.
    const Case cases[] = {
        {"at z 0", {30, 40}, {10, 5, 0}, {0, 0, 0, 1}, {30, 40, 0}, {20, 35}},
        {"negative point", {-12.5f, 7}, {0, 0, 0}, {0, 0, 0, 1}, {-12.5f, 7, 0}, {-12.5f, 7}},
        {"turned in the screen's plane", {30, 40}, {10, 5, 0}, {0, 0, kHalf, kHalf}, {30, 40, 0}, {35, -20}},
        {"seen from behind", {30, 40}, {0, 0, 0}, {0, 1, 0, 0}, {30, 40, 0}, {-30, 40}},
        {"further away", {30, 40}, {0, 0, 50}, {0, 0, 0, 1}, {30, 40, 50}, {30, 40}},
    };
    for (Ref<Camera> camera : cameras)
    {
        for (const Case& c : cases)
        {
            Ray ray = Utility::ScreenPointToRay(camera, c.screen);
            ExpectVector(ray.get_origin(), Vector3(c.screen.x, c.screen.y, -100), c.what);
            ExpectVector(ray.get_direction(), Vector3(0, 0, 1), c.what);

            Ref<RectTransform> rect = MakeRect("rect", {});
            RecordOf(rect.Get()).position = c.position;
            RecordOf(rect.Get()).rotation = c.rotation;
            // Drops what earlier queries logged, so the exact comparison below covers this one
            // call.
            NativeLog().clear();
            // Starts at nines so that a result the utility failed to write cannot pass for a
            // correct one.
            Vector3 world(9, 9, 9);
            EXPECT_TRUE(Utility::ScreenPointToWorldPointInRectangle(rect, c.screen, camera, world)) << c.what;
            ExpectVector(world, c.world, c.what);
            // Two reads, rotation first, and no camera call: the plane comes from the rect's pose
            // alone.
            EXPECT_EQ(NativeLog(), (std::vector<std::string>{"rect get rotation", "rect get position"})) << c.what;

            Vector2 local(9, 9);
            EXPECT_TRUE(Utility::ScreenPointToLocalPointInRectangle(rect, c.screen, camera, local)) << c.what;
            EXPECT_NEAR(local.x, c.local.x, 1e-4f) << c.what;
            EXPECT_NEAR(local.y, c.local.y, 1e-4f) << c.what;
            ASSERT_FALSE(NativeLog().empty());
            // The conversion to local space is the last native call and receives the world hit,
            // not the screen point.
            EXPECT_EQ(NativeLog().back(), "rect InverseTransformPoint " + VectorText(c.world)) << c.what;
        }
        // Without a camera, x and y pass through unchanged and z is dropped.
        ExpectVector(Utility::WorldToScreenPoint(camera, Vector3(7, -8, 55)), Vector2(7, -8), "no camera");
    }
    // The destroyed camera's projection above would have left a line starting with "camera " if it
    // had reached the native.
    EXPECT_FALSE(Touched("camera"));
}

TEST_F(ApiRectTransformUtility, EdgeOnOrBehindRectanglesGiveFalseAndZeroPoints)
{
    struct Case
    {
        const char* what;
        Quaternion rotation;
        Vector3 position;
    };
    // The rotated normal's z is 1 - 2(x² + y²), which for a rotation of halves is 1 - 2 * 0.5 = 0:
    // the ray along z runs parallel to the plane. In the last two cases the plane lies at distance
    // -200 + 100 = -100 and at -100 + 100 = 0 from the origin at z -100, so a distance of exactly
    // 0 is a miss too.
    const Case cases[] = {
        {"edge-on, normal along x", Quaternion(0, kHalf, 0, kHalf), Vector3(0, 0, 0)},
        // A third of a turn about (1, 1, 1) takes z to x, two thirds take it to y, exactly.
        {"edge-on, normal along -x", Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Vector3(3, 4, 5)},
        {"edge-on, normal along -y", Quaternion(-0.5f, -0.5f, -0.5f, 0.5f), Vector3(0, 0, 0)},
        {"behind the ray's origin", Quaternion(0, 0, 0, 1), Vector3(0, 0, -200)},
        {"through the ray's origin", Quaternion(0, 0, 0, 1), Vector3(0, 0, -100)},
    };
    for (const Case& c : cases)
    {
        Ref<RectTransform> rect = MakeRect("rect", {});
        RecordOf(rect.Get()).rotation = c.rotation;
        RecordOf(rect.Get()).position = c.position;
        NativeLog().clear();
        Vector3 world(9, 9, 9);
        Vector2 local(9, 9);
        EXPECT_FALSE(Utility::ScreenPointToWorldPointInRectangle(rect, Vector2(30, 40), nullptr, world)) << c.what;
        EXPECT_FALSE(Utility::ScreenPointToLocalPointInRectangle(rect, Vector2(30, 40), nullptr, local)) << c.what;
        // A miss overwrites the nines with zero, so callers cannot tell a miss from a hit at the
        // origin without the returned bool.
        ExpectVector(world, Vector3(0, 0, 0), c.what);
        ExpectVector(local, Vector2(0, 0), c.what);
        // On a miss the local point is a plain zero; the zero world point is not converted into
        // the rect's space.
        EXPECT_FALSE(Touched("rect InverseTransformPoint")) << c.what;
    }

    Vector3 world(9, 9, 9);
    System::Exception* e = CatchManaged([&] { Utility::ScreenPointToWorldPointInRectangle(nullptr, Vector2(1, 1), nullptr, world); });
    EXPECT_EQ(ClassNameOf(e), "System.NullReferenceException");
    // The out value is zero although the call raised, so it is cleared before the null rect is
    // used.
    ExpectVector(world, Vector3(0, 0, 0), "null rect");
    Vector2 local(9, 9);
    e = CatchManaged([&] { Utility::ScreenPointToLocalPointInRectangle(nullptr, Vector2(1, 1), nullptr, local); });
    EXPECT_EQ(ClassNameOf(e), "System.NullReferenceException");
    ExpectVector(local, Vector2(0, 0), "null rect");
}

TEST_F(ApiRectTransformUtility, WithACameraWorldPointsProjectThroughIt)
{
    Ref<Camera> camera = MakeTransform<Camera>("main");
    // The native adds 1000 and 2000: 7 becomes 1007 and -8 becomes 1992. The z of 55 reaches the
    // native but not the result.
    ExpectVector(Utility::WorldToScreenPoint(camera, Vector3(7, -8, 55)), Vector2(1007, 1992), "camera");
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"camera WorldToScreenPoint main (7, -8, 55)"}));
}

namespace
{
// The pivot is off-centre and the anchors are not symmetric on either axis, so a swapped or
// skipped component shows up in the comparison.
const Layout kOriginal{{0.2f, 0.7f}, {15, -4}, {0.1f, 0.3f}, {0.4f, 0.9f}, {100, 20}};
// kOriginal mirrored on x, then on y.
const Layout kMirrored[] = {
    {{0.8f, 0.7f}, {-15, -4}, {0.6f, 0.3f}, {0.9f, 0.9f}, {100, 20}},
    {{0.2f, 0.3f}, {15, 4}, {0.1f, 0.1f}, {0.4f, 0.7f}, {100, 20}},
};
} // namespace

TEST_F(ApiRectTransformUtility, MirroringTwiceRestoresPivotPositionAndAnchors)
{
    for (int32_t axis : {0, 1})
    {
        const std::string what = Format("axis %d", axis);
        Ref<RectTransform> rect = MakeRect("rect", kOriginal);
        Ref<RectTransform> child = MakeRect("child", kOriginal);
        AddChild(rect, child);
        NativeLog().clear();

        Utility::MirrorLayoutOnAxis(rect, axis, false, false);
        // On x the pivot becomes 1 - 0.2 = 0.8 and the position -15. The anchors trade places as
        // they are mirrored: the new min is 1 - 0.4 = 0.6 and the new max 1 - 0.1 = 0.9, which
        // keeps min below max.
        ExpectLayout(rect, kMirrored[axis], what);
        EXPECT_FALSE(Touched("child")) << what;
        const Layout& m = kMirrored[axis];
        // Fixes both the order and the number of writes; sizeDelta is missing because mirroring
        // leaves the size alone.
        EXPECT_EQ(Writes(), (std::vector<std::string>{"rect set pivot " + VectorText(m.pivot), "rect set anchoredPosition " + VectorText(m.position),
                                                      "rect set anchorMin " + VectorText(m.anchorMin),
                                                      "rect set anchorMax " + VectorText(m.anchorMax)}))
            << what;

        Utility::MirrorLayoutOnAxis(rect, axis, false, false);
        // Mirroring twice is not exact in floats: 0.1f comes back as about 0.10000002, three float
        // steps off, which the comparison's four steps still accept.
        ExpectLayout(rect, kOriginal, what + ", twice");
    }

    // Another axis raises at the first pivot, a child's when recursive, before any write.
    Ref<RectTransform> rect = MakeRect("rect", kOriginal);
    AddChild(rect, MakeRect("child", kOriginal));
    NativeLog().clear();
    System::Exception* e = CatchManaged([&] { Utility::MirrorLayoutOnAxis(rect, 2, false, true); });
    EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(MessageOf(e), "Invalid Vector2 index!");
    // Children are mirrored before their parent, so the child raises first and neither of the two
    // has been changed by then.
    EXPECT_TRUE(Writes().empty());
    ExpectLayout(rect, kOriginal, "axis 2");
}

TEST_F(ApiRectTransformUtility, MirroringWithKeepMovesOnlyTheOwnPivotButChildrenFully)
{
    Ref<RectTransform> rect = MakeRect("rect", kOriginal);
    Ref<RectTransform> child = MakeRect("child", kOriginal);
    Ref<RectTransform> grandchild = MakeRect("grandchild", kOriginal);
    // A Transform that is not a RectTransform, placed first among the children to show that the
    // walk continues past it.
    Ref<Transform> plain = MakeTransform<Transform>("plain");
    Ref<RectTransform> destroyed = MakeTransform<RectTransform>("destroyed", true);
    AddChild(rect, plain);
    AddChild(rect, child);
    AddChild(rect, destroyed);
    AddChild(child, grandchild);

    Utility::MirrorLayoutOnAxis(rect, 1, true, false);
    // With keep set, the pivot's y goes from 0.7 to 0.3 while position and anchors stay.
    ExpectLayout(rect, {kMirrored[1].pivot, kOriginal.position, kOriginal.anchorMin, kOriginal.anchorMax, kOriginal.size}, "keep");
    EXPECT_FALSE(Touched("child"));

    NativeLog().clear();
    Utility::MirrorLayoutOnAxis(rect, 1, true, true);
    // The second mirroring brings the rect's own pivot back to 0.7, so the rect matches kOriginal
    // again while its descendants are mirrored for the first time.
    ExpectLayout(rect, kOriginal, "keep, recursive");
    // Keep is not handed down: child and grandchild change position and anchors as well as pivot.
    ExpectLayout(child, kMirrored[1], "child");
    ExpectLayout(grandchild, kMirrored[1], "grandchild");
    // Transforms that are not rect transforms, and destroyed ones, are passed over.
    EXPECT_FALSE(Touched("plain"));
    EXPECT_FALSE(Touched("destroyed"));
    // Deepest first, the rect's own pivot last.
    const std::vector<std::string> writes = Writes();
    // Four writes for the grandchild, four for the child and one for the rect's own pivot, which
    // puts the first line of each at index 0, 4 and 8.
    ASSERT_EQ(writes.size(), 9u);
    EXPECT_EQ(writes[0].rfind("grandchild set pivot", 0), 0u);
    EXPECT_EQ(writes[4].rfind("child set pivot", 0), 0u);
    EXPECT_EQ(writes[8], "rect set pivot " + VectorText(kOriginal.pivot));

    NativeLog().clear();
    Utility::MirrorLayoutOnAxis(nullptr, 0, false, true);
    Utility::MirrorLayoutOnAxis(destroyed, 0, false, true);
    // Null and destroyed rects return without raising and without a single native call, not even a
    // read of childCount.
    EXPECT_TRUE(NativeLog().empty());
}

TEST_F(ApiRectTransformUtility, SwappingAxesTransposesSizeAndPositioning)
{
    Ref<RectTransform> rect = MakeRect("rect", kOriginal);
    // A square with symmetric anchors looks the same.
    const Layout square{{0.5f, 0.5f}, {0, 0}, {0, 0}, {1, 1}, {30, 30}};
    Ref<RectTransform> child = MakeRect("child", square);
    AddChild(rect, child);

    Utility::SwapLayoutAxes(rect, false, true);
    // Each pair has its components exchanged: the size (100, 20) becomes (20, 100) and the
    // position (15, -4) becomes (-4, 15).
    const Layout swapped{{0.7f, 0.2f}, {-4, 15}, {0.3f, 0.1f}, {0.9f, 0.4f}, {20, 100}};
    ExpectLayout(rect, swapped, "swapped");
    ExpectLayout(child, square, "square child");
    const std::vector<std::string> writes = Writes();
    // The child's writes come earlier in the log, so the last five belong to the rect. Pivot and
    // size are written before position and anchors.
    EXPECT_EQ(std::vector<std::string>(writes.end() - 5, writes.end()),
              (std::vector<std::string>{"rect set pivot (0.7, 0.2)", "rect set sizeDelta (20, 100)", "rect set anchoredPosition (-4, 15)",
                                        "rect set anchorMin (0.3, 0.1)", "rect set anchorMax (0.9, 0.4)"}));

    NativeLog().clear();
    Utility::SwapLayoutAxes(rect, true, false);
    // With keep, the second swap returns pivot and size to the original while position and anchors
    // stay as the first swap left them.
    ExpectLayout(rect, {kOriginal.pivot, swapped.position, swapped.anchorMin, swapped.anchorMax, kOriginal.size}, "keep");
    EXPECT_EQ(Writes(), (std::vector<std::string>{"rect set pivot (0.2, 0.7)", "rect set sizeDelta (100, 20)"}));

    NativeLog().clear();
    Utility::SwapLayoutAxes(nullptr, false, true);
    EXPECT_TRUE(NativeLog().empty());
}

TEST_F(ApiRectTransformUtility, HitTestAndPixelSnappingAreTheEnginesWithClearedResults)
{
    Ref<RectTransform> rect = MakeRect("rect", {});
    Ref<Camera> camera = MakeTransform<Camera>("main");
    Ref<Canvas> canvas = MakeTransform<Canvas>("canvas");
    EXPECT_TRUE(Utility::RectangleContainsScreenPoint(rect, Vector2(3, 4), camera));
    // A null rect and a null camera go through to the native, which answers false here because x
    // is -3.
    EXPECT_FALSE(Utility::RectangleContainsScreenPoint(nullptr, Vector2(-3, 4), nullptr));
    ExpectVector(Utility::PixelAdjustPoint(Vector2(1.4f, 2.6f), rect, canvas), Vector2(1, 3), "point");
    Rect adjusted = Utility::PixelAdjustRect(rect, nullptr);
    EXPECT_EQ(adjusted, Rect(1, 2, 30, 40));
    // The zero outputs show that the utility clears the result before each adjust call. Passing no
    // canvas is logged as "null" and does not stop the call.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"contains rect (3, 4) main", "contains null (-3, 4) null",
                                                     "adjust point (1.4, 2.6) rect canvas output (0, 0)",
                                                     "adjust rect rect null output 0 0 0 0"}));
}

TEST_F(ApiRectTransformUtility, MembersAreRegisteredOverTheRealComponentClasses)
{
    const cilnat::ClassInfo* klass = cilnat::ClassOf<Utility>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->image->name, "TolvaEngine.UIModule.dll");
    std::vector<std::string> signatures;
    // Rebuilds each method as name(type,type) from the runtime's metadata; a by-reference
    // parameter's type name ends in "&".
    for (const cilnat::MethodInfo* method : klass->methods)
    {
        std::string text = method->name + "(";
        for (size_t i = 0; i < method->parameters.size(); ++i)
            text += (i != 0 ? "," : "") + cilnat::TypeName(method->parameters[i]);
        signatures.push_back(text + ")");
    }
    const char* expected[] = {
        "RectangleContainsScreenPoint(TolvaEngine.RectTransform,TolvaEngine.Vector2,TolvaEngine.Camera)",
        "PixelAdjustPoint(TolvaEngine.Vector2,TolvaEngine.Transform,TolvaEngine.Canvas)",
        "PixelAdjustRect(TolvaEngine.RectTransform,TolvaEngine.Canvas)",
        "ScreenPointToWorldPointInRectangle(TolvaEngine.RectTransform,TolvaEngine.Vector2,TolvaEngine.Camera,TolvaEngine.Vector3&)",
        "ScreenPointToLocalPointInRectangle(TolvaEngine.RectTransform,TolvaEngine.Vector2,TolvaEngine.Camera,TolvaEngine.Vector2&)",
        "ScreenPointToRay(TolvaEngine.Camera,TolvaEngine.Vector2)",
        "WorldToScreenPoint(TolvaEngine.Camera,TolvaEngine.Vector3)",
        "MirrorLayoutOnAxis(TolvaEngine.RectTransform,System.Int32,System.Boolean,System.Boolean)",
        "SwapLayoutAxes(TolvaEngine.RectTransform,System.Boolean,System.Boolean)",
        "SwapComponents(TolvaEngine.Vector2)",
        "INTERNAL_CALL_RectangleContainsScreenPoint(TolvaEngine.RectTransform,TolvaEngine.Vector2&,TolvaEngine.Camera)",
        "INTERNAL_CALL_PixelAdjustPoint(TolvaEngine.Vector2&,TolvaEngine.Transform,TolvaEngine.Canvas,TolvaEngine.Vector2&)",
        "INTERNAL_CALL_PixelAdjustRect(TolvaEngine.RectTransform,TolvaEngine.Canvas,TolvaEngine.Rect&)",
    };
    // Checks that each expected signature is present; further methods on the class do not fail the
    // test.
    for (const char* signature : expected)
        EXPECT_NE(std::find(signatures.begin(), signatures.end(), signature), signatures.end()) << signature;

    // Called as a script or the engine calls it: the rect as the object, the out point by address.
    const cilnat::MethodInfo* local = System::TypeOps::FindMethod(klass, "ScreenPointToLocalPointInRectangle",
                                                                  System::Reflection::BindingFlags::Static |
                                                                      System::Reflection::BindingFlags::Public);
    ASSERT_NE(local, nullptr);
    Ref<RectTransform> rect = MakeRect("rect", {});
    RecordOf(rect.Get()).position = Vector3(10, 5, 0);
    Vector2 screen(30, 40);
    Vector2 localPoint(9, 9);
    // Objects are passed as the pointer itself and value types by address, so the null entry is
    // the camera argument and the last one receives the out point.
    void* args[] = {rect.Get(), &screen, nullptr, &localPoint};
    RuntimeException* exception = nullptr;
    // The instance is null because the method is static. A managed exception would come back
    // through the last argument.
    RuntimeObject* result = RuntimeApiInvoke(local, nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // The bool result comes back boxed and has to be unboxed before it can be read.
    EXPECT_TRUE(*static_cast<bool*>(RuntimeApiValueUnbox(result)));
    // (30, 40) less the rect's position (10, 5) gives (20, 35), the same as the direct call in the
    // first test.
    ExpectVector(localPoint, Vector2(20, 35), "invoked");
}
