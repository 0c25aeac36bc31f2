// The 2D colliders: the bodies their fixtures go on and the frames they are built in, when
// they rebuild, the shapes of the box, circle and edge, their serialized forms, fitting to
// renderer bounds, and deep edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/Physics2DScene.h"
#include "physics2d/Physics2DTestSupport.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "graphics/renderer/RendererLocalBounds.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
// The skin that polygon and chain shapes carry as their Box2D radius. A box with no edge radius
// has exactly this, and an edge radius is added on top: 0.25 gives 0.26.
constexpr float kSkin = 0.01f;

// The polygon's vertices, sorted, for comparisons that do not depend on Box2D's hull order.
std::vector<std::pair<float, float>> SortedVertices(const b2Fixture* fixture)
{
    // The cast is unchecked, so the fixture must hold a polygon shape, as a box's fixtures do
    // here. A circle or chain fixture would be read as the wrong type.
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    std::vector<std::pair<float, float>> out;
    // Rounding to three decimals lets the tests compare whole lists with ==. Without it, noise
    // from the sines and cosines of a rotated frame would break the equality, and could also sort
    // two vertices of the same x by that noise instead of by y.
    for (int i = 0; i < polygon->m_count; ++i)
        out.emplace_back(std::round(polygon->m_vertices[i].x * 1000.0f) / 1000.0f, std::round(polygon->m_vertices[i].y * 1000.0f) / 1000.0f);
    // Pairs sort by x and then by y, so an expected list must be written in that order too.
    std::sort(out.begin(), out.end());
    return out;
}

using Vertices = std::vector<std::pair<float, float>>;

// Adds nothing to the scene class. It gives these tests a suite name of their own, while the
// manager and the object helpers come from the base.
class Collider2DTest : public Physics2DScene
{
};

// Each setter is followed directly by a look at the fixtures, with no step or sync between, so a
// change of shape must reach Box2D within the setter itself.
TEST_F(Collider2DTest, ShapesOfTheBoxCircleAndEdge)
{
    // Box (2, 1) with offset (1, 0), on an unrotated, unscaled body.
    GameObject* boxObject = MakeObject("box", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*boxObject);
    BoxCollider2D* box = Add<BoxCollider2D>(*boxObject);
    // Half of (2, 1) around the offset (1, 0) gives x from 0 to 2 and y from -0.5 to 0.5, the four
    // corners expected below.
    box->SetSize(Vector2f(2.0f, 1.0f));
    box->SetOffset(Vector2f(1.0f, 0.0f));
    // An ASSERT and not an EXPECT, because the lines after it index the first fixture and an empty
    // list would crash the whole run.
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(SortedVertices(box->GetFixtures()[0]), (Vertices{{0.0f, -0.5f}, {0.0f, 0.5f}, {2.0f, -0.5f}, {2.0f, 0.5f}}));
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetShape()->m_radius, kSkin);
    box->SetEdgeRadius(0.25f);
    // The fixture is fetched again and not kept from above, since a setter may replace it and
    // leave an old pointer dangling.
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetShape()->m_radius, 0.25f + kSkin);

    // A zero size is raised to the smallest one.
    ObjectView<BoxCollider2D> loose;
    // Only the component that is too small may change: x goes from 0 to 0.0001 while y keeps its
    // 5.
    loose.object->SetSize(Vector2f(0.0f, 5.0f));
    loose.object->CheckConsistency();
    EXPECT_FLOAT_EQ(loose.object->GetSize().x, 0.0001f);
    EXPECT_FLOAT_EQ(loose.object->GetSize().y, 5.0f);

    // Circle 0.5 under a (2, -3) scale.
    GameObject* circleObject = MakeObject("circle", Vector3f(4.0f, 0.0f, 0.0f));
    // A circle cannot become an ellipse, so one factor has to serve both axes. The expected 1.5 is
    // 0.5 times 3, the larger magnitude of the two, with the sign of the mirrored axis dropped. No
    // skin is added to a circle's radius.
    TransformOf(*circleObject).SetLocalScale(Vector3f(2.0f, -3.0f, 1.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(*circleObject);
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    EXPECT_FLOAT_EQ(circle->GetFixtures()[0]->GetShape()->m_radius, 1.5f);

    // Edge points closer than the weld distance are dropped.
    GameObject* edgeObject = MakeObject("edge", Vector3f(0.0f, -5.0f, 0.0f));
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*edgeObject);
    // The second point lies 0.001 from the first and is welded away, so three stored points become
    // a chain of two vertices.
    const Vector2f points[] = {Vector2f(0.0f, 0.0f), Vector2f(0.001f, 0.0f), Vector2f(1.0f, 0.0f)};
    ASSERT_TRUE(edge->SetPoints(points, 3));
    ASSERT_EQ(edge->GetFixtures().size(), 1u);
    // The chain belongs to the fixture, so this pointer is good only until the next change to the
    // collider. The second SetPoints that is accepted below comes after its last use.
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(edge->GetFixtures()[0]->GetShape());
    ASSERT_EQ(chain->m_count, 2);
    EXPECT_FLOAT_EQ(chain->m_vertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(chain->m_vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(chain->m_vertices[1].y, -5.0f); // on the ground body, in world coordinates
    EXPECT_FLOAT_EQ(chain->m_radius, kSkin);

    // One point is refused and keeps the old points; points all within 0.007 build nothing.
    EXPECT_FALSE(edge->SetPoints(points, 1));
    // Three and not two: the collider keeps the points as they were given, and the welding affects
    // only the chain built from them.
    EXPECT_EQ(edge->GetPoints().size(), 3u);
    // With everything inside the weld distance, fewer than the two vertices a chain needs are
    // left. The call still returns true, because the points themselves are accepted even though no
    // fixture comes of them.
    const Vector2f close[] = {Vector2f(0.0f, 0.0f), Vector2f(0.004f, 0.0f), Vector2f(0.007f, 0.0f)};
    ASSERT_TRUE(edge->SetPoints(close, 3));
    EXPECT_TRUE(edge->GetFixtures().empty());
}

// Makes old data out of new. A current object is written out, its type tree is edited to describe
// the older layout, and the bytes are read back through the converting reader.
TEST_F(Collider2DTest, OldBoxAndCircleDataReadTheCentreIntoTheOffset)
{
    for (const RuntimeTypeInfo* type : {TypeOf<BoxCollider2D>(), TypeOf<CircleCollider2D>()})
    {
        // Produce makes the collider without a GameObject, so no scene owns it and the test has to
        // destroy it itself at the end of the loop.
        Collider2D* source = static_cast<Collider2D*>(Object::Produce(type, type, 0, kMemTest, kCreateObjectDefault));
        source->Reset();
        source->SetUsedByComposite(false);
        TypeTree tree;
        std::vector<uint8_t> bytes;
        // The bytes are written once, before the tree is edited. The edit changes a name and a
        // version but no size or order, so the tree still describes these bytes correctly.
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        GenerateObjectTypeTree(*source, tree, 0);
        // The offset becomes the old centre field, at version 1, holding (0.5, 0.5).
        for (TypeTreeNode& node : tree.m_Nodes)
            if (tree.GetString(node.m_NameStrOffset) == std::string("m_Offset"))
                node.m_NameStrOffset = tree.AddString("m_Center");
        // The first node is the root, which stands for the whole object. Both classes now write
        // version 2, so a 1 here marks the data as older than the rename.
        tree.m_Nodes[0].m_Version = 1;
        const float half = 0.5f;
        Collider2D* loaded = static_cast<Collider2D*>(Object::Produce(type, type, 0, kMemTest, kCreateObjectDefault));
        loaded->Reset();
        std::vector<uint8_t> changed = bytes;
        // The offset follows the density (1), the material reference (12 bytes) and the
        // aligned flags (4 bytes).
        size_t at = 0;
        const float one = 1.0f;
        // Searches for the raw bytes of 1.0 in steps of four, since the fields looked for are
        // aligned to four bytes. A match at 16, for example, puts the offset at 16 + 4 + 12 + 4 =
        // 36. A new field between the density and the offset would make this sum wrong.
        for (size_t i = 16; i + 4 <= changed.size(); i += 4)
            if (memcmp(changed.data() + i, &one, 4) == 0)
            {
                at = i + 4 + 12 + 4;
                break;
            }
        // If no density was found, the position is still 0 and the copies below would overwrite
        // the start of the data, so the test stops here.
        ASSERT_GT(at, 0u);
        // The offset is two floats in a row, x first. Both get a value set nowhere else in the
        // test, so finding it in the loaded object shows that these bytes were read.
        memcpy(changed.data() + at, &half, 4);
        memcpy(changed.data() + at + 4, &half, 4);
        // The reader matches fields by the names in the edited tree, so the offset can arrive only
        // if the class also accepts the old name.
        ASSERT_TRUE(ReadObjectConverting(*loaded, tree, changed)) << type->className;
        EXPECT_FLOAT_EQ(loaded->GetOffset().x, 0.5f) << type->className;
        EXPECT_FLOAT_EQ(loaded->GetOffset().y, 0.5f) << type->className;
        DestroySingleObject(loaded);
        DestroySingleObject(source);
    }
}

// Guards the saved format. Names, order and version must stay as listed, or existing data would
// need a conversion to load.
TEST_F(Collider2DTest, SerializedFormsInOrderAndConformance)
{
    struct Case
    {
        const RuntimeTypeInfo* type;
        std::vector<std::string> fields;
        int version;
    };
    // The fields shared by all three classes come first, and each class appends its own after
    // them.
    const std::vector<std::string> base = {"m_GameObject", "m_Enabled", "m_Density", "m_Material", "m_IsTrigger", "m_UsedByEffector",
                                           "m_UsedByComposite", "m_Offset"};
    // Copies the base list before appending, so each case starts from the same eight names and not
    // from the previous case's result.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {TypeOf<BoxCollider2D>(), with({"m_SpriteTilingProperty", "m_AutoTiling", "m_Size", "m_EdgeRadius"}), 2},
        {TypeOf<CircleCollider2D>(), with({"m_Radius"}), 2},
        {TypeOf<EdgeCollider2D>(), with({"m_EdgeRadius", "m_Points"}), 1},
    };
    for (const Case& c : cases)
    {
        Collider2D* collider = static_cast<Collider2D*>(Object::Produce(c.type, c.type, 0, kMemTest, kCreateObjectDefault));
        collider->Reset();
        TypeTree tree;
        GenerateObjectTypeTree(*collider, tree, 0);
        std::vector<std::string> names;
        // Walks only the direct children of the root. Parts of a nested field, such as the x and y
        // of the offset, are not listed.
        for (TypeTreeIterator n = RootOf(tree).Children(); !n.IsNull(); n = n.Next())
            names.push_back(tree.GetString(n.GetNode().m_NameStrOffset));
        // Comparing whole vectors checks order and count as well as names, so a field inserted in
        // the middle or left out fails too.
        EXPECT_EQ(names, c.fields) << c.type->className;
        // The edge is still at version 1, while the box and the circle moved to 2. Those two are
        // also the classes whose old centre field is tested above.
        EXPECT_EQ(RootOf(tree).GetNode().m_Version, c.version) << c.type->className;
        DestroySingleObject(collider);
    }
    ObjectView<BoxCollider2D> box;
    ExpectTransferConformance(box);
    ObjectView<CircleCollider2D> circle;
    ExpectTransferConformance(circle);
    ObjectView<EdgeCollider2D> edge;
    ExpectTransferConformance(edge);
}

// The same two calls run on a circle and a box with opposite results, which shows that the flag is
// cleared by class and not for every collider.
TEST_F(Collider2DTest, ChecksClampAndClearWhatTheClassCannotUse)
{
    ObjectView<CircleCollider2D> circle;
    circle.object->SetUsedByComposite(true);
    circle.object->CheckConsistency();
    EXPECT_FALSE(circle.object->GetUsedByComposite());
    ObjectView<BoxCollider2D> box;
    box.object->SetUsedByComposite(true);
    box.object->CheckConsistency();
    EXPECT_TRUE(box.object->GetUsedByComposite());
}

// The circle's radius and every collider's density clamp: an infinity to the bound, a NaN to
// the field's default, so no shape gets a radius that is not finite.
TEST_F(Collider2DTest, RadiusAndDensityClampAndANaNTakesTheDefault)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One input goes to both setters, so each row holds the two results that are expected for it.
    struct Case
    {
        float value;
        float radius;
        float density;
    };
    // The radius is held between 0.0001 and 1000000 and the density between 0 and 1000000. So -3
    // gives 0.0001 for the radius but 0 for the density. A NaN compares false with both bounds, so
    // a plain comparison would not catch it and it needs a case of its own.
    const Case cases[] = {
        {2.0f, 2.0f, 2.0f},
        {0.0f, 0.0001f, 0.0f},
        {-3.0f, 0.0001f, 0.0f},
        {inf, 1000000.0f, 1000000.0f},
        {-inf, 0.0001f, 0.0f},
        {nan, 0.5f, 1.0f},
    };
    GameObject* go = MakeObject("round", Vector3f(0.0f, 0.0f, 0.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(*go);
    // One circle goes through all the rows, so each starts from the last one's values. The NaN row
    // follows 0.0001 and 0, which shows that 0.5 and 1 are really set and not just left standing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        circle->SetRadius(c.value);
        circle->SetDensity(c.value);
        EXPECT_FLOAT_EQ(circle->GetRadius(), c.radius);
        EXPECT_FLOAT_EQ(circle->GetDensity(), c.density);
        ASSERT_EQ(circle->GetFixtures().size(), 1u);
        EXPECT_TRUE(std::isfinite(circle->GetFixtures()[0]->GetShape()->m_radius));
    }
}

// The world follows a GameObject's Transform while at least one of its colliders is enabled:
// its colliders are counted, the first one makes the Transform watched and the last one ends it.
TEST_F(Collider2DTest, AGameObjectsTransformIsWatchedWhileOneOfItsCollidersIsEnabled)
{
    GameObject* go = MakeObject("pair", Vector3f(0.0f, 0.0f, 0.0f));
    CircleCollider2D* first = Add<CircleCollider2D>(*go);
    CircleCollider2D* second = Add<CircleCollider2D>(*go);
    Transform& transform = TransformOf(*go);
    // Reads the circle's centre from Box2D. With no body the fixture is in world coordinates, so
    // this equals the Transform's x. The collider must have a fixture, so it is called only for
    // enabled ones.
    const auto centreX = [](CircleCollider2D* c) {
        return static_cast<const b2CircleShape*>(c->GetFixtures()[0]->GetShape())->m_p.x;
    };
    struct Step
    {
        bool firstEnabled, secondEnabled;
        float moveTo;
    };
    // Covers both enabled, one disabled, both disabled, and then one and both enabled again. Each
    // step moves to a new x, so a collider that stopped following would still show an earlier
    // number. After the third step nothing is enabled, so the fourth needs the watch to start
    // afresh.
    const Step steps[] = {{true, true, 1.0f}, {false, true, 2.0f}, {false, false, 3.0f}, {true, false, 4.0f}, {true, true, 5.0f}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.moveTo);
        first->SetEnabled(s.firstEnabled);
        second->SetEnabled(s.secondEnabled);
        // Clears whatever the enabling left pending, so that the second sync has only the move to
        // react to. Without it, work still open from the enabling could hide a Transform that is
        // no longer watched.
        manager->SyncTransforms();
        transform.SetPosition(Vector3f(s.moveTo, 0.0f, 0.0f));
        manager->SyncTransforms();
        for (CircleCollider2D* c : {first, second})
            if (c->GetEnabled())
            {
                ASSERT_EQ(c->GetFixtures().size(), 1u);
                EXPECT_FLOAT_EQ(centreX(c), s.moveTo);
            }
            else
            {
                EXPECT_TRUE(c->GetFixtures().empty());
            }
    }
}

// Checks three frames in turn: a child under a body, the body's own GameObject, and no body at
// all. After that the child is handed from body to body as bodies are destroyed.
TEST_F(Collider2DTest, FixturesGoOnTheBodyTheyBelongToInItsFrame)
{
    // A child of a body turned by 90 degrees: its own offset, rotation and scale, not the body's pose.
    GameObject* parent = MakeObject("parent", Vector3f(1.0f, 2.0f, 0.0f));
    // A quaternion holds half the angle, so 90 degrees about z uses the sine and cosine of a
    // quarter of pi.
    TransformOf(*parent).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.1415927f), std::cos(0.25f * 3.1415927f)));
    Rigidbody2D* parentBody = AddBody(*parent);
    GameObject* child = MakeObject("child", Vector3f(0.0f, 0.0f, 0.0f), &TransformOf(*parent));
    // The local pose is set outright after parenting, so the expected corners do not depend on how
    // MakeObject reads the position it is given under a turned parent.
    TransformOf(*child).SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    TransformOf(*child).SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    TransformOf(*child).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    // Added only once the pose is final, so the first build already uses it and no sync is needed
    // before the check.
    BoxCollider2D* childBox = Add<BoxCollider2D>(*child);
    ASSERT_EQ(childBox->GetFixtures().size(), 1u);
    EXPECT_EQ(childBox->GetFixtures()[0]->GetBody(), parentBody->GetBody());
    EXPECT_EQ(childBox->GetAttachedRigidbody(false), parentBody);
    // The unit box scaled by 2 in x spans -1 to 1, and the local offset of 1 moves it to 0 to 2.
    // If the parent's turn leaked in, the long side would lie along y instead.
    EXPECT_EQ(SortedVertices(childBox->GetFixtures()[0]), (Vertices{{0.0f, -0.5f}, {0.0f, 0.5f}, {2.0f, -0.5f}, {2.0f, 0.5f}}));

    // On the body's own turned GameObject: the scale is kept, the z rotation and position are not.
    GameObject* own = MakeObject("own", Vector3f(3.0f, 4.0f, 0.0f));
    TransformOf(*own).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.1415927f), std::cos(0.25f * 3.1415927f)));
    TransformOf(*own).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    AddBody(*own);
    BoxCollider2D* ownBox = Add<BoxCollider2D>(*own);
    ASSERT_EQ(ownBox->GetFixtures().size(), 1u);
    // Only the scale shows, giving -1 to 1 in x. Box2D applies the body's own pose to its
    // fixtures, so putting the turn or the (3, 4) into the vertices would count them twice.
    EXPECT_EQ(SortedVertices(ownBox->GetFixtures()[0]), (Vertices{{-1.0f, -0.5f}, {-1.0f, 0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}}));

    // Without any body: the ground body, in world coordinates.
    GameObject* loose = MakeObject("loose", Vector3f(5.0f, 6.0f, 0.0f));
    BoxCollider2D* looseBox = Add<BoxCollider2D>(*loose);
    ASSERT_EQ(looseBox->GetFixtures().size(), 1u);
    EXPECT_EQ(looseBox->GetFixtures()[0]->GetBody(), manager->GetGroundBody());
    EXPECT_EQ(looseBox->GetAttachedRigidbody(false), nullptr);
    // The ground body supplies no offset here, so the position is in the vertices themselves: 5
    // and 6, each plus and minus a half.
    EXPECT_EQ(SortedVertices(looseBox->GetFixtures()[0]), (Vertices{{4.5f, 5.5f}, {4.5f, 6.5f}, {5.5f, 5.5f}, {5.5f, 6.5f}}));

    // Destroying the child's body moves it to the next body up, then to the ground body.
    GameObject* middle = MakeObject("middle", Vector3f(0.0f, 0.0f, 0.0f), &TransformOf(*parent));
    Rigidbody2D* middleBody = AddBody(*middle);
    TransformOf(*child).SetParent(&TransformOf(*middle));
    // The new parent is taken up at the sync, so the attached body is asked for only after it.
    manager->SyncTransforms();
    ASSERT_EQ(childBox->GetAttachedRigidbody(false), middleBody);
    // No sync follows this. The fixture must leave the body while the body is being destroyed,
    // because Box2D frees a body's fixtures along with it.
    DestroyObjectChecked(middleBody);
    ASSERT_EQ(childBox->GetFixtures().size(), 1u);
    EXPECT_EQ(childBox->GetAttachedRigidbody(false), parentBody);
    DestroyObjectChecked(parentBody);
    ASSERT_EQ(childBox->GetFixtures().size(), 1u);
    EXPECT_EQ(childBox->GetFixtures()[0]->GetBody(), manager->GetGroundBody());
}

// Rebuilding loses contacts and costs time, so a setter that changes nothing must leave the
// fixture alone. The test writes a friction that no material here supplies and looks whether it
// survives.
TEST_F(Collider2DTest, RebuildsOnlyWhenSomethingChanged)
{
    GameObject* go = MakeObject("box", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*go);
    BoxCollider2D* box = Add<BoxCollider2D>(*go);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    // A rebuilt fixture takes its friction from the material again: the mark tells rebuilds.
    auto mark = [](Collider2D* c) { c->GetFixtures()[0]->SetFriction(123.0f); };
    auto rebuilt = [](Collider2D* c) { return c->GetFixtures()[0]->GetFriction() != 123.0f; };
    mark(box);
    box->SetOffset(Vector2f(0.0f, 0.0f));
    // A change of 0.000005 is below the tolerance and counts as no change, just like setting the
    // same offset again or a trigger flag that is already false.
    box->SetOffset(Vector2f(0.000005f, 0.0f));
    box->SetIsTrigger(false);
    EXPECT_FALSE(rebuilt(box));
    EXPECT_FALSE(box->GetFixtures()[0]->IsSensor());
    box->SetIsTrigger(true);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_TRUE(box->GetFixtures()[0]->IsSensor());

    // Density reaches the fixtures only on a dynamic auto-mass body.
    box->SetDensity(5.0f);
    // The collider stores 5, but without auto mass the fixture stays at a density of 1.
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetDensity(), 1.0f);
    body->SetUseAutoMass(true);
    box->SetDensity(5.0f);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetDensity(), 5.0f);
    // Leaving the dynamic type is enough to bring the fixture back to 1, with no call on the
    // collider itself.
    body->SetBodyType(Rigidbody2D::kKinematic, false);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetDensity(), 1.0f);

    // Moving the body does not rebuild its own collider; moving a loose collider does.
    body->SetBodyType(Rigidbody2D::kDynamic, false);
    mark(box);
    TransformOf(*go).SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    manager->SyncTransforms();
    EXPECT_FALSE(rebuilt(box));
    GameObject* loose = MakeObject("loose", Vector3f(0.0f, 5.0f, 0.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(*loose);
    mark(circle);
    TransformOf(*loose).SetPosition(Vector3f(1.0f, 5.0f, 0.0f));
    manager->SyncTransforms();
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    // A loose collider has its world position built into the shape, so following a move means
    // building the shape again. On a body, Box2D moves the fixture and the shape can stay.
    EXPECT_TRUE(rebuilt(circle));
    EXPECT_FLOAT_EQ(static_cast<const b2CircleShape*>(circle->GetFixtures()[0]->GetShape())->m_p.x, 1.0f);

    // Disabling drops the fixtures, enabling builds them again; deactivating drops them too.
    circle->SetEnabled(false);
    EXPECT_TRUE(circle->GetFixtures().empty());
    circle->SetEnabled(true);
    EXPECT_EQ(circle->GetFixtures().size(), 1u);
    // The component itself stays enabled. It is the inactive GameObject that takes the fixtures
    // away.
    loose->SetActive(false);
    EXPECT_TRUE(circle->GetFixtures().empty());
}

// Test bounds: centre (1, 2), extents (0.5, 0.25), or a narrow one.
AABB gTestBounds;
// Stands in for the renderer module and reports success for any GameObject. It is called through a
// plain function pointer, which can carry no state, so the bounds come from the global.
bool TestBounds(const GameObject&, bool, AABB& bounds)
{
    bounds = gTestBounds;
    return true;
}

TEST_F(Collider2DTest, FitToRendererBounds)
{
    GameObject* go = MakeObject("fit", Vector3f(0.0f, 0.0f, 0.0f));
    // All three colliders share one GameObject and so get the same bounds, which lets their
    // different ways of fitting be compared.
    BoxCollider2D* box = Add<BoxCollider2D>(*go);
    CircleCollider2D* circle = Add<CircleCollider2D>(*go);
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*go);
    // Without a renderer the defaults stay.
    box->FitToRendererBounds();
    circle->FitToRendererBounds();
    edge->FitToRendererBounds();
    EXPECT_FLOAT_EQ(box->GetSize().x, 1.0f);
    EXPECT_FLOAT_EQ(circle->GetRadius(), 0.5f);

    // Extents are half sizes, so the box must become 1 by 0.5, centred on (1, 2).
    gTestBounds = AABB(Vector3f(1.0f, 2.0f, 0.0f), Vector3f(0.5f, 0.25f, 0.0f));
    // The function is registered for the whole process and not for this scene, which is why the
    // test takes it out again at its end.
    SetRendererLocalBoundsFunction(&TestBounds);
    box->GetFixtures()[0]->SetFriction(123.0f);
    box->FitToRendererBounds();
    EXPECT_FLOAT_EQ(box->GetSize().x, 1.0f);
    EXPECT_FLOAT_EQ(box->GetSize().y, 0.5f);
    EXPECT_FLOAT_EQ(box->GetOffset().x, 1.0f);
    EXPECT_FLOAT_EQ(box->GetOffset().y, 2.0f);
    // Fitting only stores the new size and offset. The marked fixture is still there, with its old
    // shape, until something rebuilds it.
    EXPECT_EQ(box->GetFixtures()[0]->GetFriction(), 123.0f) << "no rebuild";
    circle->FitToRendererBounds();
    // The larger extent, 0.5, becomes the radius. That is also the default, so the offset checked
    // next is what proves that the fit took place.
    EXPECT_FLOAT_EQ(circle->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(circle->GetOffset().y, 2.0f);
    // A half width of 0.00005 is too narrow to make an edge from, so the edge gets the default
    // line from -0.5 to 0.5 at y 0 and not a tiny one around x 1.
    gTestBounds = AABB(Vector3f(1.0f, 2.0f, 0.0f), Vector3f(0.00005f, 0.25f, 0.0f));
    edge->FitToRendererBounds();
    ASSERT_EQ(edge->GetPoints().size(), 2u);
    EXPECT_FLOAT_EQ(edge->GetPoints()[0].x, -0.5f);
    EXPECT_FLOAT_EQ(edge->GetPoints()[1].x, 0.5f);
    EXPECT_FLOAT_EQ(edge->GetPoints()[1].y, 0.0f);
    SetRendererLocalBoundsFunction(nullptr);
}

TEST_F(Collider2DTest, PolygonMessagesSizeTheBoxAndSetTheEdge)
{
    GameObject* go = MakeObject("poly", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* box = Add<BoxCollider2D>(*go);
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*go);
    // A polygon without paths must leave both colliders at their defaults: the unit box and the
    // edge of two points.
    Polygon2D empty;
    box->OnSetPolygon2D(empty);
    edge->OnSetPolygon2D(empty);
    EXPECT_FLOAT_EQ(box->GetSize().x, 1.0f);
    EXPECT_EQ(edge->GetPoints().size(), 2u);
    Polygon2D polygon;
    // The triangle spans 0 to 4 in x and 0 to 2 in y. The box takes that span as its size and the
    // middle, x 2, as its offset, while the edge takes the three corners as they are.
    polygon.paths.push_back({Vector2f(0.0f, 0.0f), Vector2f(4.0f, 0.0f), Vector2f(4.0f, 2.0f)});
    box->OnSetPolygon2D(polygon);
    edge->OnSetPolygon2D(polygon);
    EXPECT_FLOAT_EQ(box->GetSize().x, 4.0f);
    EXPECT_FLOAT_EQ(box->GetSize().y, 2.0f);
    EXPECT_FLOAT_EQ(box->GetOffset().x, 2.0f);
    EXPECT_EQ(edge->GetPoints().size(), 3u);
}

// The Box2D world frees its fixtures itself, so a collider that kept its list would hold dangling
// pointers. One collider on a body and one on the ground body are both checked.
TEST_F(Collider2DTest, TheWorldGoesWithItsFixturesAndTheCollidersForgetThem)
{
    GameObject* parent = MakeObject("parent", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*parent);
    GameObject* child = MakeObject("child", Vector3f(0.0f, 0.0f, 0.0f), &TransformOf(*parent));
    BoxCollider2D* childBox = Add<BoxCollider2D>(*child);
    CircleCollider2D* loose = Add<CircleCollider2D>(*MakeObject("loose", Vector3f(0.2f, 0.0f, 0.0f)));
    // The two shapes overlap, so stepping lets contacts form, and the world is then taken down in
    // use and not fresh.
    Step(2);
    manager->DestroyWorld();
    EXPECT_TRUE(childBox->GetFixtures().empty());
    EXPECT_TRUE(loose->GetFixtures().empty());
    EXPECT_EQ(childBox->GetAttachedRigidbody(false), nullptr);
    // Changes and destruction after it touch nothing of the old world.
    loose->SetOffset(Vector2f(1.0f, 0.0f));
    childBox->SetEnabled(false);
    DestroyObjectChecked(parent);
    manager->CreateWorld(Vector2f(0.0f, -9.81f));
    // The collider outlived its world and must be usable in the new one, ending with a single
    // fixture on the new ground body.
    loose->SetRadius(0.75f);
    ASSERT_EQ(loose->GetFixtures().size(), 1u);
    EXPECT_EQ(loose->GetFixtures()[0]->GetBody(), manager->GetGroundBody());
}

TEST_F(Collider2DTest, AnEdgeOfAHundredThousandPointsBuilds)
{
    GameObject* go = MakeObject("long", Vector3f(0.0f, 0.0f, 0.0f));
    EdgeCollider2D* edge = Add<EdgeCollider2D>(*go);
    // Neighbours are about 0.01 apart in x, beyond the weld distance, so not one may be dropped
    // and the chain must count exactly 100000.
    std::vector<Vector2f> points(100000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = Vector2f(float(i) * 0.01f, std::sin(float(i) * 0.01f));
    ASSERT_TRUE(edge->SetPoints(points.data(), points.size()));
    ASSERT_EQ(edge->GetFixtures().size(), 1u);
    EXPECT_EQ(static_cast<const b2ChainShape*>(edge->GetFixtures()[0]->GetShape())->m_count, 100000);
    // A step takes the new proxies into the broad phase (destroying them unstepped is slow).
    Step();
}
} // namespace
