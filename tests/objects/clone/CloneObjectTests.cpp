/*
 * Checks what CloneObject copies and what it leaves behind, by building a small object or tree,
 * cloning it and comparing the copy with the source. Cloning a component or a game object copies
 * the whole game object with its children, while other objects are copied alone. References inside
 * the copied tree are moved to the copies, and the rest keep their targets. Clones of game objects
 * and components go through Track, so that TearDown destroys them even when an assertion ends a
 * test early.
 */
#include <gtest/gtest.h>

#include <string>

#include "objects/ObjectTestClasses.h"
#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/clone/CloneObject.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/transform/TransformHierarchy.h"

namespace
{
class CloneTest : public testing::Test
{
protected:
    // Works from IDs because a clone may be gone already or be recorded twice; such an ID resolves
    // to null and is skipped. This runs before the members are destroyed, so the scene services
    // are still in place.
    void TearDown() override
    {
        for (int32_t id : m_Clones)
            if (Object* o = PPtrToObject(id))
                DestroyObjectChecked(o, true);
    }
    // Records the game object to destroy and returns the copy as T, without checking the type. A
    // component copy stands for its whole game object, so that is what gets recorded. Null passes
    // through for the caller to assert on.
    template<class T>
    T* Track(Object* copy)
    {
        if (copy != nullptr)
        {
            Object* root = copy;
            if (copy->Is<Tolva::Component>())
                root = static_cast<Tolva::Component*>(copy)->GetGameObjectPtr();
            if (root != nullptr)
                m_Clones.push_back(root->GetInstanceID());
        }
        return static_cast<T*>(copy);
    }

    // Declared first and so destroyed last: the requirement tables stay installed while the
    // factory and the scene services are torn down.
    ScopedLifecycleTestServices services;
    TestSceneServices scene;
    GameObjectFactory factory;
    std::vector<int32_t> m_Clones;
};

// The links cover four cases: root to a child game object, child to a component of the root, and
// child to two objects outside the tree, one made without the factory and the other a game object.
TEST_F(CloneTest, ComponentClonesItsWholeGameObjectWithInternalAndExternalReferences)
{
    TestObjectA* external = ProduceTestObject<TestObjectA>();
    GameObject& root = factory.Make("Root");
    GameObject& child = factory.Make("Child", root.QueryTransform());
    child.QueryTransform()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    GameObject& outside = factory.Make("Outside");
    TestLinkComponent* rootLink = static_cast<TestLinkComponent*>(AddComponentUnchecked(root, TypeOf<TestLinkComponent>()));
    TestLinkComponent* childLink = static_cast<TestLinkComponent*>(AddComponentUnchecked(child, TypeOf<TestLinkComponent>()));
    TestLinkComponent* toExternal = static_cast<TestLinkComponent*>(AddComponentUnchecked(child, TypeOf<TestLinkComponent>()));
    TestLinkComponent* toOutside = static_cast<TestLinkComponent*>(AddComponentUnchecked(child, TypeOf<TestLinkComponent>()));
    rootLink->value = 11;
    rootLink->link = child.GetInstanceID();
    childLink->value = 22;
    childLink->link = rootLink->GetInstanceID();
    toExternal->link = external->GetInstanceID();
    toOutside->link = outside.GetInstanceID();

    // Cloning the component returns its counterpart in the new tree, not the new game object.
    TestLinkComponent* copy = Track<TestLinkComponent>(CloneObject(*rootLink));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, rootLink);
    GameObject& copyRoot = copy->GetGameObject();
    EXPECT_NE(&copyRoot, &root);
    // Only the root's name gets the suffix; the child below keeps its own.
    EXPECT_STREQ(copyRoot.GetName(), "Root(Clone)");
    EXPECT_EQ(copy->value, 11);
    ASSERT_EQ(copyRoot.QueryTransform()->GetChildrenCount(), 1);
    Transform& copyChildTransform = copyRoot.QueryTransform()->GetChild(0);
    GameObject& copyChild = copyChildTransform.GetGameObject();
    EXPECT_STREQ(copyChild.GetName(), "Child");
    EXPECT_EQ(copyChildTransform.GetLocalPosition().x, 1.0f);
    EXPECT_EQ(copyChildTransform.GetLocalPosition().z, 3.0f);
    // The Transform and the three links. The indices 1 to 3 below rely on this count and on the
    // components keeping the order they were added in.
    ASSERT_EQ(copyChild.GetComponentCount(), 4);
    // Internal references lead to the copies, external ones to the originals.
    EXPECT_EQ(copy->link, copyChild.GetInstanceID());
    const TestLinkComponent& c1 = static_cast<TestLinkComponent&>(copyChild.GetComponentAtIndex(1));
    const TestLinkComponent& c2 = static_cast<TestLinkComponent&>(copyChild.GetComponentAtIndex(2));
    const TestLinkComponent& c3 = static_cast<TestLinkComponent&>(copyChild.GetComponentAtIndex(3));
    EXPECT_EQ(c1.value, 22);
    EXPECT_EQ(c1.link, copy->GetInstanceID());
    EXPECT_EQ(c2.link, external->GetInstanceID());
    EXPECT_EQ(c3.link, outside.GetInstanceID());
    for (int i = 0; i < copyChild.GetComponentCount(); ++i)
        EXPECT_EQ(copyChild.GetComponentAtIndex(i).GetGameObjectPtr(), &copyChild);
    // The copy is a new scene root, and the source is untouched.
    EXPECT_EQ(copyRoot.QueryTransform()->GetParent(), nullptr);
    EXPECT_EQ(rootLink->link, child.GetInstanceID());
    EXPECT_EQ(root.QueryTransform()->GetChildrenCount(), 1);
    // Neither the factory nor Track knows this object, so it is destroyed by hand.
    DestroySingleObject(external);
}

// An existing suffix is not recognised or replaced, so a clone of a clone carries it twice.
TEST_F(CloneTest, CloneSuffixIsAppendedEachTime)
{
    GameObject& cube = factory.Make("Cube");
    GameObject* first = Track<GameObject>(CloneObject(cube));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Cube(Clone)");
    GameObject* second = Track<GameObject>(CloneObject(*first));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Cube(Clone)(Clone)");
}

// The copy must come out fully activated: without any further call it is active, in the active
// list, and its behaviour is registered with the managers.
TEST_F(CloneTest, CopiesHaveNoHideFlagsAndAreActiveWithRegisteredBehaviours)
{
    GameObject& go = factory.Make("Hidden");
    TestBehaviour* behaviour = static_cast<TestBehaviour*>(AddComponentUnchecked(go, TypeOf<TestBehaviour>()));
    ASSERT_TRUE(behaviour->IsAddedToManager());
    go.SetHideFlags(1);
    GameObject* copy = Track<GameObject>(CloneObject(go));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 0u);
    for (int i = 0; i < copy->GetComponentCount(); ++i)
        EXPECT_EQ(copy->GetComponentAtIndex(i).GetHideFlags(), 0u);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_TRUE(copy->IsInActiveList());
    TestBehaviour* copiedBehaviour = copy->QueryComponent<TestBehaviour>();
    ASSERT_NE(copiedBehaviour, nullptr);
    EXPECT_TRUE(copiedBehaviour->IsAddedToManager());
    go.SetHideFlags(0);
}

TEST_F(CloneTest, NonComponentObjectIsCopiedAlone)
{
    TestNamedAsset* asset = ProduceTestObject<TestNamedAsset>();
    asset->SetName("Material");
    // Taken after the source exists, so a growth of exactly one means that cloning added the copy
    // and left no helper object registered.
    const size_t before = GetInstanceIDMapSize();
    Object* copy = CloneObject(*asset);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, asset);
    EXPECT_EQ(copy->GetType(), asset->GetType());
    EXPECT_STREQ(copy->GetName(), "Material(Clone)");
    EXPECT_EQ(GetInstanceIDMapSize(), before + 1);
    DestroySingleObject(copy);
    DestroySingleObject(asset);
}

TEST_F(CloneTest, RectTransformsKeepTheirLayout)
{
    // A UI panel with a child: every RectTransform of the copied tree keeps its anchors,
    // pivot, size delta and anchored position.
    GameObject& panel = factory.Make("Panel", nullptr, true, TypeOf<RectTransform>());
    GameObject& label = factory.Make("Label", panel.QueryTransform(), true, TypeOf<RectTransform>());
    // The first layout has its anchors set apart, the second has both in one point, so the copy is
    // checked for both kinds of rectangle.
    struct Layout
    {
        Vector2f anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    } const layouts[] = {
        {{0.1f, 0.2f}, {0.9f, 0.8f}, {0.25f, 0.75f}, {30, 40}, {5, -6}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {120, 16}, {-12, 7}},
    };
    RectTransform* sources[] = {static_cast<RectTransform*>(panel.QueryTransform()),
                                static_cast<RectTransform*>(label.QueryTransform())};
    for (int i = 0; i < 2; ++i)
    {
        sources[i]->SetAnchorMin(layouts[i].anchorMin);
        sources[i]->SetAnchorMax(layouts[i].anchorMax);
        sources[i]->SetPivot(layouts[i].pivot);
        sources[i]->SetSizeDelta(layouts[i].sizeDelta);
        sources[i]->SetAnchoredPosition(layouts[i].anchoredPosition);
    }

    GameObject* copy = Track<GameObject>(CloneObject(panel));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->QueryTransform() != nullptr && copy->QueryTransform()->Is<RectTransform>());
    RectTransform* copies[] = {static_cast<RectTransform*>(copy->QueryTransform()), nullptr};
    ASSERT_EQ(copies[0]->GetChildrenCount(), 1);
    ASSERT_TRUE(copies[0]->GetChild(0).Is<RectTransform>());
    copies[1] = static_cast<RectTransform*>(&copies[0]->GetChild(0));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NE(copies[i], sources[i]);
        EXPECT_EQ(copies[i]->GetAnchorMin(), layouts[i].anchorMin);
        EXPECT_EQ(copies[i]->GetAnchorMax(), layouts[i].anchorMax);
        EXPECT_EQ(copies[i]->GetPivot(), layouts[i].pivot);
        EXPECT_EQ(copies[i]->GetSizeDelta(), layouts[i].sizeDelta);
        EXPECT_EQ(copies[i]->GetAnchoredPosition(), layouts[i].anchoredPosition);
        // Rectangle and local position are results of the layout and not values set above, so they
        // are compared with the source instead of the table.
        EXPECT_EQ(copies[i]->GetRect(), sources[i]->GetRect());
        EXPECT_EQ(copies[i]->GetLocalPosition(), sources[i]->GetLocalPosition());
    }
    EXPECT_EQ(copies[1]->GetParent(), copies[0]);
}

// The copies' hierarchy is the source run copied slot by slot: the same order, local values
// and scale types; of the change systems only the transform's own and the layout's stay, with
// the own flag set and a pending layout change kept, and another system's interest and
// pending change dropped.
TEST_F(CloneTest, CopiesTakeTheSourceSlotsWithOnlyTheKeptSystems)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t other = dispatch.RegisterSystem(1u << kInterestPosition);
    // The index becomes a shift count below, so a negative one has to stop the test here. Index 5,
    // for example, gives the mask 0x20.
    ASSERT_GE(other, 0);
    ASSERT_GE(gRectTransformChangeSystem, 0);
    ASSERT_GE(gRectTransformHierarchySystem, 0);
    const uint64_t otherBit = uint64_t(1) << other;
    const uint64_t rectBit = uint64_t(1) << gRectTransformChangeSystem;
    const uint32_t rectHierarchyBit = 1u << gRectTransformHierarchySystem;

    GameObject& panel = factory.Make("Panel", nullptr, true, TypeOf<RectTransform>());
    GameObject& label = factory.Make("Label", panel.QueryTransform(), true, TypeOf<RectTransform>());
    GameObject& icon = factory.Make("Icon", label.QueryTransform(), true, TypeOf<RectTransform>());
    Transform& sourceLabel = *label.QueryTransform();
    sourceLabel.SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    TransformHierarchy* sh = sourceLabel.GetHierarchy();
    // The interest comes before the move, so that the move leaves a pending change for this system
    // too.
    dispatch.SetSystemInterested(sh, sourceLabel.GetHierarchyIndex(), other, true);
    // A move by non-layout code: pending for the layout and for the other system.
    sourceLabel.SetLocalPosition(Vector3f(3.0f, 4.0f, 5.0f));
    // Both bits must really be pending in the source, or the copy's missing bit for the other
    // system would prove nothing.
    ASSERT_NE(sh->changeMasks[sourceLabel.GetHierarchyIndex()] & rectBit, 0u);
    ASSERT_NE(sh->changeMasks[sourceLabel.GetHierarchyIndex()] & otherBit, 0u);

    GameObject* copy = Track<GameObject>(CloneObject(panel));
    ASSERT_NE(copy, nullptr);
    Transform& root = *copy->QueryTransform();
    TransformHierarchy* h = root.GetHierarchy();
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, sh);
    // One slot each for panel, label and icon, with no spare room.
    EXPECT_EQ(h->capacity, 3u);
    EXPECT_EQ(CheckTransformHierarchyInvariants(h), "");
    ASSERT_EQ(root.GetChildrenCount(), 1);
    Transform& copyLabel = root.GetChild(0);
    ASSERT_EQ(copyLabel.GetChildrenCount(), 1);
    EXPECT_STREQ(copyLabel.GetChild(0).GetName(), icon.GetName());
    // Source and copy are separate hierarchies, so each transform's own index is used with its own
    // arrays. In the copy the label follows the panel, which puts it in slot 1.
    const uint32_t slot = copyLabel.GetHierarchyIndex();
    EXPECT_EQ(slot, 1u);
    EXPECT_EQ(h->transformTypes[slot], sh->transformTypes[sourceLabel.GetHierarchyIndex()]);
    EXPECT_EQ(copyLabel.GetLocalScale(), Vector3f(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(h->interestMasks[slot] & otherBit, 0u);
    EXPECT_EQ(h->changeMasks[slot] & otherBit, 0u);
    EXPECT_NE(h->interestMasks[slot] & rectBit, 0u);
    EXPECT_NE(h->changeMasks[slot] & rectBit, 0u);
    EXPECT_NE(h->changeMasks[slot] & GetOwnChangeFlagMask(), 0u);
    EXPECT_NE(h->hierarchyInterest[slot] & rectHierarchyBit, 0u);
    // The system was registered in a shared dispatcher, so the test gives its index back.
    dispatch.UnregisterSystem(other);
}

TEST_F(CloneTest, TagManagerKeepsItsTagsLayersAndSortingLayers)
{
    TagManager* source = ProduceTestObject<TagManager>();
    // Brings in the built-in entries, which is why the copy can be asked for the tag Player (6)
    // and the layer Default (0) though neither is registered here.
    source->Reset();
    source->RegisterTag(20000, "Enemy");
    source->RegisterTag(20001, "Pickup");
    source->RegisterLayer(9, "Ground");
    TagManager* copy = static_cast<TagManager*>(CloneObject(*source));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->StringToTag("Enemy"), 20000);
    EXPECT_EQ(copy->StringToTag("Pickup"), 20001);
    EXPECT_EQ(copy->TagToString(20001), "Pickup");
    EXPECT_EQ(copy->StringToTag("Player"), 6);
    EXPECT_EQ(copy->StringToLayer("Ground"), 9);
    EXPECT_EQ(copy->LayerToString(0), "Default");
    ASSERT_EQ(copy->GetSortingLayers().size(), source->GetSortingLayers().size());
    EXPECT_EQ(copy->GetSortingLayers()[0].name, "Default");
    DestroySingleObject(copy);
    DestroySingleObject(source);
}

TEST_F(CloneTest, InstantiateAtPositionAndRotation)
{
    GameObject& go = factory.Make("Placed");
    GameObject& child = factory.Make("Kid", go.QueryTransform());
    child.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    // The position is given to the copied root, and the child keeps its local offset. With no
    // rotation, (0, 1, 0) under (5, 0, 0) lands at (5, 1, 0).
    Transform* copy = Track<Transform>(CloneObject(*go.QueryTransform(), Vector3f(5.0f, 0.0f, 0.0f), Quaternionf::identity()));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(copy->GetChild(0).GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(copy->GetChild(0).GetPosition().y, 1.0f);
    EXPECT_EQ(copy->GetGameObjectPtr()->QueryTransform(), copy);
}

// An ID with a pair gives the copy's ID, and one without comes back unchanged, which is what a
// reference to an outside object needs. The misses lie below the first key (0 and 1), between two
// keys (6) and above the last (10).
TEST_F(CloneTest, RemapTableLookup)
{
    CloneRemapTable table(kMemTest);
    table.push_back(CloneRemapPair{2, 20});
    table.push_back(CloneRemapPair{5, 50});
    table.push_back(CloneRemapPair{9, 90});
    struct Case
    {
        int32_t in, out;
    } cases[] = {{2, 20}, {5, 50}, {9, 90}, {1, 1}, {6, 6}, {10, 10}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RemapCloneInstanceID(table, c.in), c.out) << c.in;
}
}
