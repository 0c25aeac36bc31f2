// The animator's support services: transform path hashes and the best avatar root, output
// bindings and weighted playables, animated script fields and the script behaviour lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/bindings/AnimatorOutputBinding.h"
#include "animation/bindings/ScriptFieldBinding.h"
#include "animation/bindings/TransformPathHash.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/hash/CRC32.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"

namespace animator_support_test
{
// The terminating zero is not hashed, so a result compares equal to a register built from the same
// characters and closed by CRC32End.
uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

// Game objects with transforms, destroyed with the fixture.
class Hierarchy
{
public:
    // Siblings take their order from the order of the Make calls, and the tests below count on it:
    // the first "Leg" made is child 0. The returned reference is good until the fixture is
    // destroyed.
    Transform& Make(const char* name, Transform* parent = nullptr)
    {
        StartAnimationObjectModel();
        GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
        // The transform is attached before the awake call, so the object wakes up complete, and it
        // gets its parent only after that.
        go->AddComponentAtFront(*t);
        go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (parent != nullptr)
            t->SetParent(parent, kLocalPositionStays);
        // Only roots are recorded for destruction. A child leaves a null entry, which the
        // destructor skips, because a child goes away with its root and must not be destroyed
        // twice.
        m_Roots.push_back(parent == nullptr ? go : nullptr);
        return *t;
    }
    ~Hierarchy()
    {
        for (GameObject* go : m_Roots)
            if (go != nullptr)
                DestroyObjectChecked(go, true);
    }

private:
    std::vector<GameObject*> m_Roots;
};

// The skeleton refers to the storage of the two vectors, so neither may grow once the constructor
// is done, and a copied TestSkeleton would still depend on the arrays of the first.
struct TestSkeleton
{
    // Nodes as {parent, path hash}.
    explicit TestSkeleton(const std::vector<std::pair<int32_t, uint32_t>>& list)
    {
        for (auto [parent, id] : list)
        {
            // The parent is an index into this same list, with -1 for the root node.
            nodes.push_back(kinetor::skeleton::SkeletonNode{parent, -1});
            ids.push_back(id);
        }
        // Set only after the loop, because push_back may move the vectors' storage while they
        // fill.
        skeleton.m_NodeCount = uint32_t(ids.size());
        skeleton.m_Node.Set(nodes.data());
        skeleton.m_ID.Set(ids.data());
    }
    std::vector<kinetor::skeleton::SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    kinetor::skeleton::Skeleton skeleton;
};

// A register is a running CRC that can still be extended by another path part; CRC32End turns it
// into the finished hash that skeletons and clips store. The searches take a register for the path
// so far and compare finished hashes.
TEST(AnimatorSupportTest, PathHashes)
{
    Hierarchy h;
    Transform& root = h.Make("Root");
    Transform& hips = h.Make("Hips", &root);
    Transform& spine = h.Make("Spine", &hips);
    const uint32_t hipsRegister = AppendTransformPathHash(kEmptyPathRegister, "Hips");
    // Starting from the empty register adds no separator, while the next step adds "/" before
    // "Spine". The hash is therefore that of the path relative to the starting transform, without
    // a leading slash.
    EXPECT_EQ(CRC32End(hipsRegister), Crc("Hips"));
    EXPECT_EQ(CRC32End(AppendTransformPathHash(hipsRegister, "Spine")), Crc("Hips/Spine"));

    uint32_t reg = 0;
    EXPECT_EQ(FindChildByPathHash(root, kEmptyPathRegister, Crc("Hips"), reg, 0), &hips);
    // Besides the child, the search hands back the child's register, so the next level can go on
    // from it without hashing the path again.
    EXPECT_EQ(reg, hipsRegister);
    // The same variable is the prefix and the output here, so the prefix has to be read before the
    // result is stored.
    EXPECT_EQ(FindChildByPathHash(hips, reg, Crc("Hips/Spine"), reg, 0), &spine);
    // Spine is a grandchild of root, and its path from there is "Hips/Spine", so its bare name
    // matches nothing.
    EXPECT_EQ(FindChildByPathHash(root, kEmptyPathRegister, Crc("Spine"), reg, 0), nullptr);

    dynamic_array<Transform*> all(kMemTest);
    CollectTransformHierarchy(root, all);
    // The starting transform is part of the list: root, hips and spine make 3, with the deepest
    // one last.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], &spine);
}

// Two children of one name have the same path hash, so the hash alone cannot tell them apart. The
// last argument says at which child the search starts, and the search wraps around from there.
TEST(AnimatorSupportTest, EqualSiblingNamesResolveByRotatedStart)
{
    Hierarchy h;
    Transform& root = h.Make("Root");
    Transform& first = h.Make("Leg", &root);
    Transform& second = h.Make("Leg", &root);
    h.Make("Foot", &second);
    uint32_t reg = 0;
    EXPECT_EQ(FindChildByPathHash(root, kEmptyPathRegister, Crc("Leg"), reg, 0), &first);
    // Starting at child 1 meets the second leg first, although both match.
    EXPECT_EQ(FindChildByPathHash(root, kEmptyPathRegister, Crc("Leg"), reg, 1), &second);
    EXPECT_EQ(FindChildByPathHash(root, kEmptyPathRegister, Crc("Leg"), reg, 3), &second); // (3 + 0) mod 2

    // Two skeleton legs; only the second one's foot exists: the second leg node must search
    // from the next sibling to find it.
    TestSkeleton legs({{-1, 0}, {0, Crc("Leg")}, {0, Crc("Leg")}, {2, Crc("Leg/Foot")}});
    // The 3 matches are the two leg nodes and the foot; the root node adds nothing. If both leg
    // nodes settled on the first leg, the foot would not be found and the count would be 2.
    EXPECT_EQ(CountSkeletonMatches(root, legs.skeleton, 0, kEmptyPathRegister), 3);
}

TEST(AnimatorSupportTest, BestAvatarRoot)
{
    Hierarchy h;
    // Skeleton mode: the transform whose children match the skeleton's paths.
    Transform& scene = h.Make("Scene");
    // Only from here do the paths fit: the children give "Hips" and "Hips/Spine". From the scene
    // each path would begin with "Character", and below Hips there is no child called Hips.
    Transform& character = h.Make("Character", &scene);
    Transform& hips = h.Make("Hips", &character);
    h.Make("Spine", &hips);
    TestSkeleton body({{-1, 0}, {0, Crc("Hips")}, {1, Crc("Hips/Spine")}});
    EXPECT_EQ(FindBestAvatarRoot(&body.skeleton, 0, nullptr, scene, true), &character);
    // Skeleton mode without a skeleton gives no root, even though the hierarchy has transforms to
    // offer.
    EXPECT_EQ(FindBestAvatarRoot(nullptr, 0, nullptr, scene, true), nullptr);

    // Child-name mode. Equal scores keep the first.
    const uint32_t a[1] = {Crc("a")};
    Transform& start = h.Make("Start");
    Transform& x = h.Make("X", &start);
    h.Make("a", &x);
    Transform& y = h.Make("Y", &start);
    h.Make("a", &y);
    // X and Y each have one child called "a" and score 1. X is visited first, and a later
    // transform has to score more, not the same, to replace it.
    EXPECT_EQ(FindBestAvatarRoot(nullptr, 1, a, start, false), &x);

    // The search stops once no transform left could beat the best: Q (score 6) comes after
    // P (score 3) and P's child, when 3 transforms are left.
    const uint32_t triple[3] = {Crc("a"), Crc("a"), Crc("a")};
    // The visiting order is Top, P, P's child, Q and Q's two children, six transforms in all.
    Transform& top = h.Make("Top");
    Transform& p = h.Make("P", &top);
    h.Make("a", &p);
    Transform& q = h.Make("Q", &top);
    h.Make("a", &q);
    h.Make("a", &q);
    // Every pair of child and name counts, and a repeated name counts again: 2 children times 3
    // names gives 6. A score can thus exceed the number of transforms.
    EXPECT_EQ(CountChildNameMatches(q, 3, triple), 6);
    // The cut-off compares the best score with the number of transforms left. After P's child that
    // is 3 against 3, so Q is never scored. Changing the bound or the visiting order changes which
    // root is chosen.
    EXPECT_EQ(FindBestAvatarRoot(nullptr, 3, triple, top, false), &p);
    const uint32_t none[1] = {Crc("nothing")};
    // A best score of zero means no root at all, not the starting transform.
    EXPECT_EQ(FindBestAvatarRoot(nullptr, 1, none, top, false), nullptr);
}

// Adds nothing to PlayablesTest; it gives these tests a suite name of their own.
class OutputBindingTest : public PlayablesTest
{
};

// The walk starts at the binding's source and follows input ports until it meets an animation
// playable. Any other playable is passed through at the input with the same number as the
// requested port.
TEST_F(OutputBindingTest, ResolveBoundAnimationPlayable)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    constexpr int32_t kOther = kAnyOutputPlayableType; // e.g. script playables
    RecordingPlayable* top = NewInGraph<RecordingPlayable>(graph, nullptr, kOther);
    RecordingPlayable* middle = NewInGraph<RecordingPlayable>(graph, nullptr, kOther);
    RecordingPlayable* clip = NewInGraph<RecordingPlayable>(graph, nullptr, kAnimationPlayableType);
    RecordingPlayable* unused = NewInGraph<RecordingPlayable>(graph, nullptr, kAnimationPlayableType);
    ASSERT_TRUE(ConnectPlayables(unused, top, 0, -1)); // port 0
    ASSERT_TRUE(ConnectPlayables(middle, top, 0, -1)); // port 1
    top->SetInputCount(3);                             // port 2 stays open
    // Port 1 is named explicitly in the next connection, so the ports have to exist first; the
    // calls with -1 above added theirs.
    middle->SetInputCount(2);
    ASSERT_TRUE(ConnectPlayables(clip, middle, 0, 1)); // port 1 of the middle one
    TestOutput* output = NewInGraph<TestOutput>(graph, graph, std::vector<PhaseCallback>{});
    output->SetSourcePlayable(top);
    output->SetSourceOutputPort(1);

    AnimatorOutputBinding binding = MakeOutputBinding(*output);
    EXPECT_TRUE(binding.output == output->Handle());
    EXPECT_TRUE(binding.source == top->Handle());
    EXPECT_EQ(binding.sourceOutputPort, 1);
    EXPECT_EQ(ResolveBoundAnimationPlayable(binding), clip); // top, port 1 -> middle, port 1 -> clip

    // The source is an animation playable already, so it is the answer at once and port 7 is never
    // looked up.
    AnimatorOutputBinding direct{output->Handle(), clip->Handle(), 7};
    EXPECT_EQ(ResolveBoundAnimationPlayable(direct), clip);
    AnimatorOutputBinding open{output->Handle(), top->Handle(), 2};
    EXPECT_EQ(ResolveBoundAnimationPlayable(open), nullptr); // no peer
    // Port 5 lies past the three inputs of top. It gives null just like an open port, without
    // reading outside the port array.
    AnimatorOutputBinding outside{output->Handle(), top->Handle(), 5};
    EXPECT_EQ(ResolveBoundAnimationPlayable(outside), nullptr);
    // The same walk from a playable the animator was told about (its source changed).
    EXPECT_EQ(FollowToAnimationPlayable(top, 1), clip);
    // Only input 1 of the middle playable is connected, so asking for port 0 ends at an open
    // input. It also shows that the port number is carried along the walk.
    EXPECT_EQ(FollowToAnimationPlayable(middle, 0), nullptr);
    EXPECT_EQ(FollowToAnimationPlayable(nullptr, 0), nullptr);

    // A loop of non-animation playables ends after as many steps as the graph has playables.
    PlayablePort saved = middle->m_Ports->inputs[1];
    // The peer is written straight into the port table to close the loop: top's port 1 leads to
    // middle, and middle's port 1 leads back to top. With four playables in the graph the walk
    // gives up after four steps instead of running forever.
    middle->m_Ports->inputs[1].peer = top;
    EXPECT_EQ(ResolveBoundAnimationPlayable(binding), nullptr);
    EXPECT_EQ(FollowToAnimationPlayable(top, 1), nullptr);
    // The true link is put back before clip is destroyed, so the graph takes apart the connection
    // it made.
    middle->m_Ports->inputs[1] = saved;

    // The handle is copied first, because clip must not be dereferenced once the graph has
    // destroyed it.
    const PlayableHandle destroyed = clip->Handle();
    graph->DestroyPlayable(destroyed);
    // The flush carries out the pending destroy, so the handle is stale when it is resolved below.
    graph->FlushPendingDestroys();
    EXPECT_EQ(ResolveBoundAnimationPlayable(AnimatorOutputBinding{output->Handle(), destroyed, 0}), nullptr);
}

// The controller's playable goes to the front whatever its place in the calls, and the others keep
// their order: a, b, controller becomes controller, a, b.
TEST_F(OutputBindingTest, ControllerPlayableGoesFirst)
{
    PlayableGraph* graph = manager->CreatePlayableGraph();
    RecordingPlayable* a = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* b = NewInGraph<RecordingPlayable>(graph);
    RecordingPlayable* controller = NewInGraph<RecordingPlayable>(graph);
    // Three entries: past the two kept in place the list moves to its scratch array.
    WeightedPlayables weights;
    AddWeightedAnimatorPlayable(weights, controller, *a, 0.25f);
    AddWeightedAnimatorPlayable(weights, controller, *b, 0.5f);
    AddWeightedAnimatorPlayable(weights, controller, *controller, 1.0f);
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_TRUE(weights[0].playable == controller->Handle());
    // The weight has to move together with its playable; shifting only the handles would give the
    // controller 0.25.
    EXPECT_EQ(weights[0].weight, 1.0f);
    EXPECT_TRUE(weights[1].playable == a->Handle());
    EXPECT_EQ(weights[1].weight, 0.25f);
    EXPECT_TRUE(weights[2].playable == b->Handle());
}

// ---- Script fields ------------------------------------------------------------------------------
// Classes: Behaviour (fields a: Vector, i: int, flag, f, d) derives from Base (inherited),
// which derives from the core PlayableBehaviour class (hidden, never gathered).
class FieldClasses final : public IAnimationScriptCalls
{
public:
    // Only the addresses of these four members matter. A script class is an opaque pointer here,
    // so each member serves as one distinct class and its value is never read.
    int behaviour = 0, base = 0, playableBehaviour = 0, vector = 0;
    AnimationScriptClass GetScriptAssetClass(int32_t) override { return nullptr; }
    // Any object counts as a Behaviour, and the pointer is not read, so a test can pass the
    // address of anything.
    AnimationScriptClass GetObjectClass(const void*) override { return &behaviour; }
    AnimationScriptClass GetParentClass(AnimationScriptClass klass) override
    {
        // The chain runs behaviour, base, playableBehaviour, null. The null end is what lets a
        // walk up the parents finish.
        return klass == &behaviour ? &base : klass == &base ? &playableBehaviour : nullptr;
    }
    // Fields are appended as name, type code, offset and class. The class is given only for "a",
    // the one field a path can step into.
    void GetFields(AnimationScriptClass klass, std::vector<AnimationScriptField>& out) override
    {
        if (klass == &behaviour)
        {
            out.push_back({"a", 17, 24, &vector});
            out.push_back({"i", 8, 40, nullptr});
            out.push_back({"flag", 2, 44, nullptr});
            out.push_back({"f", 12, 48, nullptr});
            out.push_back({"d", 13, 56, nullptr});
        }
        else if (klass == &base)
            out.push_back({"inherited", 12, 16, nullptr});
        else if (klass == &playableBehaviour)
            out.push_back({"hidden", 12, 64, nullptr});
        else if (klass == &vector)
        {
            // A value type's offsets start at 16, after an object header, though no header is
            // present when the value is embedded in another object. "b" is thus 4 bytes into the
            // data, and "a.b" lies at 24 + 4 = 28.
            out.push_back({"x", 12, 16, nullptr});
            out.push_back({"b", 12, 20, nullptr});
        }
    }
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass which) override
    {
        // This answer tells the binding code at which parent class to stop gathering fields.
        return which == kAnimationScriptPlayableBehaviour ? &playableBehaviour : nullptr;
    }
    bool ClassHasParent(AnimationScriptClass, AnimationScriptClass) override { return false; }
    bool ClassHasAttribute(AnimationScriptClass, AnimationScriptClass) override { return false; }
};

TEST(AnimatorSupportTest, ScriptFieldPaths)
{
    FieldClasses classes;
    // The calls are installed globally and point at a local object, so they have to be cleared
    // before this test returns.
    SetAnimationScriptCalls(&classes);
    const int object = 0; // stands for the managed object
    struct Case
    {
        const char* path;
        bool binds;
        int32_t typeCode, offset;
    };
    const Case cases[] = {
        {"a.b", true, 12, 24 + 20 - 16}, // into a value type: the header is counted once
        {"f", true, 12, 48},
        {"d", true, 13, 56},
        {"flag", true, 2, 44},
        {"i", false, 8, 40},           // int32 does not bind
        {"inherited", true, 12, 16},   // from the base class
        {"hidden", false, 0, 0},       // past the stop class
        {"missing", false, 0, 0},
        {"a.missing", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ScriptFieldBinding binding;
        const bool bound = BindScriptFieldPath(c.path, &object, binding);
        EXPECT_EQ(bound, c.binds);
        // A type code of 0 marks paths that name no reachable field, where the binding's contents
        // are not checked. For "i" the field is found, so its code 8 and offset 40 are filled in
        // although the bind is refused.
        if (c.typeCode != 0)
        {
            EXPECT_EQ(binding.typeCode, c.typeCode);
            EXPECT_EQ(binding.offset, c.offset);
        }
    }
    SetAnimationScriptCalls(nullptr);
}

TEST(AnimatorSupportTest, WriteAnimatedScriptField)
{
    // Aligned for a double, because the last write puts one at offset 56, the final 8 bytes of the
    // array.
    alignas(8) unsigned char data[64] = {};
    struct Case
    {
        int32_t typeCode;
        float value;
        uint8_t boolean;
    };
    // A bool becomes true by the size of the value, not its sign: 0.0005 and -0.0005 give 0, while
    // -0.002 gives 1. A plain test against zero would fail the first and last cases.
    for (const Case& c : {Case{2, 0.0005f, 0}, Case{2, -0.002f, 1}, Case{2, 0.5f, 1}, Case{2, -0.0005f, 0}})
    {
        // 7 is neither of the expected results, so a write that does not happen shows up in both
        // the true and the false cases.
        data[44] = 7;
        WriteAnimatedScriptField(ScriptFieldBinding{c.typeCode, 44, 0}, data, c.value);
        EXPECT_EQ(data[44], c.boolean) << c.value;
    }
    WriteAnimatedScriptField(ScriptFieldBinding{12, 48, 0}, data, 1.5f);
    float f = 0;
    std::memcpy(&f, data + 48, 4);
    EXPECT_EQ(f, 1.5f);
    WriteAnimatedScriptField(ScriptFieldBinding{13, 56, 0}, data, 2.25f);
    double d = 0;
    std::memcpy(&d, data + 56, 8);
    EXPECT_EQ(d, 2.25);
    std::memset(data, 0, 16);
    // Code 8 is the int32 code that does not bind either. The 16 zeroed bytes must stay zero, so
    // an unsupported code cannot damage the object.
    WriteAnimatedScriptField(ScriptFieldBinding{8, 0, 0}, data, 3.0f); // other codes store nothing
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(data[i], 0);
}

// The transform's ID names a live object of another type, and 0 names none. Both have to give null
// rather than a pointer cast to the wrong type.
TEST(AnimatorSupportTest, PPtrToMonoBehaviourOfATransformIsNull)
{
    Hierarchy h;
    Transform& t = h.Make("Thing");
    EXPECT_EQ(PPtrToMonoBehaviour(t.GetInstanceID()), nullptr);
    EXPECT_EQ(PPtrToMonoBehaviour(0), nullptr);
}
} // namespace animator_support_test
