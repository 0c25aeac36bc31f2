// The animator's binding set-up over hierarchies built in the test, the bound values of the
// registry, custom bindings by slot, write-back and the restore of the scene's defaults, and
// objects destroyed between binding and write-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/BalanceAllocator.h"
#include "animation/animator/Animator.h"
#include "animation/animator/AnimatorBindings.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/TransformPathHash.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/GenericBindingNames.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/TransformValueKernels.h"
#include "animation/runtime/ValueArray.h"
#include "core/hash/CRC32.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"

namespace animator_bindings_test
{
using namespace kinetor;
using kinetor::animation::AnimationSet;
using kinetor::animation::AnimationSetTransformBinding;
using kinetor::animation::AvatarConstant;

// The hash covers the characters without the terminating zero, so a joined path such as "Body/Arm"
// can be compared directly with what the path walk reports.
uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }
// The value index map holds this in a channel that no curve drives. As the largest uint32_t it
// cannot be mistaken for a real value index, where 0 is valid.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Game objects with transforms, destroyed with the fixture.
class Hierarchy
{
public:
    // The object is named, given its transform and woken before it is parented. Only a parentless
    // object enters m_Roots, because destroying a root takes its children with it. A test may
    // therefore destroy a child itself without the fixture destroying it a second time.
    Transform& Make(const char* name, Transform* parent = nullptr)
    {
        StartAnimationObjectModel();
        GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
        go->AddComponentAtFront(*t);
        go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Parenting keeps the local position, so the values a test sets on a child are the values
        // the bindings later read as local channels.
        if (parent != nullptr)
            t->SetParent(parent, kLocalPositionStays);
        else
            m_Roots.push_back(go);
        return *t;
    }
    template<class T>
    T& Add(Transform& t)
    {
        // The cast relies on T being exactly the type that was asked for. The returned reference
        // belongs to the game object and ends with it.
        return *static_cast<T*>(AddComponentUnchecked(*t.GetGameObjectPtr(), TypeOf<T>()));
    }
    ~Hierarchy()
    {
        for (GameObject* go : m_Roots)
            DestroyObjectChecked(go, true);
    }

private:
    // Holds roots only. A child listed here as well would be destroyed twice, once through its
    // parent and once by the loop.
    std::vector<GameObject*> m_Roots;
};

// Builds a binding by hand, the way a clip would store it: path and attribute as hashes, the class
// as its persistent type ID. It leaves customType at its default, so a curve meant for a custom
// slot must have that field set by the caller, as BoundScene does with 25.
GenericBinding Binding(const char* path, int32_t classID, const char* attribute, bool pptr = false)
{
    GenericBinding b;
    b.path = Crc(path);
    b.attribute = Crc(attribute);
    b.typeID = classID;
    b.isPPtrCurve = pptr ? 1 : 0;
    return b;
}

// An animation set described by its parts; the full value constant is made the way the clip
// set builder lays it out: floats, integers, object references, then the transform values in
// transform-binding order.
struct SetParts
{
    // The three lists keep separate counts, but integers and object references share one run of
    // int values. With one of each, the integer is int value 0 and the reference is int value 1.
    std::vector<GenericBinding> floats, integers, objects;
    // Order matters: the bindings before firstConstant are animated curves and those from
    // firstConstant to the end are constants. m_Type is 1 for a position, 2 for a rotation and 3
    // for a scale.
    std::vector<AnimationSetTransformBinding> transforms;
    uint32_t firstConstant = 0; // K; the constructor default is "no constants" when left at C
    // The values of the constant bindings, packed in binding order with three floats for a
    // position or a scale. A constant position followed by a constant scale takes six floats.
    std::vector<float> constants;
};

// Owns everything the animation set points at. The set holds raw pointers into m_Parts and into
// record, so the object must stay where it is while a binding set is built from it, which is why
// copying is deleted.
class TestSet
{
public:
    // The parts are taken by value, so a test must finish editing its SetParts before it
    // constructs this. A later push_back on the caller's copy would not be seen here.
    explicit TestSet(SetParts parts) : m_Parts(std::move(parts))
    {
        AnimationSet& s = set;
        s.m_FloatBindingCount = uint32_t(m_Parts.floats.size());
        s.m_FloatBindings = m_Parts.floats.data();
        s.m_IntegerBindingCount = uint32_t(m_Parts.integers.size());
        s.m_IntegerBindings = m_Parts.integers.data();
        s.m_ObjectReferenceBindingCount = uint32_t(m_Parts.objects.size());
        s.m_ObjectReferenceBindings = m_Parts.objects.data();
        s.m_TransformBindingCount = uint32_t(m_Parts.transforms.size());
        s.m_TransformBindings = m_Parts.transforms.data();
        s.m_FirstConstantTransformIndex = m_Parts.firstConstant;
        s.m_ConstantValueCount = uint32_t(m_Parts.constants.size());
        s.m_ConstantValues = m_Parts.constants.data();
        // One entry per curve over all four lists. The loops below must fill exactly this many,
        // and their order has to match the clip set layout, since curves are found by position.
        const uint32_t count = uint32_t(m_Parts.floats.size() + m_Parts.integers.size() + m_Parts.objects.size() + m_Parts.transforms.size());
        constant = CreateValueArrayConstant(kLastType, count, allocator);
        uint32_t at = 0;
        for (uint32_t i = 0; i < m_Parts.floats.size(); ++i)
            constant->m_ValueArray.Get()[at++] = ValueConstant{0, kFloatType, i};
        // The index runs on from the integers into the object references because both live in the
        // int values. Restarting it at zero for the references would make the first of them share
        // a value with the first integer.
        for (uint32_t i = 0; i < m_Parts.integers.size() + m_Parts.objects.size(); ++i)
            constant->m_ValueArray.Get()[at++] = ValueConstant{0, kInt32Type, i};
        // Each transform type counts its own values. For a rotation, a position, a scale and a
        // second rotation the indices come out as 0, 0, 0 and 1.
        uint32_t position = 0, rotation = 0, scale = 0;
        for (const AnimationSetTransformBinding& t : m_Parts.transforms)
        {
            // Type 1 is a position and type 3 a scale; whatever else is given falls to the
            // quaternion branch, so a wrong type number would show up as a rotation. The index
            // below must make the same choice, or a value would be counted in one array and read
            // from another.
            const uint32_t type = t.m_Type == 1 ? kPositionType : t.m_Type == 3 ? kScaleType : kQuaternionType;
            const uint32_t index = t.m_Type == 1 ? position++ : t.m_Type == 3 ? scale++ : rotation++;
            constant->m_ValueArray.Get()[at++] = ValueConstant{t.m_PathHash, type, index};
        }
        record.m_ValueConstant = constant;
        s.m_ClipBindings = &record;
    }
    // Runs before the members are torn down, so the allocator that made the constant is still
    // there to take it back.
    ~TestSet() { DestroyValueArrayConstant(constant, allocator); }
    TestSet(const TestSet&) = delete;

    // The binding sets under test are allocated from here as well, so its live list shows whether
    // they give back all they took. The constant made in the constructor is on that list too, so
    // tests compare against a count taken after construction.
    BalanceAllocator allocator;
    AnimationSet set;
    animation::ClipBindingRecord record;
    ValueArrayConstant* constant = nullptr;

private:
    SetParts m_Parts;
};

// An avatar over a skeleton of {parent, node ID} nodes, optionally with a human whose
// skeleton holds the given node IDs (those avatar nodes are human bones).
class TestAvatar
{
public:
    // An avatar with no skeleton, pose or human. Set-up must then work from the hierarchy alone,
    // with no skeleton value index map.
    TestAvatar() { constant = animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), allocator); }
    // Nodes are given parents first, each parent being an index into the same list and -1 marking
    // the root. For {-1, 0}, {0, Hips}, {1, Hips/Tail} the Tail node is number 2 and hangs below
    // node 1. The skeleton stores pointers into the vectors, so these must be complete before Set
    // is called and must not grow afterwards.
    TestAvatar(const std::vector<std::pair<int32_t, uint32_t>>& nodes, const std::vector<uint32_t>& humanIDs)
    {
        for (auto [parent, id] : nodes)
        {
            m_Nodes.push_back(skeleton::SkeletonNode{parent, -1});
            m_IDs.push_back(id);
        }
        m_Skeleton.m_NodeCount = uint32_t(m_IDs.size());
        m_Skeleton.m_Node.Set(m_Nodes.data());
        m_Skeleton.m_ID.Set(m_IDs.data());
        m_Pose = skeleton::CreatePose(m_Skeleton, allocator);
        if (!humanIDs.empty())
        {
            m_HumanIDs = humanIDs;
            // The human skeleton is a plain chain: node 0 has parent -1, node 1 has parent 0 and
            // so on. The tests tell human bones apart by node ID, so the shape of the chain need
            // not follow the avatar's.
            for (size_t i = 0; i < humanIDs.size(); ++i)
                m_HumanNodes.push_back(skeleton::SkeletonNode{int32_t(i) - 1, -1});
            m_HumanSkeleton.m_NodeCount = uint32_t(humanIDs.size());
            m_HumanSkeleton.m_Node.Set(m_HumanNodes.data());
            m_HumanSkeleton.m_ID.Set(m_HumanIDs.data());
            m_Human.m_Skeleton.Set(&m_HumanSkeleton);
        }
        // One pose serves for both pose arguments. The human is passed only when IDs were given,
        // so an empty list yields a generic avatar with a skeleton.
        constant = animation::CreateAvatarConstant(&m_Skeleton, m_Pose, m_Pose, humanIDs.empty() ? nullptr : &m_Human, nullptr, -1,
                                                   math::xform(), allocator);
    }
    ~TestAvatar()
    {
        // The constant goes before the pose it was created from.
        animation::DestroyAvatarConstant(constant, allocator);
        skeleton::DestroyPose(m_Pose, allocator);
    }
    TestAvatar(const TestAvatar&) = delete;

    // Separate from the allocator in TestSet, so avatar memory does not enter the balance the
    // tests check there.
    memory::KinetorAllocator allocator{kMemTest};
    AvatarConstant* constant = nullptr;

private:
    std::vector<skeleton::SkeletonNode> m_Nodes, m_HumanNodes;
    std::vector<uint32_t> m_IDs, m_HumanIDs;
    skeleton::Skeleton m_Skeleton, m_HumanSkeleton;
    skeleton::SkeletonPose* m_Pose = nullptr;
    human::Human m_Human;
};

// Every test gets a new registry, so a custom binding registered by one test cannot be found by
// the next.
class AnimatorBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartAnimationObjectModel();
        CreateAnimationBindingRegistry();
    }
    void TearDown() override { DestroyAnimationBindingRegistry(); }
};

// The ID of the base test component. Bindings that carry it also find components of the classes
// derived from it.
int32_t ComponentClassID() { return TypeOf<TestAnimatedComponent>()->persistentTypeID; }

TEST_F(AnimatorBindingsTest, TheRegistryLivesWithTheRuntime)
{
    // Created and destroyed by the runtime's initialise and clean-up list.
    const RuntimeInitializationRegistry& runtime = GetRuntimeInitializationRegistry();
    bool found = false;
    // Both functions must sit in the same entry. An initialise function paired with some other
    // clean-up would not count.
    for (int32_t i = 0; i < runtime.GetCount(); ++i)
        found |= runtime.GetEntry(i).initialize == &InitializeAnimationBindingRegistry &&
                 runtime.GetEntry(i).cleanup == &CleanupAnimationBindingRegistry;
    EXPECT_TRUE(found);
    // The registry made by SetUp goes first, so that the one checked below can only have come from
    // InitializeAnimationBindingRegistry.
    DestroyAnimationBindingRegistry();
    InitializeAnimationBindingRegistry(nullptr);
    ASSERT_NE(GetAnimationBindingRegistry(), nullptr);
    EXPECT_EQ(GetAnimationBindingRegistry()->GetIsActiveHash(), Crc("m_IsActive"));
    // This leaves no registry behind, so the destroy call in TearDown has nothing to free in this
    // test.
    CleanupAnimationBindingRegistry(nullptr);
    EXPECT_EQ(GetAnimationBindingRegistry(), nullptr);
}

// Paths are relative to the animator, whose own name takes no part: the arm hashes as "Body/Arm",
// not "Animator/Body/Arm". A parent comes before its children.
TEST_F(AnimatorBindingsTest, PathHashes)
{
    Hierarchy h;
    Transform& animator = h.Make("Animator");
    Transform& body = h.Make("Body", &animator);
    Transform& arm = h.Make("Arm", &body);
    TestAvatar avatar;
    dynamic_array<TransformPathEntry> paths(kMemTest);
    CollectTransformPaths(animator, kEmptyPathRegister, paths, *avatar.constant, true);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].transform, &animator);
    EXPECT_EQ(paths[0].pathHash, 0u);
    EXPECT_EQ(paths[1].transform, &body);
    EXPECT_EQ(paths[1].pathHash, Crc("Body"));
    EXPECT_EQ(paths[2].transform, &arm);
    EXPECT_EQ(paths[2].pathHash, Crc("Body/Arm"));
    // The avatar has no skeleton, so no entry can refer to a node and the field holds -1.
    EXPECT_EQ(paths[2].skeletonNode, -1);
}

// The set-up's cases, each over its own hierarchy.
TEST_F(AnimatorBindingsTest, SetUpCases)
{
    // Each body is a void lambda, so a failed ASSERT leaves that case alone and the remaining ones
    // still run.
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"root only: one path of hash 0, the empty path binds the root",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             root.SetLocalPosition(Vector3f(1, 2, 3));
             TestAnimatedComponent& component = h.Add<TestAnimatedComponent>(root);
             component.speed = 4.0f;
             // Path hash 0 with type 1 is a position curve on the root itself. firstConstant is 1
             // and there is one transform binding, so no constants follow it.
             TestSet s(SetParts{{Binding("", ComponentClassID(), "m_Speed")}, {}, {}, {{0, 1}}, 1, {}});
             TestAvatar avatar;
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
             ASSERT_NE(set, nullptr);
             ASSERT_EQ(set->transformCount, 1u);
             EXPECT_EQ(set->transforms[0].targetObject, &root);
             // For a bound transform curve, kind repeats the m_Type of its binding, here 1 for a
             // position.
             EXPECT_EQ(set->transforms[0].kind, 1);
             // The root indices name the binding that drives the animator's own transform. The
             // position curve is binding 0; there is no rotation curve for the root, so that index
             // is -1.
             EXPECT_EQ(set->rootPositionIndex, 0);
             EXPECT_EQ(set->rootRotationIndex, -1);
             ASSERT_EQ(set->floatCount, 1u);
             EXPECT_EQ(set->floats[0].kind, kBoundFloat);
             EXPECT_EQ(set->floats[0].targetObject, &component);
             // The curve points straight at the field, so the component must not go away while the
             // record is still bound.
             EXPECT_EQ(set->floats[0].valuePointer, &component.speed);
             // Defaults are read from the scene while the set is built, so the speed of 4 and the
             // root's y of 2 had to be set before BuildBindingSet.
             const ValueArray& defaults = *set->valueArrays->defaultValues;
             EXPECT_EQ(defaults.m_FloatValues.Get()[0], 4.0f);
             EXPECT_EQ(defaults.m_PositionValues.Get()[0].y, 2.0f);
             DestroyBindingSet(set, s.allocator);
         }},
        {"two transforms with one path: the first depth first wins",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             Transform& first = h.Make("Arm", &root);
             h.Make("Arm", &root);
             // Both children hash to the same path, so the binding alone cannot tell them apart
             // and the walk order decides.
             TestSet s(SetParts{{}, {}, {}, {{Crc("Arm"), 3}}, 1, {}});
             TestAvatar avatar;
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
             ASSERT_NE(set, nullptr);
             EXPECT_EQ(set->transforms[0].targetObject, &first);
             // The only scale curve belongs to the arm, and a curve on a child must not claim the
             // root's index.
             EXPECT_EQ(set->rootScaleIndex, -1);
             DestroyBindingSet(set, s.allocator);
         }},
        {"a human avatar: a curve on a human bone has no target and no value index",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             Transform& hips = h.Make("Hips", &root);
             Transform& tail = h.Make("Tail", &hips);
             // The human holds node 0 and Hips, which leaves Tail as the one avatar node that is
             // not a human bone.
             TestAvatar avatar({{-1, 0}, {0, Crc("Hips")}, {1, Crc("Hips/Tail")}}, {0, Crc("Hips")});
             TestSet s(SetParts{{}, {}, {}, {{Crc("Hips"), 2}, {Crc("Hips/Tail"), 2}}, 2, {}});
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
             ASSERT_NE(set, nullptr);
             ASSERT_EQ(set->transformCount, 2u);
             // The record stays in place with its kind but without a target, so the Tail curve
             // keeps binding index 1.
             EXPECT_EQ(set->transforms[0].targetObject, nullptr);
             EXPECT_EQ(set->transforms[0].kind, 2);
             EXPECT_EQ(set->transforms[1].targetObject, &tail);
             const animation::TransformBinding* map = set->valueArrays->skeletonValueIndexMap;
             ASSERT_NE(map, nullptr);
             // Hips is node 1 and human, so its rotation has no value index. Tail is node 2 and
             // reads quaternion value 1, because the Hips curve still occupies value 0.
             EXPECT_EQ(map[1].m_Rotation, kNone);
             EXPECT_EQ(map[2].m_Rotation, 1u);
             // The skeleton bindings choose transforms by a different rule from the curves. Hips
             // has no curve target but does have a node transform, while Tail is the reverse.
             SkeletonBindings* skeleton = BuildSkeletonBindings(root, *avatar.constant, s.allocator);
             ASSERT_NE(skeleton, nullptr);
             ASSERT_EQ(skeleton->nodeCount, 3u);
             EXPECT_EQ(skeleton->nodeTransforms[0], &root);
             EXPECT_EQ(skeleton->nodeTransforms[1], &hips);
             EXPECT_EQ(skeleton->nodeTransforms[2], nullptr) << "not a human node nor an ancestor of the first";
             DestroySkeletonBindings(skeleton, s.allocator);
             DestroyBindingSet(set, s.allocator);
         }},
        {"optimization off: every binding kept, the full constant, flag false",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             h.Make("A", &root);
             // firstConstant is 0, so both bindings are constants: position 0, 0, 0 and scale 1,
             // 1, 1 for A. With the optimization argument false they are not weighed against the
             // scene at all and both stay.
             TestSet s(SetParts{{}, {}, {}, {{Crc("A"), 1}, {Crc("A"), 3}}, 0, {0, 0, 0, 1, 1, 1}});
             TestAvatar avatar;
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, false, s.allocator);
             ASSERT_NE(set, nullptr);
             EXPECT_EQ(set->transformCount, 2u);
             EXPECT_EQ(set->valueArrays->trimmedConstant->m_Count, s.constant->m_Count);
             EXPECT_FALSE(set->allConstantsRemoved);
             DestroyBindingSet(set, s.allocator);
         }},
        {"no constant bindings: N = K and the flag is set",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             h.Make("A", &root);
             // firstConstant equals the number of bindings, 2, so there is nothing to drop. The
             // flag means that no constant binding is left, which also holds when there were none
             // to begin with.
             TestSet s(SetParts{{}, {}, {}, {{Crc("A"), 1}, {Crc("A"), 3}}, 2, {}});
             TestAvatar avatar;
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
             ASSERT_NE(set, nullptr);
             EXPECT_EQ(set->transformCount, 2u);
             EXPECT_TRUE(set->allConstantsRemoved);
             DestroyBindingSet(set, s.allocator);
         }},
        {"constants equal to the scene within 1e-5 are dropped; one at C - 1 off by 2e-5 keeps all",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             Transform& a = h.Make("A", &root);
             a.SetLocalPosition(Vector3f(1, 2, 3));
             // The rotation is the animated curve at index 0; the position at 1 and the scale at 2
             // are the constants. C is 3 here and K is 1.
             const std::vector<AnimationSetTransformBinding> transforms = {{Crc("A"), 2}, {Crc("A"), 1}, {Crc("A"), 3}};
             TestAvatar avatar;
             {
                 // The largest differences are 5e-6 in position x and 9e-6 in scale z, both under
                 // 1e-5, so both constants go. The lone float curve is there to put an entry ahead
                 // of the transforms: the full constant has 1 + 3 = 4 entries and the trimmed one
                 // must keep the float and the rotation.
                 TestSet s(SetParts{{GenericBinding()}, {}, {}, transforms, 1, {1.000005f, 2, 3, 1, 1, 1.000009f}});
                 AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
                 ASSERT_NE(set, nullptr);
                 EXPECT_EQ(set->transformCount, 1u);
                 EXPECT_EQ(set->valueArrays->trimmedConstant->m_Count, s.constant->m_Count - 2);
                 EXPECT_TRUE(set->allConstantsRemoved);
                 // The default values follow the trimmed constant, so the dropped position takes
                 // no room in them either.
                 EXPECT_EQ(set->valueArrays->defaultValues->m_PositionCount, 0u);
                 DestroyBindingSet(set, s.allocator);
             }
             {
                 // Only scale z differs, by 2e-5, but it belongs to the last binding. Trimming
                 // works from the back and stops at the first constant that differs, so the
                 // position at index 1 is kept although it equals the scene.
                 TestSet s(SetParts{{}, {}, {}, transforms, 1, {1, 2, 3, 1, 1, 1.00002f}});
                 AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
                 ASSERT_NE(set, nullptr);
                 EXPECT_EQ(set->transformCount, 3u);
                 EXPECT_EQ(set->valueArrays->trimmedConstant->m_Count, s.constant->m_Count);
                 EXPECT_FALSE(set->allConstantsRemoved);
                 DestroyBindingSet(set, s.allocator);
             }
         }},
        {"an unmatched constant binding behind the last differing one is dropped, one before it kept",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             h.Make("A", &root);
             TestAvatar avatar;
             // Bindings 1 (unmatched), 2 (differs), 3 (unmatched): N = 3.
             TestSet s(SetParts{{},
                               {},
                               {},
                               {{Crc("A"), 3}, {Crc("Missing"), 3}, {Crc("A"), 3}, {Crc("Gone"), 3}},
                               1,
                               {9, 9, 9, 2, 2, 2, 0, 0, 0}});
             // Going from the back, Gone has no transform and is dropped, then the scale of 2 on A
             // differs from the scene and ends the trimming at three bindings. Missing lies before
             // that point, so it stays to keep the indices continuous.
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
             ASSERT_NE(set, nullptr);
             ASSERT_EQ(set->transformCount, 3u);
             // A kept binding without a transform has a null target while its kind is still 3, so
             // code that reads these records cannot take a non-zero kind as proof of a target.
             EXPECT_EQ(set->transforms[1].targetObject, nullptr);
             EXPECT_EQ(set->transforms[1].kind, 3);
             EXPECT_FALSE(set->allConstantsRemoved);
             DestroyBindingSet(set, s.allocator);
         }},
        {"an avatar without skeleton: no map, no nodes, the hierarchy form still binds",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             Transform& a = h.Make("A", &root);
             TestAnimatedComponent& component = h.Add<TestAnimatedComponent>(a);
             TestAvatar avatar;
             TestSet s(SetParts{{Binding("A", ComponentClassID(), "m_Speed")}, {}, {}, {{Crc("A"), 1}}, 1, {}});
             // Targets are found by walking the hierarchy from the root, so both the transform
             // curve and the component curve bind without any skeleton node.
             AnimatorBindingSet* set = BuildBindingSet(s.set, root, *avatar.constant, true, s.allocator);
             SkeletonBindings* skeleton = BuildSkeletonBindings(root, *avatar.constant, s.allocator);
             ASSERT_NE(set, nullptr);
             ASSERT_NE(skeleton, nullptr);
             EXPECT_EQ(set->valueArrays->skeletonValueIndexMap, nullptr);
             EXPECT_EQ(skeleton->nodeCount, 0u);
             EXPECT_EQ(skeleton->capturedPose, nullptr);
             EXPECT_EQ(set->transforms[0].targetObject, &a);
             EXPECT_EQ(set->floats[0].targetObject, &component);
             DestroySkeletonBindings(skeleton, s.allocator);
             DestroyBindingSet(set, s.allocator);
         }},
        {"optimized form: exposed children, scaled nodes, a property off the avatar stays unbound",
         [] {
             Hierarchy h;
             Transform& root = h.Make("Root");
             Transform& hips = h.Make("Hips", &root);
             Transform& prop = h.Make("Prop", &root);
             TestAnimatedComponent& onHips = h.Add<TestAnimatedComponent>(hips);
             // Prop has the right component and is a child of the root, so only the avatar can be
             // the reason its curve stays unbound.
             h.Add<TestAnimatedComponent>(prop);
             TestAvatar avatar({{-1, 0}, {0, Crc("Hips")}, {1, Crc("Hips/Leg")}}, {});
             // The optimized form matches transforms by the avatar's node name hashes.
             uint32_t names[] = {0, Crc("Hips"), Crc("Hips/Leg")};
             // One hash per skeleton node, in node order, so that finding a name also gives the
             // node number: Hips is at 1.
             avatar.constant->m_NodeNameHashes.Set(names);
             avatar.constant->m_NodeNameHashCount = 3;
             TestSet s(SetParts{{Binding("Hips", ComponentClassID(), "m_Speed"), Binding("Prop", ComponentClassID(), "m_Speed")},
                               {},
                               {},
                               {{Crc("Hips"), 3}},
                               1,
                               {}});
             // Has to come before the binding set, since the optimized builder takes these
             // bindings as input. Of the two children only Hips has a node; Prop has none, and
             // Hips/Leg is a node with no transform in the scene, so one entry is exposed.
             SkeletonBindings* skeleton = BuildExposedSkeletonBindings(root, *avatar.constant, s.allocator);
             ASSERT_NE(skeleton, nullptr);
             ASSERT_EQ(skeleton->exposedCount, 1u);
             EXPECT_EQ(skeleton->exposed[0].transform, &hips);
             EXPECT_EQ(skeleton->exposed[0].skeletonNode, 1);
             AnimatorBindingSet* set = BuildBindingSetOptimized(s.set, root, *avatar.constant, *skeleton, true, s.allocator);
             ASSERT_NE(set, nullptr);
             // The scale curve on Hips makes no transform record. It is reached through the
             // skeleton instead: the index map gives node 1 scale value 0, and a scaled flag is
             // set. That flag is read at 0 although Hips is node 1, so the flags are not indexed
             // by node.
             EXPECT_EQ(set->transformCount, 0u);
             ASSERT_NE(set->scaledNodeFlags, nullptr);
             EXPECT_EQ(set->scaledNodeFlags[0], 1);
             EXPECT_EQ(set->floats[0].targetObject, &onHips);
             EXPECT_EQ(set->floats[1].kind, kUnboundCurve) << "no avatar node: never a stand-in transform";
             EXPECT_EQ(set->floats[1].targetObject, nullptr);
             EXPECT_EQ(set->valueArrays->skeletonValueIndexMap[1].m_Scale, 0u);
             DestroyBindingSet(set, s.allocator);
             DestroySkeletonBindings(skeleton, s.allocator);
         }},
    };
    // The trace puts the case name into any failure, as the line number alone would not say which
    // hierarchy was in use.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// Bound values through the registry, each over a fresh binding.
TEST_F(AnimatorBindingsTest, BoundValues)
{
    Hierarchy h;
    Transform& root = h.Make("Root");
    Transform& child = h.Make("Child", &root);
    TestAnimatedComponent& component = h.Add<TestAnimatedComponent>(root);
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    // The returned type tells what the channel holds, while the bound curve tells how to reach it.
    // The checks below look at both because they can disagree.
    auto bind = [&](const GenericBinding& binding, Transform& t, BoundCurve& out) { return registry.BindFloatCurve(binding, t, out); };

    BoundCurve flag, count, speed, offset, locked;
    EXPECT_EQ(bind(Binding("", ComponentClassID(), "m_Flag"), root, flag), TypeOf<bool>());
    EXPECT_EQ(bind(Binding("", ComponentClassID(), "m_Count"), root, count), TypeOf<int>());
    EXPECT_EQ(bind(Binding("", ComponentClassID(), "m_Speed"), root, speed), TypeOf<float>());
    EXPECT_EQ(bind(Binding("", ComponentClassID(), "m_Offset.y"), root, offset), TypeOf<float>());
    // A member of a struct field is bound by its own address, so writing y leaves the other parts
    // of the offset alone.
    EXPECT_EQ(offset.valuePointer, &component.offset.y);
    EXPECT_EQ(bind(Binding("", ComponentClassID(), "m_Locked"), root, locked), nullptr) << "marked not animatable";
    EXPECT_EQ(locked.kind, kUnboundCurve);
    EXPECT_EQ(count.kind, kBoundInt);
    // A transform channel drives the live transform, not the serialized copy.
    const int32_t transformID = TypeOf<Transform>()->persistentTypeID;
    // Set before binding so that the read of 1 below can only come from this transform.
    child.SetLocalPosition(Vector3f(1, 2, 3));
    BoundCurve positionX, scaleZ;
    EXPECT_EQ(bind(Binding("Child", transformID, "m_LocalPosition.x"), child, positionX), TypeOf<float>());
    EXPECT_EQ(bind(Binding("Child", transformID, "m_LocalScale.z"), child, scaleZ), TypeOf<float>());
    EXPECT_EQ(GetBoundCurveFloatValue(positionX), 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The changed field is what the setter should return, and check is what the scene should hold
    // afterwards. They are separate because some writes take effect and still return false.
    struct Write
    {
        const char* name;
        BoundCurve* bound;
        float value;
        bool changed;
        std::function<bool()> check;
    };
    // The rows run in order on shared objects, so each starts from what the previous one left. A
    // bool is true only when the magnitude passes about 0.001. Ints round halves upwards, 2.5 to 3
    // and -2.5 to -2, and clamp at the ends of the range. NaN over NaN counts as a change because
    // NaN never equals itself. Transform writes move the object but report no change.
    const std::vector<Write> writes = {
        {"bool 0.001 writes false", &flag, 0.001f, false, [&] { return !component.flag; }},
        {"bool -0.0011 writes true", &flag, -0.0011f, true, [&] { return component.flag; }},
        {"int 2.5 writes 3", &count, 2.5f, true, [&] { return component.count == 3; }},
        {"int -2.5 writes -2", &count, -2.5f, true, [&] { return component.count == -2; }},
        {"int NaN writes 0", &count, nan, true, [&] { return component.count == 0; }},
        {"int 3e9 writes the largest int", &count, 3e9f, true, [&] { return component.count == INT32_MAX; }},
        {"int -inf writes the smallest int", &count, -INFINITY, true, [&] { return component.count == INT32_MIN; }},
        {"int -2.5 again", &count, -2.5f, true, [&] { return component.count == -2; }},
        {"float", &speed, 1.5f, true, [&] { return component.speed == 1.5f; }},
        {"the same float again", &speed, 1.5f, false, [&] { return component.speed == 1.5f; }},
        {"NaN", &speed, nan, true, [&] { return std::isnan(component.speed); }},
        {"NaN over NaN", &speed, nan, true, [&] { return std::isnan(component.speed); }},
        {"position x moves the transform", &positionX, 2.5f, false, [&] { return child.GetLocalPosition() == Vector3f(2.5f, 2, 3); }},
        {"scale z scales it", &scaleZ, 4.0f, false, [&] { return child.GetLocalScale() == Vector3f(1, 1, 4); }},
    };
    for (const Write& w : writes)
    {
        EXPECT_EQ(SetBoundCurveFloatValue(*w.bound, w.value), w.changed) << w.name;
        EXPECT_TRUE(w.check()) << w.name;
    }
    // Relies on the last int row having put -2 back after the range checks, and on the flag having
    // been left true by the second row.
    EXPECT_EQ(GetBoundCurveFloatValue(count), -2.0f);
    EXPECT_EQ(GetBoundCurveFloatValue(flag), 1.0f);
    child.SetLocalPosition(Vector3f(7, 0, 0));
    EXPECT_EQ(GetBoundCurveFloatValue(positionX), 7.0f) << "read from the live transform";

    // The active state: never the root's own game object; a child's is switched.
    const int32_t gameObjectID = TypeOf<GameObject>()->persistentTypeID;
    BoundCurve active;
    // The root is refused whatever its state. The child binds under the same attribute, so the
    // difference lies in the transform passed as root and not in the name.
    EXPECT_EQ(bind(Binding("", gameObjectID, "m_IsActive"), root, active), nullptr);
    EXPECT_EQ(active.kind, kUnboundCurve);
    EXPECT_EQ(bind(Binding("Child", gameObjectID, "m_IsActive"), child, active), TypeOf<bool>());
    EXPECT_EQ(active.kind, kBoundGameObjectActive);
    // Like the transform channels, switching the active state returns false even though the object
    // does change.
    EXPECT_FALSE(SetBoundCurveFloatValue(active, 0.0f));
    EXPECT_FALSE(child.GetGameObjectPtr()->IsSelfActive());
    EXPECT_EQ(GetBoundCurveFloatValue(active), 0.0f);
    SetBoundCurveFloatValue(active, 1.0f);
    EXPECT_TRUE(child.GetGameObjectPtr()->IsSelfActive());

    // The animator's own channels bind to nothing but report a float.
    BoundCurve animatorValue;
    // A returned type does not prove that something was bound: here it is float while the curve
    // stays unbound. Callers have to look at kind before they use the curve.
    EXPECT_EQ(bind(Binding("", 95, "Spine Front-Back"), root, animatorValue), TypeOf<float>());
    EXPECT_EQ(animatorValue.kind, kUnboundCurve);
    // No component of the class, or an attribute no field has.
    BoundCurve none;
    // Three ways to get no type: Child has no such component, no field has the attribute, and a
    // float field is asked for as an object reference.
    EXPECT_EQ(bind(Binding("Child", ComponentClassID(), "m_Speed"), child, none), nullptr);
    EXPECT_EQ(bind(Binding("", ComponentClassID(), "m_Nothing"), root, none), nullptr);
    EXPECT_EQ(registry.BindObjectReferenceCurve(Binding("", ComponentClassID(), "m_Speed", true), root, none), nullptr);
}

// Two subclasses under one base ID are the case where a table looked up by the binding's class
// would give a field offset that belongs to the other subclass.
TEST_F(AnimatorBindingsTest, TablesArePerConcreteClass)
{
    Hierarchy h;
    Transform& first = h.Make("First");
    Transform& second = h.Make("Second");
    TestAnimatedComponentA& a = h.Add<TestAnimatedComponentA>(first);
    TestAnimatedComponentB& b = h.Add<TestAnimatedComponentB>(second);
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    // Both are found under the base class ID; each binds through its own class's table.
    BoundCurve fieldOfA, sameOnB, fieldOfB;
    EXPECT_EQ(registry.BindFloatCurve(Binding("", ComponentClassID(), "m_A"), first, fieldOfA), TypeOf<float>());
    EXPECT_EQ(fieldOfA.valuePointer, &a.a);
    // The component on Second is found through the base ID, but its own class has no m_A, so the
    // curve gets no type.
    EXPECT_EQ(registry.BindFloatCurve(Binding("", ComponentClassID(), "m_A"), second, sameOnB), nullptr)
        << "a sibling subclass's field never lands in this object";
    EXPECT_EQ(registry.BindFloatCurve(Binding("", ComponentClassID(), "m_B"), second, fieldOfB), TypeOf<float>());
    EXPECT_EQ(fieldOfB.valuePointer, &b.b);
    const AnimatablePropertyTable* table = registry.GetNativeTable(TypeOf<TestAnimatedComponentA>());
    ASSERT_NE(table, nullptr);
    // A second component of the class shares the table.
    Transform& third = h.Make("Third");
    TestAnimatedComponentA& another = h.Add<TestAnimatedComponentA>(third);
    BoundCurve again;
    EXPECT_EQ(registry.BindFloatCurve(Binding("", ComponentClassID(), "m_A"), third, again), TypeOf<float>());
    // The shared table describes the class, not an object: the same entry leads to this
    // component's own field.
    EXPECT_EQ(again.valuePointer, &another.a);
    EXPECT_EQ(registry.GetNativeTable(TypeOf<TestAnimatedComponentA>()), table);
    // Strictly ascending also means that no two entries share a hash. Starting at 1 keeps the i -
    // 1 access in range, and an empty table skips the loop.
    for (uint64_t i = 1; i < table->count; ++i)
        EXPECT_LT(table->Entries()[i - 1].hash, table->Entries()[i].hash);
}

// A binding of its own in slot 25 that records what reaches it.
class RecordingBinding final : public IAnimationBinding
{
public:
    // Values are read by the index that BindValue stored in the curve, so a curve has to pass
    // through BindValue before it is read or written.
    float GetFloatValue(const BoundCurve& bind) const override { return values[bind.customBindingIndex]; }
    void SetFloatValue(const BoundCurve& bind, float value) const override { values[bind.customBindingIndex] = value; }
    // There is one reference for the whole binding and the curve's index plays no part in it, so a
    // curve bound for the float value can read and write it too.
    void SetObjectReferenceValue(const BoundCurve&, int32_t instanceID) const override { reference = instanceID; }
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return reference; }
    // Returning false hands the attribute back to the registry, which then makes a plain binding;
    // that is how m_Speed on the same class ends with custom type 0. The slot number is not filled
    // in here but by the registry.
    bool GenerateBinding(const core::string& attribute, bool, GenericBinding& out) const override
    {
        if (attribute != "custom.value" && attribute != "custom.reference")
            return false;
        out.attribute = Crc(attribute.c_str());
        return true;
    }
    // Only the index is set here. The kind, which is the slot number, and the pointer to this
    // object come from the registry. The float type is returned for the reference attribute as
    // well.
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        boundTargets.push_back(&target);
        bound.customBindingIndex = binding.attribute == Crc("custom.value") ? 0 : 1;
        return TypeOf<float>();
    }
    // The interface methods are const, so whatever they record has to be mutable.
    mutable float values[2] = {0, 0};
    mutable int32_t reference = 0;
    mutable std::vector<Object*> boundTargets;
};

// A name of the animator's own channels on the Animator class becomes an Animator value: its
// index in the generic name table, custom type 8, and no property is ever bound for it.
TEST_F(AnimatorBindingsTest, AnimatorValuesAreNeverBoundToAProperty)
{
    // The name table must be ready before CreateGenericBinding, which looks "RootQ.w" up in it to
    // get index 13.
    kinetor::animation::InitializeGenericBindingNames();
    Hierarchy h;
    Transform& root = h.Make("Root");
    h.Add<Animator>(root);
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    struct Case
    {
        const char* name;
        const RuntimeTypeInfo* type;
        const char* attribute;
        bool reference;
        bool animatorValue;
        uint32_t attributeField;
    };
    // The last column shows both forms of the attribute field: the table index 13 for an animator
    // value, the hash of the name for all others. Changing only the class or only the reference
    // flag of the first row is enough to lose the animator form.
    const Case cases[] = {
        {"root rotation w", TypeOf<Animator>(), "RootQ.w", false, true, 13u},
        {"a name outside the table", TypeOf<Animator>(), "m_Speed", false, false, Crc("m_Speed")},
        {"an object reference", TypeOf<Animator>(), "RootQ.w", true, false, Crc("RootQ.w")},
        {"another class", TypeOf<TestAnimatedComponent>(), "RootQ.w", false, false, Crc("RootQ.w")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericBinding binding;
        registry.CreateGenericBinding("", c.type, 0, c.attribute, c.reference, binding);
        EXPECT_EQ(IsAnimatorValueBinding(binding), c.animatorValue);
        EXPECT_EQ(binding.customType, c.animatorValue ? kAnimatorValueCustomType : 0);
        EXPECT_EQ(binding.attribute, c.attributeField);
        // Only these rows name a float curve on the Animator, the component the root carries. The
        // other two stop at the generated binding.
        if (c.type == TypeOf<Animator>() && !c.reference)
        {
            BoundCurve bound;
            const RuntimeTypeInfo* type = registry.BindFloatCurve(binding, root, bound);
            // An Animator value has no custom binding in slot 8; any other Animator name is the
            // float of the animator's own channels. Neither binds a field.
            EXPECT_EQ(type, c.animatorValue ? nullptr : TypeOf<float>());
            EXPECT_EQ(bound.kind, kUnboundCurve);
        }
    }
}

// Follows one custom binding from registration through generation and binding to reads and writes,
// each step using the result of the one before.
TEST_F(AnimatorBindingsTest, CustomBindingInItsSlot)
{
    Hierarchy h;
    Transform& root = h.Make("Root");
    TestAnimatedComponent& component = h.Add<TestAnimatedComponent>(root);
    RecordingBinding custom;
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    ASSERT_TRUE(registry.RegisterBinding(TypeOf<TestAnimatedComponent>(), 25, &custom));
    EXPECT_FALSE(registry.RegisterBinding(TypeOf<TestAnimatedComponent>(), 31, &custom));

    GenericBinding generated;
    // The type alone decides here; no object of the subclass exists in the hierarchy.
    registry.CreateGenericBinding("", TypeOf<TestAnimatedComponentA>(), 0, "custom.value", false, generated);
    EXPECT_EQ(generated.customType, 25) << "a subclass finds its base's custom binding";
    EXPECT_EQ(generated.path, 0u);
    // Generated again for the base class, because this binding is used below and the root carries
    // the base component.
    registry.CreateGenericBinding("", TypeOf<TestAnimatedComponent>(), 0, "custom.value", false, generated);
    EXPECT_EQ(generated.attribute, Crc("custom.value"));
    EXPECT_EQ(generated.typeID, ComponentClassID());
    GenericBinding plain;
    registry.CreateGenericBinding("Arm", TypeOf<TestAnimatedComponent>(), 0, "m_Speed", false, plain);
    // The attribute is not one the custom binding accepts, so the class having a custom binding
    // does not turn its ordinary fields into custom curves.
    EXPECT_EQ(plain.customType, 0);
    EXPECT_EQ(plain.path, Crc("Arm"));

    BoundCurve bound;
    EXPECT_EQ(registry.BindFloatCurve(generated, root, bound), TypeOf<float>());
    // The custom binding is asked once and receives the component itself, not the transform or the
    // game object the path leads to.
    ASSERT_EQ(custom.boundTargets.size(), 1u);
    EXPECT_EQ(custom.boundTargets[0], &component);
    EXPECT_EQ(bound.kind, 25);
    EXPECT_EQ(bound.customBinding, &custom);
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 0.75f)) << "custom writes report no change";
    EXPECT_EQ(custom.values[0], 0.75f);
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 0.75f);
    // The curve was bound for the float value, yet the reference goes through, since the custom
    // binding keeps it apart from the indexed floats.
    EXPECT_FALSE(SetBoundCurveObjectReference(bound, 1234));
    EXPECT_EQ(GetBoundCurveObjectReference(bound), 1234);
}

// Bindings of every kind the set-up makes, bound under one root.
struct BoundScene
{
    // Members are initialised in the order they are declared, so root must stay ahead of child and
    // child ahead of component: each is made from the one before.
    explicit BoundScene(Hierarchy& h)
        : root(h.Make("Root")), child(h.Make("Child", &root)), component(h.Add<TestAnimatedComponent>(child))
    {
        GetAnimationBindingRegistry()->RegisterBinding(TypeOf<TestAnimatedComponent>(), 25, &custom);
        // The active state is one of the defaults captured at binding. It must start true, so that
        // writing 0 is a real change and the restore has something to bring back.
        child.GetGameObjectPtr()->SetActive(true);
        child.SetLocalPosition(Vector3f(1, 2, 3));
        child.SetLocalScale(Vector3f(2, 2, 2));
        component.speed = 0.5f;
        component.count = 7;
        custom.reference = 42;
        GenericBinding reference = Binding("Child", ComponentClassID(), "custom.reference", true);
        // Binding leaves the custom type alone, so the slot is set by hand. It has to match the
        // slot registered above, or the reference would not reach the recording binding.
        reference.customType = 25;
        // All three transform curves are animated, as firstConstant is 3, so nothing is trimmed
        // even where the curve would equal the scene.
        parts = SetParts{{Binding("Child", ComponentClassID(), "m_Speed"), Binding("Child", TypeOf<GameObject>()->persistentTypeID, "m_IsActive")},
                       {Binding("Child", ComponentClassID(), "m_Count")},
                       {reference},
                       {{Crc("Child"), 1}, {Crc("Child"), 2}, {Crc("Child"), 3}},
                       3,
                       {}};
    }
    Transform& root;
    Transform& child;
    TestAnimatedComponent& component;
    // The registry is given the address of this member, so the scene must outlive every binding
    // set built from it and must not be moved.
    RecordingBinding custom;
    SetParts parts;
};

TEST_F(AnimatorBindingsTest, WriteBackAndDefaults)
{
    Hierarchy h;
    BoundScene scene(h);
    TestSet s(scene.parts);
    TestAvatar avatar;
    // Taken after the set's own constant was allocated, so the balance at the end covers only what
    // this test makes.
    const size_t before = s.allocator.live.size();
    AnimatorBindingSet* set = BuildBindingSet(s.set, scene.root, *avatar.constant, true, s.allocator);
    SkeletonBindings* skeleton = BuildSkeletonBindings(scene.root, *avatar.constant, s.allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_TRUE(scene.child.GetGameObjectPtr()->IsSelfActive());
    EXPECT_EQ(set->floats[1].kind, kBoundGameObjectActive);
    EXPECT_EQ(set->objectReferences[0].kind, 25);
    EXPECT_EQ(set->integers[0].kind, kBoundInt);

    // Evaluated values: written, one refresh per run of changed records on one target.
    ValueArray* values = CreateValueArray(set->valueArrays->trimmedConstant, s.allocator);
    ASSERT_NE(values, nullptr);
    values->m_FloatValues.Get()[0] = 3.0f;
    values->m_FloatValues.Get()[1] = 0.0f;
    values->m_IntValues.Get()[0] = 11;
    // Int value 1 is the object reference, which follows the single integer curve in the same
    // array.
    values->m_IntValues.Get()[1] = 99;
    values->m_PositionValues.Get()[0] = {4, 5, 6, 0};
    // A half turn about z. Its w is 0, so finding w = 1 after the restore proves that the rotation
    // was written back.
    values->m_QuaternionValues.Get()[0] = {0, 0, 1, 0};
    values->m_ScaleValues.Get()[0] = {3, 3, 3, 0};
    // Cleared so that only refreshes from the write-back are counted.
    scene.component.animationRefreshes = 0;
    WriteFloatCurves(*set, *values);
    EXPECT_EQ(scene.component.speed, 3.0f);
    EXPECT_FALSE(scene.child.GetGameObjectPtr()->IsSelfActive());
    // Both floats changed but on different targets: speed belongs to the component, the active
    // state to the game object. The component is therefore refreshed once.
    EXPECT_EQ(scene.component.animationRefreshes, 1);
    WriteFloatCurves(*set, *values);
    EXPECT_EQ(scene.component.animationRefreshes, 1) << "nothing changed, nothing notified";
    WriteIntegerCurves(*set, *values);
    WriteObjectReferenceCurves(*set, *values);
    EXPECT_EQ(scene.component.count, 11);
    EXPECT_EQ(scene.custom.reference, 99);
    // Only the integer adds a refresh. The reference goes through the custom binding, whose writes
    // report no change, so the count is 2 and not 3.
    EXPECT_EQ(scene.component.animationRefreshes, 2);
    WriteTransformCurves(*set, *values, nullptr, 0);
    EXPECT_EQ(scene.child.GetLocalPosition().z, 6.0f);
    EXPECT_EQ(scene.child.GetLocalRotation().z, 1.0f);
    EXPECT_EQ(scene.child.GetLocalScale().x, 3.0f);
    // The transform to skip keeps its values.
    values->m_PositionValues.Get()[0] = {7, 7, 7, 0};
    // The child still holds 4, 5, 6 from the write before, so an x of 4 shows that the new 7, 7, 7
    // did not reach it.
    WriteTransformCurves(*set, *values, &scene.child, 0);
    EXPECT_EQ(scene.child.GetLocalPosition().x, 4.0f);

    // Defaults: every bound value back to what the scene held at bind time.
    DefaultValuesWrite write;
    write.avatar = avatar.constant;
    write.animatorTransform = &scene.root;
    // Everything written above is undone through the defaults kept in the set, including the value
    // behind the custom binding.
    WriteDefaultValues(set, skeleton, write);
    EXPECT_EQ(scene.component.speed, 0.5f);
    EXPECT_EQ(scene.component.count, 7);
    EXPECT_TRUE(scene.child.GetGameObjectPtr()->IsSelfActive());
    EXPECT_EQ(scene.custom.reference, 42);
    EXPECT_EQ(scene.child.GetLocalPosition().y, 2.0f);
    EXPECT_EQ(scene.child.GetLocalRotation().w, 1.0f);
    EXPECT_EQ(scene.child.GetLocalScale().x, 2.0f);
    // Without skeleton bindings nothing is written.
    scene.component.speed = 9.0f;
    WriteDefaultValues(set, nullptr, write);
    EXPECT_EQ(scene.component.speed, 9.0f);

    DestroyValueArray(values, s.allocator);
    DestroySkeletonBindings(skeleton, s.allocator);
    DestroyBindingSet(set, s.allocator);
    // The values, the skeleton bindings and the binding set all came from this allocator, so all
    // three must be destroyed before the counts can match.
    EXPECT_EQ(s.allocator.live.size(), before);
}

// An integer default is read as a float and converted back: the ends of the int range stay
// inside it (the largest int reads as 2^31, one beyond).
TEST_F(AnimatorBindingsTest, IntegerDefaultsStayInRange)
{
    // INT32_MAX becomes 2147483648 as a float and must be clamped on the way back to match again,
    // while INT32_MIN is exactly -2^31 and converts without loss. The two sevens check both signs
    // in the ordinary range.
    for (const int32_t count : {7, -7, INT32_MAX, INT32_MIN})
    {
        Hierarchy h;
        BoundScene scene(h);
        // Has to follow the BoundScene constructor, which sets 7, and come before BuildBindingSet,
        // which captures the default.
        scene.component.count = count;
        TestSet s(scene.parts);
        TestAvatar avatar;
        AnimatorBindingSet* set = BuildBindingSet(s.set, scene.root, *avatar.constant, true, s.allocator);
        ASSERT_NE(set, nullptr);
        ASSERT_NE(set->valueArrays->defaultValues, nullptr);
        EXPECT_EQ(set->valueArrays->defaultValues->m_IntValues.Get()[0], count);
        DestroyBindingSet(set, s.allocator);
    }
}

// Objects destroyed between binding and write-back: their records unbind, and neither the
// evaluation write-back nor the default write-back reaches them (run under AddressSanitizer).
TEST_F(AnimatorBindingsTest, DestroyedTargetsAreSkipped)
{
    Hierarchy h;
    BoundScene scene(h);
    // Keep hangs below the root and not below Child, so it survives when Child is destroyed and
    // shows that the other records go on working.
    Transform& keep = h.Make("Keep", &scene.root);
    TestAnimatedComponent& kept = h.Add<TestAnimatedComponent>(keep);
    h.Make("Bone", &scene.child);
    // Added before TestSet copies the parts. It becomes float curve 2, behind the two on Child.
    scene.parts.floats.push_back(Binding("Keep", ComponentClassID(), "m_Speed"));
    TestSet s(scene.parts);
    // "Child/Bone" is a human bone: the skeleton bindings hold it.
    TestAvatar avatar({{-1, 0}, {0, Crc("Child")}, {1, Crc("Child/Bone")}}, {0, Crc("Child/Bone")});
    AnimatorBindingSet* set = BuildBindingSet(s.set, scene.root, *avatar.constant, true, s.allocator);
    SkeletonBindings* skeleton = BuildSkeletonBindings(scene.root, *avatar.constant, s.allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(skeleton->nodeTransforms[2], nullptr);
    // Child is node 1 and not in the human list, so its curves do have a target and there is
    // something to unbind.
    ASSERT_EQ(set->transforms[0].targetObject, &scene.child);
    ValueArray* values = CreateValueArray(set->valueArrays->trimmedConstant, s.allocator);
    ASSERT_NE(values, nullptr);

    // Takes the component, the transform and Bone along with the game object, which covers targets
    // of each kind in a single call.
    DestroyObjectChecked(scene.child.GetGameObjectPtr(), true);
    for (uint64_t i = 0; i < set->transformCount; ++i)
        EXPECT_EQ(set->transforms[i].kind, kUnboundCurve);
    EXPECT_EQ(set->floats[0].kind, kUnboundCurve);
    EXPECT_EQ(set->floats[1].kind, kUnboundCurve);
    // Dead records are marked in place and not removed, so the surviving curve stays at index 2
    // and still matches float value 2.
    EXPECT_EQ(set->floats[2].targetObject, &kept);
    EXPECT_EQ(set->integers[0].kind, kUnboundCurve);
    EXPECT_EQ(set->objectReferences[0].kind, kUnboundCurve);
    // Bone was never destroyed directly. Its entry is cleared because it went with its parent,
    // while the root's entry remains.
    EXPECT_EQ(skeleton->nodeTransforms[2], nullptr);
    EXPECT_NE(skeleton->nodeTransforms[0], nullptr);

    values->m_FloatValues.Get()[2] = 6.0f;
    WriteFloatCurves(*set, *values);
    WriteIntegerCurves(*set, *values);
    WriteObjectReferenceCurves(*set, *values);
    WriteTransformCurves(*set, *values, nullptr, 0);
    EXPECT_EQ(kept.speed, 6.0f);
    DefaultValuesWrite write;
    write.avatar = avatar.constant;
    WriteDefaultValues(set, skeleton, write);
    // The component was never given a speed before binding, so 0 is the captured default that
    // replaces the 6 written above.
    EXPECT_EQ(kept.speed, 0.0f);

    DestroyValueArray(values, s.allocator);
    DestroySkeletonBindings(skeleton, s.allocator);
    DestroyBindingSet(set, s.allocator);
}

TEST_F(AnimatorBindingsTest, OutOfMemoryFreesEverything)
{
    Hierarchy h;
    BoundScene scene(h);
    TestSet s(scene.parts);
    TestAvatar avatar;
    const size_t before = s.allocator.live.size();
    // Each round refuses a different request during the build, so the clean-up is tried from
    // several half-built states. A round whose number lies beyond the last request simply builds
    // and destroys a complete set.
    for (int refuse = 0; refuse < 8; ++refuse)
    {
        s.allocator.refuseAt = refuse;
        // Restarting the count makes the refused number relative to this build, not to the
        // requests of earlier rounds.
        s.allocator.requests = 0;
        AnimatorBindingSet* set = BuildBindingSet(s.set, scene.root, *avatar.constant, true, s.allocator);
        // Called without checking the result, so it also has to cope with whatever a refused build
        // returns.
        DestroyBindingSet(set, s.allocator);
        EXPECT_EQ(s.allocator.live.size(), before) << refuse;
    }
    // No request has the number -1, so this switches the refusal off before the fixture objects
    // are torn down.
    s.allocator.refuseAt = -1;
}
} // namespace animator_bindings_test
