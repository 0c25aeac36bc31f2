// The merged bindings of clip sets: merge, order, classification, per-clip tables and the
// value list, over clips built here; the open-addressing table the merge inserts into.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/BalanceAllocator.h"
#include "animation/ClipConstantBuilder.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/bindings/MergedBindingSet.h"
#include "animation/clips/AnimationClip.h"
#include "animation/module/AnimationScriptCalls.h"
#include "animation/runtime/BindingNameTable.h"
#include "core/hash/CRC32.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;

// Clip descs name only the members a case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace clip_set_test
{
// The numeric order of these type IDs matters to the expectations below, because non-transform
// bindings are sorted by it: 23, then 95, then 114.
constexpr int32_t kTransform = 4;
constexpr int32_t kMeshRenderer = 23;
constexpr int32_t kMonoBehaviour = 114;
constexpr int32_t kAnimator = 95;

uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

// The script is given as an instance ID, with 0 for none. The defaults describe a plain float
// curve, so a call names only what its case is about.
GenericBinding Bind(int32_t typeID, uint32_t path, uint32_t attribute, uint8_t customType = 0, uint8_t pptr = 0, uint8_t isInt = 0,
                    int32_t script = 0)
{
    GenericBinding b;
    b.typeID = typeID;
    b.path = path;
    b.attribute = attribute;
    b.customType = customType;
    b.isPPtrCurve = pptr;
    b.isIntCurve = isInt;
    b.script.SetInstanceID(script);
    return b;
}
GenericBinding Position(uint32_t path) { return Bind(kTransform, path, kBindTransformPosition); }
// The path is 0 for every float, so two floats of one type differ only in their attribute.
GenericBinding Float(uint32_t attribute, int32_t typeID = kMeshRenderer) { return Bind(typeID, 0, attribute); }

// A clip's curves: the first `dense` curves sampled (one frame), then the constants.
struct ClipDesc
{
    // Puts a null pointer in the clip list at this position.
    bool null = false;
    // The clip gets its bindings and objects but no muscle constant, so it has no curves to
    // evaluate.
    bool noConstant = false;
    // The order is the curve order. A position, scale or Euler rotation takes three curves in a
    // row, a quaternion four and a float one, so the curves must add up to dense plus constants.
    std::vector<GenericBinding> bindings;
    uint32_t dense = 0;
    std::vector<float> constants;
    // Pairs of a position in the constant's index array and the curve number stored there.
    std::vector<std::pair<int32_t, int32_t>> index;
    // Instance IDs that the clip's object-reference curves choose from.
    std::vector<int32_t> objects;
};

// Owns the clips and the curve data they point into.
class ClipRig
{
public:
    explicit ClipRig(const std::vector<ClipDesc>& descs)
    {
        for (const ClipDesc& desc : descs)
        {
            if (desc.null)
            {
                // A null description keeps its place, so entry i of a built set still belongs to
                // description i.
                clips.push_back(nullptr);
                continue;
            }
            AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
            // The name carries the clip's position in the list, the first being clip0; the log
            // test below looks for that name.
            clip->SetName(("clip" + std::to_string(clips.size())).c_str());
            owned.push_back(clip);
            clips.push_back(clip);
            for (const GenericBinding& b : desc.bindings)
                clip->GetBindingConstant().genericBindings.push_back(b);
            for (int32_t id : desc.objects)
            {
                ObjectReference r;
                r.SetInstanceID(id);
                clip->GetBindingConstant().pptrCurveMapping.push_back(r);
            }
            // The bindings are already in place here, so such a clip tests that they are ignored
            // for want of a constant and not because there are none.
            if (desc.noConstant)
                continue;
            // Each builder is allocated on its own because the clip's constant will point into it;
            // growing the vector moves only the pointers, not the builders.
            builders.push_back(std::make_unique<ClipConstantBuilder>());
            ClipConstantBuilder& builder = *builders.back();
            if (desc.dense != 0)
                builder.Dense({std::vector<float>(desc.dense, 0.5f)}, 30, 0);
            builder.Constants(desc.constants);
            ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
            // The constant only refers to the builder's data, so the builder has to outlive every
            // use of the clip.
            constant->m_Clip.Set(&builder.GetClip());
            for (auto [generic, value] : desc.index)
                constant->m_IndexArray[generic] = value;
        }
    }
    // The clips are destroyed in the destructor body, before the members, so the builders they
    // point into are still there.
    ~ClipRig()
    {
        for (AnimationClip* clip : owned)
            DestroySingleObject(clip);
    }
    // A copy would hold the same clip pointers and destroy each of them a second time.
    ClipRig(const ClipRig&) = delete;
    ClipRig& operator=(const ClipRig&) = delete;

    // What the build functions are given, null entries included; `owned` holds only the clips to
    // destroy.
    dynamic_array<AnimationClip*> clips{kMemTest};

private:
    std::vector<AnimationClip*> owned;
    std::vector<std::unique_ptr<ClipConstantBuilder>> builders;
};

// Builds, checks, and frees through the same allocator (every block must come back).
struct BuiltSet
{
    explicit BuiltSet(const ClipRig& rig) : set(BuildClipSetBindings(rig.clips, allocator)) {}
    ~BuiltSet()
    {
        // Because the check sits in the destructor, every test that uses a BuiltSet also tests
        // that destroying the set returns each block.
        DestroyClipSetBindings(set, allocator);
        EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks left";
    }
    // The index is the clip's position in the list given to the build, null clips included.
    const ClipBindingEntry& Entry(size_t i) const { return set->m_ClipBindings->m_Entries[i]; }
    std::vector<float> Constants() const { return std::vector<float>(set->m_ConstantValues, set->m_ConstantValues + set->m_ConstantValueCount); }
    // Must be declared before `set`: members are initialised in declaration order, and building
    // the set already uses the allocator.
    BalanceAllocator allocator;
    AnimationSet* set;
};

struct EdgeCase
{
    const char* name;
    std::vector<ClipDesc> clips;
    std::function<void(const BuiltSet&)> check;
};

TEST(ClipSetBindingsTest, EdgeCases)
{
    const uint32_t hips = Crc("Hips");
    const uint32_t gravity = GetBindingNameID(kGravityWeightBindingName);
    // The built-in name's ID is the plain CRC32 of its text, so a clip's attribute hash can be
    // compared with it directly.
    ASSERT_EQ(gravity, Crc("GravityWeight"));
    const std::vector<EdgeCase> cases = {
        {"equal constants within 1e-6 stay constant",
         {{.bindings = {Position(hips)}, .constants = {1, 2, 3}}, {.bindings = {Position(hips)}, .constants = {1, 2, 3.0000005f}}},
         [&](const BuiltSet& b) {
             EXPECT_EQ(b.set->m_TransformBindingCount, 1u);
             // An index of 0 says that no transform varies: the bindings from this index on are
             // constant.
             EXPECT_EQ(b.set->m_FirstConstantTransformIndex, 0u);
             // The third values differ by about 5e-7, below the tolerance. The set keeps the first
             // clip's 3 exactly, not an average.
             EXPECT_EQ(b.Constants(), (std::vector<float>{1, 2, 3}));
             EXPECT_EQ(b.Entry(0).m_PositionCurves[0], 0);
             EXPECT_EQ(b.Entry(1).m_PositionCurves[0], 0);
             EXPECT_EQ(b.Entry(0).m_CurveCount, 0u); // nothing to evaluate
         }},
        {"different constants vary",
         {{.bindings = {Position(hips)}, .constants = {1, 2, 3}}, {.bindings = {Position(hips)}, .constants = {1, 2, 3.1f}}},
         [&](const BuiltSet& b) {
             EXPECT_EQ(b.set->m_TransformBindingCount, 1u);
             // The index equals the binding count, so the constant part of the list is empty and
             // no constant values are stored.
             EXPECT_EQ(b.set->m_FirstConstantTransformIndex, 1u);
             EXPECT_TRUE(b.Constants().empty());
             // The x, y and z curves of the position must now be evaluated in each clip, where the
             // equal constants above needed none.
             EXPECT_EQ(b.Entry(1).m_CurveCount, 3u);
         }},
        {"dense in one clip, constant in the other varies",
         {{.bindings = {Position(hips)}, .dense = 3}, {.bindings = {Position(hips)}, .constants = {1, 2, 3}}},
         [&](const BuiltSet& b) {
             // One sampled curve is enough to make the binding vary, whatever constants the other
             // clip holds.
             EXPECT_EQ(b.set->m_FirstConstantTransformIndex, 1u);
             EXPECT_TRUE(b.Constants().empty());
         }},
        {"a quaternion and an Euler rotation on one path merge",
         {{.bindings = {Bind(kTransform, hips, kBindTransformRotation)}, .dense = 4},
          {.bindings = {Position(7), Bind(kTransform, hips, kBindTransformEuler, 3)}, .dense = 6}},
         [&](const BuiltSet& b) {
             // Two bindings, not three: the rotations on "Hips" become one, and the position on
             // path 7 stays apart. Positions and rotations have their own tables, so each is entry
             // 0 of its own.
             ASSERT_EQ(b.set->m_TransformBindingCount, 2u);
             const ClipBindingEntry& a = b.Entry(0);
             const ClipBindingEntry& e = b.Entry(1);
             EXPECT_EQ(a.m_RotationCurves[0], 0);
             EXPECT_EQ(a.m_EulerCurves[0], -1);
             EXPECT_EQ(a.m_EulerOrders[0], 0);
             EXPECT_EQ(e.m_RotationCurves[0], -1);
             // In the second clip curves 0 to 2 are the position, so the Euler rotation starts at
             // curve 3. A clip fills either the quaternion or the Euler table for a rotation, and
             // the other one holds -1.
             EXPECT_EQ(e.m_EulerCurves[0], 3);
             // The rotation order comes from the binding's custom type, here 3.
             EXPECT_EQ(e.m_EulerOrders[0], 3);
             EXPECT_EQ(e.m_PositionCurves[0], 0);
             EXPECT_EQ(a.m_PositionCurves[0], -1);
         }},
        {"a float missing from one clip reads -1 there",
         {{.bindings = {Float(11), Float(12)}, .dense = 2}, {.bindings = {Float(12)}, .dense = 1}},
         [&](const BuiltSet& b) {
             ASSERT_EQ(b.set->m_FloatBindingCount, 2u);
             EXPECT_EQ(b.set->m_FloatBindings[0].attribute, 11u);
             EXPECT_EQ(b.Entry(0).m_FloatCurves[0], 0);
             EXPECT_EQ(b.Entry(0).m_FloatCurves[1], 1);
             // Tables are indexed by merged binding, not by curve. Attribute 11 is binding 0,
             // which this clip lacks, and attribute 12 is binding 1, found in its curve 0.
             EXPECT_EQ(b.Entry(1).m_FloatCurves[0], -1);
             EXPECT_EQ(b.Entry(1).m_FloatCurves[1], 0);
         }},
        {"only null clips give empty lists and null tables",
         {{.null = true}, {.null = true}},
         [&](const BuiltSet& b) {
             EXPECT_EQ(b.set->m_FloatBindingCount + b.set->m_TransformBindingCount + b.set->m_IntegerBindingCount, 0u);
             EXPECT_EQ(b.set->m_FloatBindings, nullptr);
             EXPECT_EQ(b.set->m_ConstantValues, nullptr);
             // Null clips still get an entry each, so positions in the list stay aligned with the
             // caller's clips.
             ASSERT_EQ(b.set->m_ClipBindings->m_ClipCount, 2u);
             for (size_t i = 0; i < 2; ++i)
             {
                 EXPECT_EQ(b.Entry(i).m_Clip, nullptr);
                 EXPECT_EQ(b.Entry(i).m_FloatCurves, nullptr);
                 EXPECT_EQ(b.Entry(i).m_PositionCurves, nullptr);
                 EXPECT_EQ(b.Entry(i).m_CurveCount, 0u);
             }
             EXPECT_EQ(b.set->m_ClipBindings->m_ValueConstant->m_Count, 0u);
             EXPECT_EQ(b.set->m_ClipBindings->m_GravityFloatIndex, -1);
             EXPECT_EQ(b.set->m_ClipBindings->m_ReferenceStride, 4);
         }},
        {"the gravity weight float sets the gravity index",
         {{.bindings = {Float(gravity, kAnimator), Float(5, kMeshRenderer)}, .dense = 2}},
         [&](const BuiltSet& b) {
             ASSERT_EQ(b.set->m_FloatBindingCount, 2u);
             EXPECT_EQ(b.set->m_FloatBindings[1].attribute, gravity); // typeID 23 sorts first
             // The index refers to the sorted float list, not to the clip's curves: the gravity
             // weight is curve 0 of the clip but float 1 of the set.
             EXPECT_EQ(b.set->m_ClipBindings->m_GravityFloatIndex, 1);
         }},
        {"a clip with a constant and no bindings",
         {{.bindings = {Float(11)}, .dense = 1}, {.constants = {1, 2, 3}, .index = {{20, 2}}}},
         [&](const BuiltSet& b) {
             // This clip has a constant, so it gets a table, filled with -1. A null clip or one
             // without a constant gets no table at all.
             EXPECT_EQ(b.Entry(1).m_FloatCurves[0], -1);
             // Without bindings the count comes from the index array: entry 20 uses curve 2, so
             // curves 0 to 2 must be evaluated.
             EXPECT_EQ(b.Entry(1).m_CurveCount, 3u);
             EXPECT_EQ(b.Entry(1).m_ObjectReferenceTable, nullptr);
         }},
        {"root curves set the root motion flag; a clip without a constant takes no part",
         {{.bindings = {Float(11)}, .dense = 1, .index = {{7, 0}}}, {.noConstant = true, .bindings = {Float(99)}}},
         [&](const BuiltSet& b) {
             // Index entry 7 holds curve 0, and a used root entry is enough for the flag even
             // though no binding describes it.
             EXPECT_TRUE(b.set->m_ClipBindings->m_HasRootMotion);
             // Only attribute 11 is counted; attribute 99 belongs to the clip without a constant.
             EXPECT_EQ(b.set->m_FloatBindingCount, 1u);
             EXPECT_EQ(b.Entry(1).m_FloatCurves, nullptr);
             EXPECT_NE(b.Entry(1).m_Clip, nullptr); // kept even without tables
             EXPECT_EQ(b.Entry(1).m_CurveCount, 0u);
         }},
        {"humanoid values are left out; discrete values: enums first, then objects",
         {{.bindings = {Bind(kMeshRenderer, 1, 77, 0, 1), Bind(kMonoBehaviour, 1, 78, 0, 0, 1), Bind(kAnimator, 0, 20, 8), Float(5)},
           .dense = 4,
           .objects = {1001, 1002}}},
         [&](const BuiltSet& b) {
             // The clip's curves are 0 object reference, 1 enum, 2 humanoid and 3 float. The
             // humanoid one appears in none of the three lists.
             ASSERT_EQ(b.set->m_ObjectReferenceBindingCount, 1u);
             ASSERT_EQ(b.set->m_IntegerBindingCount, 1u);
             EXPECT_EQ(b.set->m_FloatBindingCount, 1u);
             const ClipBindingEntry& e = b.Entry(0);
             // The object curve sorts first (type 23), yet takes the slot after the enum.
             EXPECT_EQ(e.m_IntCurves[0], 1);
             EXPECT_EQ(e.m_ObjectReferenceFlags[0], 0);
             EXPECT_EQ(e.m_IntCurves[1], 0);
             EXPECT_EQ(e.m_ObjectReferenceFlags[1], 1);
             // The curve number still counts the humanoid curve that was left out; renumbering it
             // to 2 would read the wrong value.
             EXPECT_EQ(e.m_FloatCurves[0], 3);
             EXPECT_EQ(e.m_CurveCount, 4u);
             ASSERT_EQ(e.m_ObjectReferenceCount, 2u);
             // The clip's object references are held as plain instance IDs in their old order, so
             // a curve's value can index them.
             EXPECT_EQ(e.m_ObjectReferenceTable[1], 1002);
             const ValueArrayConstant* values = b.set->m_ClipBindings->m_ValueConstant;
             // The value list holds the float, then the enum, then the object reference.
             ASSERT_EQ(values->m_Count, 3u);
             const ValueConstant* v = values->m_ValueArray.Get();
             EXPECT_EQ(v[0].m_ID, 5u);
             EXPECT_EQ(v[1].m_ID, 78u);
             EXPECT_EQ(v[1].m_Index, 0u);
             EXPECT_EQ(v[2].m_ID, 77u);
             EXPECT_EQ(v[2].m_Type, 3u);
             // Enums and object references share one run of discrete indices, so the object
             // follows the enum's 0 with 1.
             EXPECT_EQ(v[2].m_Index, 1u);
         }},
    };
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rig is declared before the set and so destroyed after it, as the set's entries point
        // at the rig's clips.
        ClipRig rig(c.clips);
        BuiltSet built(rig);
        ASSERT_NE(built.set, nullptr);
        c.check(built);
    }
}

// The clip's curves are 0 to 2 the sampled scale, 3 to 5 the position of path 5, 6 to 9 its
// rotation, 10 to 12 the position of path 3 and 13 the float. The constants therefore begin at
// curve 3.
TEST(ClipSetBindingsTest, ValueListAndLists)
{
    // Varying transforms, then constant ones; positions, rotations and scales numbered apart.
    ClipRig rig({{.bindings = {Bind(kTransform, 9, kBindTransformScale), Position(5), Bind(kTransform, 5, kBindTransformRotation),
                               Position(3), Float(40)},
                  .dense = 3,
                  .constants = {1, 1, 1, 0, 0, 0, 1, 4, 5, 6, 0.25f}}});
    BuiltSet b(rig);
    ASSERT_NE(b.set, nullptr);
    ASSERT_EQ(b.set->m_TransformBindingCount, 4u);
    // Binding 0 varies and bindings 1 to 3 are constant. Scale would come last by type, but
    // varying bindings are placed ahead of all constant ones.
    EXPECT_EQ(b.set->m_FirstConstantTransformIndex, 1u);
    const AnimationSetTransformBinding* t = b.set->m_TransformBindings;
    EXPECT_EQ(t[0].m_PathHash, 9u); // the only varying one
    EXPECT_EQ(t[0].m_Type, 3);
    EXPECT_EQ(t[1].m_PathHash, 3u); // constant positions by path, then the rotation
    EXPECT_EQ(t[2].m_PathHash, 5u);
    EXPECT_EQ(t[3].m_Type, 2);
    // The constants follow the sorted bindings, not the clip: path 3 gives 4, 5, 6, then path 5
    // gives 1, 1, 1, then the rotation gives its four values.
    EXPECT_EQ(b.Constants(), (std::vector<float>{4, 5, 6, 1, 1, 1, 0, 0, 0, 1}));
    const ValueConstant* v = b.set->m_ClipBindings->m_ValueConstant->m_ValueArray.Get();
    ASSERT_EQ(b.set->m_ClipBindings->m_ValueConstant->m_Count, 5u);
    // The float comes first here, and the transforms follow in their sorted order.
    EXPECT_EQ(v[0].m_ID, 40u);
    EXPECT_EQ(v[0].m_Type, 1u);
    EXPECT_EQ(v[1].m_Type, 8u);
    EXPECT_EQ(v[1].m_Index, 0u);
    EXPECT_EQ(v[2].m_Type, 6u);
    EXPECT_EQ(v[2].m_Index, 0u);
    EXPECT_EQ(v[3].m_Type, 6u);
    // Numbering runs within each kind: the two positions get 0 and 1, while the scale and the
    // rotation each start again at 0.
    EXPECT_EQ(v[3].m_Index, 1u);
    EXPECT_EQ(v[4].m_Type, 7u);
    EXPECT_EQ(v[4].m_Index, 0u);
    // The float is the last binding and varies: everything up to it is evaluated.
    EXPECT_EQ(b.Entry(0).m_CurveCount, 14u);
}

TEST(ClipSetBindingsTest, CurveCountIsCappedAtTheClipsCurves)
{
    // A stray index array entry far past the clip's curves.
    ClipRig rig({{.bindings = {Float(11)}, .dense = 1, .constants = {2}, .index = {{30, 5000}}}});
    BuiltSet b(rig);
    ASSERT_NE(b.set, nullptr);
    EXPECT_EQ(b.Entry(0).m_CurveCount, 2u);
}

TEST(ClipSetBindingsTest, CurvesPastTheTableRangeStayUnbound)
{
    // The tables hold int16_t, whose largest value is 32767. With 32770 curves, numbers 32768 and
    // 32769 no longer fit.
    constexpr uint32_t kCount = 32770;
    ClipDesc desc;
    desc.dense = kCount;
    // Attributes rise with the curve number, so sorting keeps the order and table entry i is
    // expected to hold i.
    for (uint32_t i = 0; i < kCount; ++i)
        desc.bindings.push_back(Float(i + 100)); // clear of 2 and 4, which name one rotation
    // Both clips exceed the range, which is what makes the check for a single message meaningful.
    ClipRig rig({desc, desc});
    // Has to be in place before the build, which is when the message is logged.
    LogCapture log;
    BuiltSet b(rig);
    ASSERT_NE(b.set, nullptr);
    // The bindings past the range stay in the merged list; only their table entries become -1,
    // instead of wrapping to a negative curve number.
    ASSERT_EQ(b.set->m_FloatBindingCount, kCount);
    const int16_t* table = b.Entry(0).m_FloatCurves;
    EXPECT_EQ(table[32767], 32767);
    EXPECT_EQ(table[32768], -1);
    EXPECT_EQ(table[32769], -1);
    EXPECT_EQ(log.Count("Clip clip0 has more curves than a clip set can index; the bindings past curve 32767 are skipped"), 1u);
    // The shorter text leaves out the clip's name, so a second message about clip1 would be
    // counted too.
    EXPECT_EQ(log.Count("has more curves than a clip set can index"), 1u); // once per build
}

// Refuses one allocation request after another, so the build fails at each of its stages in turn.
// Once `refuse` passes the number of requests the build makes, it succeeds and the loop checks the
// ordinary release.
TEST(ClipSetBindingsTest, OutOfMemoryFreesEverything)
{
    ClipRig rig({{.bindings = {Position(1), Float(2)}, .dense = 4}, {.bindings = {Float(2)}, .constants = {3}}});
    for (int refuse = 0; refuse < 40; ++refuse)
    {
        BalanceAllocator allocator;
        allocator.refuseAt = refuse;
        AnimationSet* set = BuildClipSetBindings(rig.clips, allocator);
        if (set == nullptr)
        {
            // Checked before the destroy call: a failed build returns null and must already have
            // given back everything it had allocated.
            EXPECT_TRUE(allocator.live.empty()) << "refused request " << refuse;
        }
        // Also reached after a failed build, so destroying a null set has to be harmless.
        DestroyClipSetBindings(set, allocator);
        EXPECT_TRUE(allocator.live.empty());
    }
}

TEST(ClipSetBindingsTest, FromClipReferences)
{
    ClipRig rig({{.bindings = {Float(3)}, .dense = 1}});
    AnimationClipVector references(kMemTest);
    references.resize_initialized(2);
    references[0].SetInstanceID(rig.clips[0]->GetInstanceID());
    // A reference that resolves to no object acts like a null clip: its entry stays in place with
    // a null m_Clip, and the build goes on.
    references[1].SetInstanceID(123456); // names nothing
    BalanceAllocator allocator;
    AnimationSet* set = BuildClipSetBindingsFromClipReferences(references, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_ClipBindings->m_Entries[0].m_Clip, rig.clips[0]);
    EXPECT_EQ(set->m_ClipBindings->m_Entries[1].m_Clip, nullptr);
    EXPECT_EQ(set->m_FloatBindingCount, 1u);
    DestroyClipSetBindings(set, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

// ---- Merge order and identity ------------------------------------------------------------------
class SameClassScripts final : public IAnimationScriptCalls
{
public:
    // Scripts 10 and 12 are of one class, 14 of another; other IDs are no loaded script.
    AnimationScriptClass GetScriptAssetClass(int32_t id) override
    {
        // Equal pointers mean the same class. Null is returned for every other ID, which is how a
        // script that is not loaded looks to the comparison.
        return id == 10 || id == 12 ? &m_A : id == 14 ? &m_B : nullptr;
    }
    AnimationScriptClass GetObjectClass(const void*) override { return nullptr; }
    AnimationScriptClass GetParentClass(AnimationScriptClass) override { return nullptr; }
    void GetFields(AnimationScriptClass, std::vector<AnimationScriptField>&) override {}
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass) override { return nullptr; }
    bool ClassHasParent(AnimationScriptClass, AnimationScriptClass) override { return false; }
    bool ClassHasAttribute(AnimationScriptClass, AnimationScriptClass) override { return false; }

private:
    // Used only for their two distinct addresses.
    int m_A = 0, m_B = 0;
};

MergedBinding Merged(const GenericBinding& key, int32_t state = kMergedStateVarying)
{
    StartAnimationObjectModel();
    MergedBinding m;
    m.key = key;
    // Derived from the key, not passed in, so the flag cannot disagree with the binding it
    // describes.
    m.isTransform = IsTransformBinding(key);
    m.state = state;
    return m;
}

// Each case isolates one step of the ordering. Often the first binding is larger in a later
// criterion, such as path 9 against path 1, so it can win only through the criterion that is
// named.
TEST(ClipSetBindingsTest, MergeOrder)
{
    struct Case
    {
        const char* name;
        MergedBinding first, second;
    };
    // Signedness is tested with values that would swap places: -5 read as unsigned would sort
    // after 23, and path 0x80000000 read as signed would sort before 1. Type ID 1 is below the
    // transform's 4, yet transforms still come first.
    const Case cases[] = {
        {"varying before constant", Merged(Float(9), kMergedStateVarying), Merged(Position(1), kMergedStateConstant)},
        {"transforms by attribute", Merged(Position(9)), Merged(Bind(kTransform, 1, kBindTransformRotation))},
        {"Euler counts as rotation", Merged(Bind(kTransform, 9, kBindTransformEuler)), Merged(Bind(kTransform, 1, kBindTransformScale))},
        {"then by path", Merged(Bind(kTransform, 1, kBindTransformEuler)), Merged(Bind(kTransform, 2, kBindTransformRotation))},
        {"transforms before others", Merged(Bind(kTransform, 9, kBindTransformScale)), Merged(Bind(1, 0, 0))},
        {"typeID (signed)", Merged(Bind(-5, 9, 9)), Merged(Bind(kMeshRenderer, 0, 0))},
        {"isPPtrCurve", Merged(Bind(kMeshRenderer, 9, 9, 9)), Merged(Bind(kMeshRenderer, 0, 0, 0, 1))},
        {"customType", Merged(Bind(kMeshRenderer, 9, 9, 1)), Merged(Bind(kMeshRenderer, 0, 0, 2))},
        {"path (unsigned)", Merged(Bind(kMeshRenderer, 1, 9)), Merged(Bind(kMeshRenderer, 0x80000000u, 0))},
        {"script (signed)", Merged(Bind(kMonoBehaviour, 1, 9, 0, 0, 0, -4)), Merged(Bind(kMonoBehaviour, 1, 0, 0, 0, 0, 2))},
        {"attribute with 4 as 2", Merged(Bind(kMeshRenderer, 1, 4)), Merged(Bind(kMeshRenderer, 1, 3))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both directions are checked, because two bindings that compare as equal would pass the
        // second expectation alone. Sorting needs a strict order.
        EXPECT_TRUE(MergedBindingLess(c.first, c.second));
        EXPECT_FALSE(MergedBindingLess(c.second, c.first));
    }
}

TEST(ClipSetBindingsTest, BindingIdentity)
{
    SameClassScripts scripts;
    // Uninstalls the calls in its destructor, so they are removed even when an ASSERT leaves the
    // test early. It is declared after `scripts` and so destroyed first, and the global pointer
    // never outlives its object.
    struct Installed
    {
        explicit Installed(IAnimationScriptCalls* calls) { SetAnimationScriptCalls(calls); }
        ~Installed() { SetAnimationScriptCalls(nullptr); }
    } installed(&scripts);
    struct Case
    {
        const char* name;
        GenericBinding a, b;
        bool same;
    };
    // Two scripts match by class, not by ID: 10 and 12 are the same binding, 10 and 14 are not.
    // Scripts 30 and 32 both resolve to null and must still differ, so comparing the classes alone
    // would not be enough.
    const Case cases[] = {
        {"rotation attributes 2 and 4, custom types ignored", Bind(kTransform, 1, 2, 0), Bind(kTransform, 1, 4, 5), true},
        {"custom type compared otherwise", Bind(kMeshRenderer, 1, 7, 0), Bind(kMeshRenderer, 1, 7, 1), false},
        {"enum flag not compared", Bind(kMonoBehaviour, 1, 7, 0, 0, 1), Bind(kMonoBehaviour, 1, 7), true},
        {"scripts of one class", Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 10), Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 12), true},
        {"scripts of two classes", Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 10), Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 14), false},
        {"unresolved scripts", Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 30), Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 32), false},
        {"a script and none", Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 10), Bind(kMonoBehaviour, 1, 7), false},
        {"object-reference flag", Bind(kMeshRenderer, 1, 7, 0, 1), Bind(kMeshRenderer, 1, 7), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AreSameBinding(c.a, c.b), c.same);
        if (c.same)
        {
            // Equal bindings must hash alike, or a lookup would start at another slot and insert a
            // duplicate. The reverse is not required, so differing pairs are not checked.
            EXPECT_EQ(HashBinding(c.a), HashBinding(c.b));
        }
    }
    // The path is combined by XOR with the attribute copied into both 16-bit halves: 3 times 65537
    // is 0x30003, which gives 0x31237. The type ID takes no part.
    EXPECT_EQ(HashBinding(Bind(kMeshRenderer, 0x1234, 3)), 0x1234u ^ (3u * 65537u));
    // Attribute 4 is hashed as 2, hence 0x20002, because the two name the same rotation.
    EXPECT_EQ(HashBinding(Bind(kTransform, 0x1234, 4)), 0x1234u ^ 0x20002u);

    // Scripts of one class merge into one float binding.
    ClipRig rig({{.bindings = {Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 10)}, .dense = 1},
                 {.bindings = {Bind(kMonoBehaviour, 1, 7, 0, 0, 0, 12)}, .dense = 1}});
    {
        BuiltSet b(rig);
        ASSERT_NE(b.set, nullptr);
        EXPECT_EQ(b.set->m_FloatBindingCount, 1u);
        // The second clip's curve lands on the binding that the first clip made, although its
        // script ID is 12 and not 10.
        EXPECT_EQ(b.Entry(1).m_FloatCurves[0], 0);
    }
}

// ---- The probe table -------------------------------------------------------------------------------
TEST(MergedBindingSetTest, GrowsPastTwoThirdsAndReusesDeletedSlots)
{
    StartAnimationObjectModel();
    MergedBindingSet set;
    // An empty set has no slots at all; the first insertion creates them.
    EXPECT_EQ(set.GetSlotCount(), 0u);
    bool inserted = false;
    ASSERT_NE(set.Insert(Float(101), &inserted), nullptr);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(set.GetSlotCount(), 64u);
    // Room is how many new slots may still be taken before growing: two thirds of 64, rounded
    // down, is 42, less the one just used.
    EXPECT_EQ(set.GetRoom(), 41u);
    set.Insert(Float(101), &inserted);
    // Inserting a present binding reports false, which tells the caller that the entry may already
    // hold merged data.
    EXPECT_FALSE(inserted);
    for (uint32_t i = 2; i <= 42; ++i)
        set.Insert(Float(100 + i));
    EXPECT_EQ(set.size(), 42u);
    // 42 entries use up the room exactly, yet the table has not grown; growth waits for the next
    // new binding.
    EXPECT_EQ(set.GetSlotCount(), 64u);
    set.Insert(Float(143));
    EXPECT_EQ(set.GetSlotCount(), 128u);
    // The 43rd entry doubles the table. Two thirds of 128, rounded down, is 85, and the 43 entries
    // are taken off.
    EXPECT_EQ(set.GetRoom(), 85u - 43u);
    // Home slots depend on the mask, so every entry has to be placed again when the table grows;
    // this finds each of them afterwards.
    for (uint32_t i = 1; i <= 43; ++i)
        ASSERT_NE(set.Find(Float(100 + i)), nullptr) << i;

    // Three bindings with one home slot (hash = path; home = (path >> 2) & mask).
    MergedBindingSet probe;
    // With attribute 0 the hash is the path alone. Shifted right by two, 0x100 to 0x103 all give
    // 0x40, and masking with 63 makes the home slot 0.
    const GenericBinding a = Bind(kMeshRenderer, 0x100, 0), b = Bind(kMeshRenderer, 0x101, 0), c = Bind(kMeshRenderer, 0x102, 0);
    probe.Insert(a);
    probe.Insert(b);
    const size_t home = (0x100 >> 2) & 63;
    EXPECT_EQ(probe.GetSlot(home).hash, 0x100u);
    // Both bindings store the same hash word, so a matching word is not enough and the lookup has
    // to compare the whole key.
    EXPECT_EQ(probe.GetSlot(home + 1).hash, 0x100u); // low two bits cleared
    EXPECT_EQ(probe.GetSlot(home + 1).value.key.path, 0x101u);
    const size_t room = probe.GetRoom();
    EXPECT_TRUE(probe.Erase(a));
    // The slot is marked as deleted, not empty. An empty slot ends a lookup, and b, which was
    // placed one step further on, could no longer be found.
    EXPECT_EQ(probe.GetSlot(home).hash, MergedBindingSet::kDeletedWord);
    EXPECT_NE(probe.Find(b), nullptr); // the lookup walks past the deleted slot
    probe.Insert(c);
    // The insertion takes the first deleted slot on its way, but only after the probe has shown
    // that c is not stored further along.
    EXPECT_EQ(probe.GetSlot(home).value.key.path, 0x102u);
    EXPECT_EQ(probe.GetRoom(), room); // a reused slot costs no room
    // The slot now holds c under the same hash word, so only the key comparison keeps a from being
    // found there.
    EXPECT_EQ(probe.Find(a), nullptr);
    // The next one goes to the third step: home + 1 + 2.
    probe.Insert(Bind(kMeshRenderer, 0x103, 0));
    // The steps grow by one each time: home holds c, home + 1 holds b, and the next stop is home +
    // 3, which is free.
    EXPECT_EQ(probe.GetSlot(home + 3).value.key.path, 0x103u);
}
} // namespace clip_set_test
