// The transform and UI rectangle bindings: poses through value pointers, the hierarchy, and
// layout values brought up to date before they are read.
#include <cmath>

#include "core/math/Quaternionf.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Objects are remembered by instance ID rather than by pointer, so a test may destroy one itself
// without leaving a dangling entry for TearDown.
class TransformBindings : public testing::Test
{
protected:
    void TearDown() override
    {
        // An ID whose object is already gone looks up as null and is skipped, as happens for
        // "Gone" in the IsChildOf test.
        for (int32_t id : m_Objects)
            if (Object* o = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(o);
    }
    // Builds a game object around one transform class and records the game object's ID, not the
    // transform's, because TearDown destroys the whole object. Without a parent the transform
    // stays a root.
    Transform* Make(const char* name, Transform* parent = nullptr, const char* transformClass = "Transform")
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, {transformClass});
        m_Objects.push_back(go->GetInstanceID());
        Transform* t = go->QueryTransform();
        if (parent != nullptr)
            t->SetParent(parent);
        return t;
    }
    static Ptr W(Object* o) { return GetScriptingWrapper(o); }
    std::vector<int32_t> m_Objects;
};

// Compares each component within 0.0001, since poses pass through floating-point hierarchy math
// and need not come back bit for bit.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(TransformBindings, PosesThroughValuePointers)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    // A parent scale of 2 makes world and local values differ, so a binding that confused the two
    // spaces would fail below.
    parent->SetLocalScale(Vector3f(2, 2, 2));
    auto setPosition = Binding<void(Ptr, Vector3f*)>("TolvaEngine.Transform::INTERNAL_set_position(TolvaEngine.Vector3&)");
    auto getPosition = Binding<void(Ptr, Vector3f*)>("TolvaEngine.Transform::INTERNAL_get_position(TolvaEngine.Vector3&)");
    auto getLocal = Binding<void(Ptr, Vector3f*)>("TolvaEngine.Transform::INTERNAL_get_localPosition(TolvaEngine.Vector3&)");
    auto transformPoint = Binding<void(Ptr, Vector3f*, Vector3f*)>(
        "TolvaEngine.Transform::INTERNAL_CALL_TransformPoint(TolvaEngine.Transform,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    auto lossy = Binding<void(Ptr, Vector3f*)>("TolvaEngine.Transform::INTERNAL_get_lossyScale(TolvaEngine.Vector3&)");
    Vector3f value(4, 6, 8);
    setPosition(W(child), &value);
    Vector3f out;
    getPosition(W(child), &out);
    ExpectNear(out, Vector3f(4, 6, 8));
    // The parent sits at the origin with scale 2, so world (4, 6, 8) becomes local (4/2, 6/2, 8/2)
    // = (2, 3, 4).
    getLocal(W(child), &out);
    ExpectNear(out, Vector3f(2, 3, 4));
    Vector3f point(1, 0, 0);
    // The point is taken in the parent's local space: (1, 0, 0) times the scale of 2 gives (2, 0,
    // 0) in the world.
    transformPoint(W(parent), &point, &out);
    ExpectNear(out, Vector3f(2, 0, 0));
    // The child was given no scale of its own, so the 2 on each axis is inherited from the parent.
    lossy(W(child), &out);
    ExpectNear(out, Vector3f(2, 2, 2));
    // A null self must raise a managed exception with an empty message instead of reaching native
    // code with no transform.
    const Raised raised = Catch([&] { transformPoint(nullptr, &point, &out); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "");
}

TEST_F(TransformBindings, ChildrenAndTheirBounds)
{
    Transform* parent = Make("Parent");
    Transform* a = Make("A", parent);
    Make("B", parent);
    auto count = Binding<int32_t(Ptr)>("TolvaEngine.Transform::get_childCount()");
    auto child = Binding<Ptr(Ptr, int32_t)>("TolvaEngine.Transform::GetChild(System.Int32)");
    EXPECT_EQ(count(W(parent)), 2);
    // Wrappers are compared by identity: asking for the same native transform twice has to give
    // the same managed object.
    EXPECT_EQ(child(W(parent), 0), W(a));
    EXPECT_NE(child(W(parent), 1), nullptr);
    // Two children make 0 and 1 valid; the loop tries the value just below, the value just above
    // and one far outside.
    for (int32_t index : {-1, 2, 1000})
    {
        const Raised raised = Catch([&] { child(W(parent), index); });
        EXPECT_EQ(raised.className, "TolvaEngine.TolvaException") << index;
        EXPECT_EQ(raised.message, "Transform child out of bounds") << index;
    }
}

TEST_F(TransformBindings, SiblingOrder)
{
    Transform* parent = Make("Parent");
    Transform* first = Make("0", parent);
    Make("1", parent);
    Make("2", parent);
    Make("3", parent);
    auto last = Binding<void(Ptr)>("TolvaEngine.Transform::SetAsLastSibling()");
    auto firstPlace = Binding<void(Ptr)>("TolvaEngine.Transform::SetAsFirstSibling()");
    auto index = Binding<int32_t(Ptr)>("TolvaEngine.Transform::GetSiblingIndex()");
    auto setIndex = Binding<void(Ptr, int32_t)>("TolvaEngine.Transform::SetSiblingIndex(System.Int32)");
    // Order 0 1 2 3 becomes 1 2 3 0, which puts the moved transform at index 3. The native
    // GetChild then confirms the order independently of the index binding.
    last(W(first));
    EXPECT_EQ(index(W(first)), 3);
    EXPECT_EQ(&parent->GetChild(3), first);
    firstPlace(W(first));
    EXPECT_EQ(index(W(first)), 0);
    // The index names the place after the move: from 0 1 2 3, moving "0" to 2 gives 1 2 0 3.
    setIndex(W(first), 2);
    EXPECT_EQ(index(W(first)), 2);
    // A transform without a parent reports index 0 rather than raising.
    EXPECT_EQ(index(W(parent)), 0);
}

TEST_F(TransformBindings, ParentsRootsFindsAndIsChildOf)
{
    Transform* root = Make("Root");
    Transform* middle = Make("Middle", root);
    Transform* leaf = Make("Leaf", middle);
    auto isChildOf = Binding<bool(Ptr, Ptr)>("TolvaEngine.Transform::IsChildOf(TolvaEngine.Transform)");
    // A transform counts as a child of itself, and the relation passes through intermediate
    // parents (Leaf, Middle, Root) but does not hold in the reverse direction.
    EXPECT_TRUE(isChildOf(W(leaf), W(leaf)));
    EXPECT_TRUE(isChildOf(W(leaf), W(root)));
    EXPECT_FALSE(isChildOf(W(root), W(leaf)));
    Transform* gone = Make("Gone");
    // The wrapper has to be fetched before the destroy, because gone must not be used afterwards.
    // What remains is a managed object whose native side no longer exists.
    Ptr goneWrapper = W(gone);
    DestroyObjectChecked(gone->GetGameObjectPtr());
    // A wrapper of a destroyed object and a plain null must fail in the same way when passed as an
    // argument, not just as self.
    for (Ptr argument : {goneWrapper, Ptr(nullptr)})
    {
        const Raised raised = Catch([&] { isChildOf(W(leaf), argument); });
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
    }

    auto getRoot = Binding<Ptr(Ptr)>("TolvaEngine.Transform::get_root()");
    auto getParent = Binding<Ptr(Ptr)>("TolvaEngine.Transform::get_parentInternal()");
    auto find = Binding<Ptr(Ptr, Ptr)>("TolvaEngine.Transform::Find(System.String)");
    EXPECT_EQ(getRoot(W(leaf)), W(root));
    EXPECT_EQ(getParent(W(leaf)), W(middle));
    EXPECT_EQ(getParent(W(root)), nullptr);
    // The path is relative to the transform it is called on, so "Root" is not part of it, and each
    // slash goes down one level.
    EXPECT_EQ(find(W(root), NewString("Middle/Leaf")), W(leaf));
    // A missing last step gives null without an exception, even though "Middle" itself exists.
    EXPECT_EQ(find(W(root), NewString("Middle/Nobody")), nullptr);
    // A null path is the empty path: the transform itself.
    EXPECT_EQ(find(W(root), nullptr), W(root));
}

TEST_F(TransformBindings, ReparentingKeepsTheWorldOrTheLocalPose)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(10, 0, 0));
    Transform* child = Make("Child", parent);
    child->SetLocalPosition(Vector3f(1, 0, 0));
    auto setParentInternal = Binding<void(Ptr, Ptr)>("TolvaEngine.Transform::set_parentInternal(TolvaEngine.Transform)");
    auto setParent = Binding<void(Ptr, Ptr, bool)>("TolvaEngine.Transform::SetParent(TolvaEngine.Transform,System.Boolean)");
    // The property setter keeps the world pose: the child stood at 10 + 1 = 11, so it stays at 11
    // once it has no parent.
    setParentInternal(W(child), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    ExpectNear(child->GetPosition(), Vector3f(11, 0, 0));
    // With false the local pose is kept instead: local 11 stays 11, which moves the child to world
    // 10 + 11 = 21.
    setParent(W(child), W(parent), false);
    EXPECT_EQ(child->GetParent(), parent);
    ExpectNear(child->GetLocalPosition(), Vector3f(11, 0, 0));
    // With true the world pose is kept, so the child leaves the parent at the 21 reached in the
    // previous step.
    setParent(W(child), nullptr, true);
    ExpectNear(child->GetPosition(), Vector3f(21, 0, 0));
}

TEST_F(TransformBindings, RectTransformGettersSeeTheLayoutAfterTheParentMoved)
{
    // The downcasts hold only because Make was given "RectTransform"; the assertion below confirms
    // it before any layout binding runs.
    RectTransform* parent = static_cast<RectTransform*>(Make("Canvas", nullptr, "RectTransform"));
    RectTransform* child = static_cast<RectTransform*>(Make("Panel", parent, "RectTransform"));
    ASSERT_TRUE(parent->Is<RectTransform>() && child->Is<RectTransform>());
    auto setSize = Binding<void(Ptr, Vector2f*)>("TolvaEngine.RectTransform::INTERNAL_set_sizeDelta(TolvaEngine.Vector2&)");
    auto setAnchorMin = Binding<void(Ptr, Vector2f*)>("TolvaEngine.RectTransform::INTERNAL_set_anchorMin(TolvaEngine.Vector2&)");
    auto setAnchorMax = Binding<void(Ptr, Vector2f*)>("TolvaEngine.RectTransform::INTERNAL_set_anchorMax(TolvaEngine.Vector2&)");
    auto getRect = Binding<void(Ptr, Rectf*)>("TolvaEngine.RectTransform::INTERNAL_get_rect(TolvaEngine.Rect&)");
    auto getAnchored = Binding<void(Ptr, Vector2f*)>("TolvaEngine.RectTransform::INTERNAL_get_anchoredPosition(TolvaEngine.Vector2&)");
    auto setAnchored = Binding<void(Ptr, Vector2f*)>("TolvaEngine.RectTransform::INTERNAL_set_anchoredPosition(TolvaEngine.Vector2&)");
    Vector2f size(100, 50);
    setSize(W(parent), &size);
    // The child stretches over its parent.
    Vector2f zero(0, 0), one(1, 1);
    // With anchors at (0, 0) and (1, 1) the size delta is added to the parent's size, so a zero
    // delta makes the child exactly as large as its parent.
    setAnchorMin(W(child), &zero);
    setAnchorMax(W(child), &one);
    setSize(W(child), &zero);
    Vector2f position(5, 5);
    setAnchored(W(child), &position);
    Rectf rect;
    getRect(W(child), &rect);
    EXPECT_FLOAT_EQ(rect.width, 100.0f);
    size = Vector2f(200, 80);
    // Only the parent is changed here. The child's getter must refresh its layout first, or it
    // would still return the old width of 100.
    setSize(W(parent), &size);
    getRect(W(child), &rect);
    EXPECT_FLOAT_EQ(rect.width, 200.0f);
    EXPECT_FLOAT_EQ(rect.height, 80.0f);
    // A world move of the child is read back as an anchored position once brought up to date.
    child->SetPosition(child->GetPosition() + Vector3f(3, 0, 0));
    Vector2f anchored;
    getAnchored(W(child), &anchored);
    // The anchored position was set to (5, 5) and the world move added 3 on x with no scaling in
    // between, so x reads 8 and y stays 5.
    EXPECT_FLOAT_EQ(anchored.x, 8.0f);
    EXPECT_FLOAT_EQ(anchored.y, 5.0f);
}
