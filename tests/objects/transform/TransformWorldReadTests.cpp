// World positions read from the hierarchy arrays: every read form gives, to the bit, the
// nearest-ancestor-first walk v = p_a + rot(q_a, v * s_a) written out here with the plain
// vector types, and stays current when a parent moves, turns, scales or the tree changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "objects/gameobject/GameObjectTestSupport.h"

namespace
{

// The walk with the scalar types, from the slot's own local position up to slot 0.
Vector3f WorldReadReference(const Transform& t)
{
    const TransformHierarchy* h = t.GetHierarchy();
    const LocalTRS& own = h->localTRS[t.GetHierarchyIndex()];
    Vector3f v(own.t.x, own.t.y, own.t.z);
    for (int32_t a = h->parentIndices[t.GetHierarchyIndex()]; a >= 0; a = h->parentIndices[a])
    {
        const LocalTRS& trs = h->localTRS[a];
        const Quaternionf q(trs.q.x, trs.q.y, trs.q.z, trs.q.w);
        v = Vector3f(trs.t.x, trs.t.y, trs.t.z) + RotateVectorByQuat(q, Scale(v, Vector3f(trs.s.x, trs.s.y, trs.s.z)));
    }
    return v;
}

bool WorldReadSameBits(const Vector3f& a, const Vector3f& b) { return memcmp(&a, &b, sizeof(Vector3f)) == 0; }

std::string WorldReadText(const Vector3f& v)
{
    char buffer[96];
    snprintf(buffer, sizeof(buffer), "(%.9g, %.9g, %.9g)", double(v.x), double(v.y), double(v.z));
    return buffer;
}

Quaternionf WorldReadTurn(float ax, float ay, float az, float angle)
{
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    const float s = std::sin(angle * 0.5f) / len;
    return Quaternionf(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
}

class TransformWorldReadTest : public testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
    void TearDown() override { EXPECT_EQ(factory.CheckAllHierarchies(), ""); }

    // Every read form of every transform under `root` agrees with the reference to the bit.
    void ExpectAllReadsExact(Transform& root, const char* when)
    {
        TransformHierarchy* h = root.GetHierarchy();
        for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
        {
            const Transform& t = *h->transforms[s];
            const Vector3f expected = WorldReadReference(t);
            const Vector3f position = t.GetPosition();
            EXPECT_TRUE(WorldReadSameBits(position, expected))
                << when << ", slot " << s << ": " << WorldReadText(position) << " vs " << WorldReadText(expected);
            EXPECT_TRUE(WorldReadSameBits(GetWorldPosition(t.GetTransformAccess()), expected)) << when << ", slot " << s;
            Vector3f both;
            Quaternionf rotation;
            t.GetPositionAndRotation(both, rotation);
            EXPECT_TRUE(WorldReadSameBits(both, expected)) << when << ", slot " << s;
            Vector3f accessBoth;
            Quaternionf accessRotation;
            GetWorldPositionAndRotation(t.GetTransformAccess(), accessBoth, accessRotation);
            EXPECT_TRUE(WorldReadSameBits(accessBoth, expected)) << when << ", slot " << s;
            EXPECT_TRUE(memcmp(&accessRotation, &rotation, sizeof(Quaternionf)) == 0) << when << ", slot " << s;
        }
    }

    GameObjectFactory factory;
    TestSceneServices scene;
};

// Local values that exercise every lane: rotations about skew axes, non-uniform, mirrored,
// zero and tiny scales, values far from 1.
struct WorldReadLocal
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};
const WorldReadLocal kWorldReadLocals[] = {
    {{1, 2, 3}, WorldReadTurn(0, 1, 0, 0.7f), {2, 2, 2}},
    {{-1, 0.5f, 2}, WorldReadTurn(1, 1, 0, 1.1f), {-1, 1, 1}},
    {{0.3f, -2, 1}, WorldReadTurn(0, 0, 1, -0.4f), {1, 3, 0.5f}},
    {{1e4f, -3e3f, 0.125f}, WorldReadTurn(3, -2, 5, 2.9f), {1, 0, 1}},
    {{-0.0f, 7, -7}, WorldReadTurn(-1, 4, 2, -2.2f), {-0.5f, -0.25f, 3}},
    {{1e-3f, 1e-3f, 1e-3f}, WorldReadTurn(1, 0, 0, 3.1f), {1e-5f, 1e5f, -1}},
};
constexpr int kWorldReadLocalCount = int(sizeof(kWorldReadLocals) / sizeof(kWorldReadLocals[0]));

void WorldReadSet(Transform& t, int which)
{
    const WorldReadLocal& l = kWorldReadLocals[which % kWorldReadLocalCount];
    t.SetLocalTRS(l.position, l.rotation, l.scale);
}

TEST_F(TransformWorldReadTest, ChainsOfEveryDepthReadExactly)
{
    for (int depth : {1, 2, 3, 8, 65, 200})
    {
        GameObject& root = factory.Make("Root");
        WorldReadSet(root.GetTransform(), depth);
        Transform* parent = &root.GetTransform();
        for (int d = 1; d < depth; ++d)
        {
            GameObject& go = factory.Make("Link", parent);
            // Past the table, mild scales keep a long chain finite.
            if (d < kWorldReadLocalCount)
                WorldReadSet(go.GetTransform(), d);
            else
                go.GetTransform().SetLocalTRS(Vector3f(0.5f, -0.25f, 1), WorldReadTurn(1, 2, 3, 0.1f * float(d)),
                                              Vector3f(1.01f, -0.99f, 1));
            parent = &go.GetTransform();
        }
        ExpectAllReadsExact(root.GetTransform(), ("depth " + std::to_string(depth)).c_str());
    }
}

// Reads after each kind of change see the new values: a parent moved, turned or scaled, the
// root moved, a subtree moved within its hierarchy and into another, a sibling reordered.
TEST_F(TransformWorldReadTest, ReadsFollowEveryChange)
{
    GameObject& root = factory.Make("Root");
    GameObject& a = factory.Make("A", &root.GetTransform());
    GameObject& a1 = factory.Make("A1", &a.GetTransform());
    GameObject& a2 = factory.Make("A2", &a1.GetTransform());
    GameObject& b = factory.Make("B", &root.GetTransform());
    GameObject& other = factory.Make("Other");
    GameObject& otherChild = factory.Make("OtherChild", &other.GetTransform());
    int which = 0;
    for (GameObject* go : {&root, &a, &a1, &a2, &b, &other, &otherChild})
        WorldReadSet(go->GetTransform(), which++);
    ExpectAllReadsExact(root.GetTransform(), "built");

    const Vector3f before = a2.GetTransform().GetPosition();
    a.GetTransform().SetLocalPosition(Vector3f(5, -6, 7));
    EXPECT_FALSE(WorldReadSameBits(a2.GetTransform().GetPosition(), before));
    ExpectAllReadsExact(root.GetTransform(), "parent moved");
    a.GetTransform().SetLocalRotation(WorldReadTurn(2, 1, -1, 0.3f));
    ExpectAllReadsExact(root.GetTransform(), "parent turned");
    a1.GetTransform().SetLocalScale(Vector3f(-3, 0.5f, 2));
    ExpectAllReadsExact(root.GetTransform(), "parent scaled");
    root.GetTransform().SetPosition(Vector3f(-1, -2, -3));
    ExpectAllReadsExact(root.GetTransform(), "root moved");
    a2.GetTransform().SetPosition(Vector3f(4, 4, 4));
    ExpectAllReadsExact(root.GetTransform(), "leaf placed in world space");

    ASSERT_TRUE(a1.GetTransform().SetParent(&b.GetTransform(), kLocalPositionStays));
    ExpectAllReadsExact(root.GetTransform(), "moved within the hierarchy");
    ASSERT_TRUE(a1.GetTransform().SetParent(&otherChild.GetTransform(), kWorldPositionStays));
    ExpectAllReadsExact(root.GetTransform(), "moved out");
    ExpectAllReadsExact(other.GetTransform(), "moved in");
    ASSERT_TRUE(other.GetTransform().SetParent(&a.GetTransform(), kLocalPositionStays));
    ExpectAllReadsExact(root.GetTransform(), "tree moved under a child");
    b.GetTransform().SetSiblingIndex(0);
    ExpectAllReadsExact(root.GetTransform(), "siblings reordered");
    ASSERT_TRUE(a.GetTransform().SetParent(nullptr, kWorldPositionStays));
    ExpectAllReadsExact(root.GetTransform(), "left behind");
    ExpectAllReadsExact(a.GetTransform(), "new root");
    root.GetTransform().ReallocateHierarchy(40);
    ExpectAllReadsExact(root.GetTransform(), "reallocated");
}

// Free slots keep naming the transforms that were destroyed in them until they are reused;
// reads of the live transforms around them (and of slots near the end of the arrays) still
// read exactly, and reach nothing that was freed.
TEST_F(TransformWorldReadTest, ReadsBesideFreedAndUnusedSlots)
{
    GameObject& root = factory.Make("Root");
    root.GetTransform().ReserveHierarchyCapacity(24);
    std::vector<GameObject*> children;
    for (int i = 0; i < 20; ++i)
    {
        children.push_back(&factory.Make("Child", &root.GetTransform()));
        WorldReadSet(children.back()->GetTransform(), i);
        factory.Make("Grandchild", &children.back()->GetTransform());
    }
    WorldReadSet(root.GetTransform(), 3);
    for (int i = 1; i < 20; i += 3)
        factory.DestroyTree(*children[size_t(i)]);
    TransformHierarchy* h = root.GetTransform().GetHierarchy();
    ASSERT_GE(h->firstFree, 0);
    EXPECT_NE(h->transforms[h->firstFree], nullptr);
    ExpectAllReadsExact(root.GetTransform(), "after destroying");
    // A lone root reads with nothing after its slot.
    GameObject& lone = factory.Make("Lone");
    WorldReadSet(lone.GetTransform(), 4);
    ExpectAllReadsExact(lone.GetTransform(), "lone root");
}

// Many hierarchies read in a loop as a renderer would, after every root moved: each read is
// the walk of its own slot, whatever was read before it.
TEST_F(TransformWorldReadTest, InterleavedReadsAcrossHierarchiesAfterRootsMove)
{
    std::vector<Transform*> roots;
    std::vector<Transform*> all;
    for (int r = 0; r < 4; ++r)
    {
        GameObject& root = factory.Make("Root");
        roots.push_back(&root.GetTransform());
        all.push_back(&root.GetTransform());
        WorldReadSet(root.GetTransform(), r);
        for (int c = 0; c < 3; ++c)
        {
            GameObject& child = factory.Make("Child", &root.GetTransform());
            WorldReadSet(child.GetTransform(), r + c + 1);
            all.push_back(&child.GetTransform());
            for (int g = 0; g < 3; ++g)
            {
                GameObject& grandchild = factory.Make("Grandchild", &child.GetTransform());
                WorldReadSet(grandchild.GetTransform(), r + c + g + 2);
                all.push_back(&grandchild.GetTransform());
            }
        }
    }
    for (float x : {1.0f, -1.0f, 0.25f})
    {
        for (Transform* root : roots)
            root->SetLocalPosition(Vector3f(x, 2 * x, -x));
        // Back to front and front to back, so no read leans on the one before it.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            EXPECT_TRUE(WorldReadSameBits((*it)->GetPosition(), WorldReadReference(**it)));
        for (Transform* t : all)
            EXPECT_TRUE(WorldReadSameBits(t->GetPosition(), WorldReadReference(*t)));
    }
}

bool SameBits(const void* a, const void* b, size_t size) { return memcmp(a, b, size) == 0; }

// A transform that never got a hierarchy (read from data, never woken: what a damaged Data
// folder leaves) reads as a root with its stored local values: every public read gives, to
// the bit, what a woken root with the same values gives.
TEST_F(TransformWorldReadTest, ATransformWithoutAHierarchyReadsAsARootOfItsStoredValues)
{
    for (int which = 0; which < kWorldReadLocalCount; ++which)
    {
        const WorldReadLocal& l = kWorldReadLocals[which];
        Transform& root = factory.Make("Root").GetTransform();
        root.SetLocalTRS(l.position, l.rotation, l.scale);
        Transform* alone = ProduceComponent<Transform>();
        ASSERT_EQ(alone->GetHierarchy(), nullptr);
        alone->m_LocalPosition = l.position;
        alone->m_LocalRotation = root.GetLocalRotation(); // as stored: normalised
        alone->m_LocalScale = l.scale;
        const Vector3f v(0.5f, -2, 3);
#define EXPECT_SAME_READ(read)                                                                        \
    {                                                                                                 \
        const auto a = alone->read;                                                                   \
        const auto b = root.read;                                                                     \
        EXPECT_TRUE(SameBits(&a, &b, sizeof(a))) << #read << ", values " << which;                    \
    }
        EXPECT_SAME_READ(GetLocalPosition());
        EXPECT_SAME_READ(GetLocalRotation());
        EXPECT_SAME_READ(GetLocalScale());
        EXPECT_SAME_READ(GetPosition());
        EXPECT_SAME_READ(GetRotation());
        EXPECT_SAME_READ(GetLossyScale());
        EXPECT_SAME_READ(GetWorldRotationAndScale());
        EXPECT_SAME_READ(GetLocalToWorldMatrix());
        EXPECT_SAME_READ(GetWorldToLocalMatrix());
        EXPECT_SAME_READ(GetLocalToWorldMatrixNoScale());
        EXPECT_SAME_READ(GetWorldToLocalMatrixNoScale());
        EXPECT_SAME_READ(TransformPoint(v));
        EXPECT_SAME_READ(InverseTransformPoint(v));
        EXPECT_SAME_READ(TransformDirection(v));
        EXPECT_SAME_READ(InverseTransformDirection(v));
        EXPECT_SAME_READ(GetTransformType());
#undef EXPECT_SAME_READ
        Vector3f p[2];
        Quaternionf q[2];
        alone->GetPositionAndRotation(p[0], q[0]);
        root.GetPositionAndRotation(p[1], q[1]);
        EXPECT_TRUE(SameBits(&p[0], &p[1], sizeof(Vector3f)) && SameBits(&q[0], &q[1], sizeof(Quaternionf))) << which;
        EXPECT_EQ(alone->GetHierarchy(), nullptr) << "reading gives it none";
        DestroySingleObject(alone);
    }
}

// Writing to a transform without a hierarchy first builds it (from the stored values), so
// every setter stores its value instead of writing through a missing hierarchy.
TEST_F(TransformWorldReadTest, WritingToATransformWithoutAHierarchyBuildsIt)
{
    const Vector3f p(1, 2, 3);
    const Quaternionf q(0, 0.6f, 0, 0.8f); // unit length: stored as given
    const Vector3f s(2, 2, 2);
    const struct
    {
        const char* name;
        std::function<void(Transform&)> write;
        std::function<bool(const Transform&)> stored;
    } cases[] = {
        {"SetLocalPosition", [&](Transform& t) { t.SetLocalPosition(p); }, [&](const Transform& t) { return t.GetLocalPosition() == p; }},
        {"SetLocalRotation", [&](Transform& t) { t.SetLocalRotation(q); }, [&](const Transform& t) { return t.GetLocalRotation() == q; }},
        {"SetLocalScale", [&](Transform& t) { t.SetLocalScale(s); }, [&](const Transform& t) { return t.GetLocalScale() == s; }},
        {"SetLocalTRS", [&](Transform& t) { t.SetLocalTRS(p, q, s); }, [&](const Transform& t) { return t.GetLocalScale() == s; }},
        {"SetPosition", [&](Transform& t) { t.SetPosition(p); }, [&](const Transform& t) { return t.GetPosition() == p; }},
        {"SetRotation", [&](Transform& t) { t.SetRotation(q); }, [&](const Transform& t) { return t.GetLocalRotation() == q; }},
        {"RotateAround", [&](Transform& t) { t.RotateAround(Vector3f(0, 1, 0), 1.0f); },
         [&](const Transform& t) { return !(t.GetLocalRotation() == Quaternionf::identity()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* alone = ProduceComponent<Transform>();
        ASSERT_EQ(alone->GetHierarchy(), nullptr);
        alone->m_LocalRotation = Quaternionf::identity();
        alone->m_LocalScale = Vector3f(1, 1, 1);
        c.write(*alone);
        EXPECT_NE(alone->GetHierarchy(), nullptr);
        EXPECT_TRUE(c.stored(*alone));
        DestroySingleObject(alone);
    }
}
}
