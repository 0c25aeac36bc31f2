// The collider and transform serializers over real engine components: bodies read back into
// a collider in place, shorter bodies that leave later properties, the 2D polygon's presence
// byte, and a transform read by value onto a new game object.
#include "EngineTestWorld.h"
#include "SaveKitEngineFolder.h"

#include <cstdlib>
#include <filesystem>

#include "api/math/Quaternion.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/physics/Colliders.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Mesh.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "physics/settings/PhysicsManager.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace EngineTests
{
namespace
{
using savekit::SaveKitReader;
using savekit::SaveKitSettings;
using savekit::SaveKitTypeRegistry;
using savekit::SaveKitWriter;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using Bytes = cilnat::Array<uint8_t>;

class ColliderSerializerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Record().addsComponents = true;
        m_Physics = static_cast<PhysicsManager*>(::Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemTest, kCreateObjectDefault));
        // Reset runs before the manager is registered, so code that finds it through the index
        // does not meet it without its defaults.
        m_Physics->Reset();
        SetGameManagerByIndex(kPhysicsManagerIndex, m_Physics);
        CreatePhysicsManager2D();
        // The world belongs to the 2D manager, so the manager has to be created first.
        GetPhysicsManager2D()->CreateWorld(Vector2f(0.0f, -9.81f));
        ASSERT_TRUE(m_Folder.Open());
    }
    void TearDown() override
    {
        // The base teardown runs while both physics managers still exist. The index is cleared
        // before m_Physics is destroyed, so that it never leads to a dead object.
        EngineTest::TearDown();
        DestroyPhysicsManager2D();
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        DestroySingleObject(m_Physics);
        m_Folder.Close();
    }
    // Gives a new settings object on each call. That matters because writing a mesh collider
    // changes the settings it was given, and a shared object would carry the change into later
    // writes.
    static Ref<SaveKitSettings> Memory()
    {
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
        settings->encrypt = false;
        return settings;
    }
    // A body as the given writes make it.
    template<class F>
    static Ref<Bytes> Body(F write)
    {
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
        write(writer);
        return writer->storage->GetBytes();
    }
    template<class C>
    static void ReadInto(Ref<Bytes> body, Ref<C> target)
    {
        Ref<SaveKitReader> reader = cilnat::NewObject<SaveKitReader>(body, Memory());
        SaveKitTypeRegistry::GetType(System::TypeOps::Of<C>())->ReadInto(reader, Ref<System::Object>(target));
    }
    template<class C>
    static Ref<Bytes> Written(Ref<C> source)
    {
        return Body([&](Ref<SaveKitWriter> w) { SaveKitTypeRegistry::GetType(System::TypeOps::Of<C>())->Write(Ref<System::Object>(source), w); });
    }
    template<class C>
    Ref<C> Added(const char* name)
    {
        return NewGameObject(name)->AddComponent<C>();
    }

    PhysicsManager* m_Physics = nullptr;
    SaveKitEngineFolder m_Folder;
};

TEST_F(ColliderSerializerTest, ShapesRoundTripAndShortBodiesLeaveLaterProperties)
{
    Ref<TolvaEngine::BoxCollider> box = Added<TolvaEngine::BoxCollider>("box");
    box->set_center(Vector3(1, 2, 3));
    box->set_size(Vector3(4, 5, 6));
    box->set_isTrigger(true);
    // The copy is left untouched before the read, so the values checked below can only come from
    // the body.
    Ref<TolvaEngine::BoxCollider> boxCopy = Added<TolvaEngine::BoxCollider>("box copy");
    ReadInto(Written(box), boxCopy);
    EXPECT_EQ(boxCopy->get_center(), Vector3(1, 2, 3));
    EXPECT_EQ(boxCopy->get_size(), Vector3(4, 5, 6));
    EXPECT_TRUE(boxCopy->get_isTrigger());

    // Count byte 2: center and size, is-trigger stays.
    Ref<TolvaEngine::BoxCollider> shortBox = Added<TolvaEngine::BoxCollider>("short box");
    // Set to true because the body below ends with false: a reader that went on past the two
    // counted properties would clear it.
    shortBox->set_isTrigger(true);
    ReadInto(Body([](Ref<SaveKitWriter> w) {
                 // The count says how many properties to apply. With 2 the reader takes the two
                 // vectors and leaves the trailing false alone.
                 w->binaryWriter->Write(uint8_t(2));
                 w->Write<Vector3>(Vector3(7, 7, 7));
                 w->Write<Vector3>(Vector3(8, 8, 8));
                 w->binaryWriter->Write(false);
             }),
             shortBox);
    EXPECT_EQ(shortBox->get_center(), Vector3(7, 7, 7));
    EXPECT_EQ(shortBox->get_size(), Vector3(8, 8, 8));
    EXPECT_TRUE(shortBox->get_isTrigger());

    Ref<TolvaEngine::SphereCollider> sphere = Added<TolvaEngine::SphereCollider>("sphere");
    sphere->set_center(Vector3(0, 1, 0));
    sphere->set_radius(2.5f);
    sphere->set_isTrigger(true);
    Ref<TolvaEngine::SphereCollider> sphereCopy = Added<TolvaEngine::SphereCollider>("sphere copy");
    ReadInto(Written(sphere), sphereCopy);
    EXPECT_EQ(sphereCopy->get_center(), Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(sphereCopy->get_radius(), 2.5f);
    EXPECT_TRUE(sphereCopy->get_isTrigger());

    Ref<TolvaEngine::CapsuleCollider> capsule = Added<TolvaEngine::CapsuleCollider>("capsule");
    capsule->set_center(Vector3(0, 0, 1));
    capsule->set_radius(0.75f);
    capsule->set_height(3.0f);
    capsule->set_direction(2);
    Ref<TolvaEngine::CapsuleCollider> capsuleCopy = Added<TolvaEngine::CapsuleCollider>("capsule copy");
    ReadInto(Written(capsule), capsuleCopy);
    EXPECT_EQ(capsuleCopy->get_center(), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(capsuleCopy->get_radius(), 0.75f);
    EXPECT_FLOAT_EQ(capsuleCopy->get_height(), 3.0f);
    EXPECT_EQ(capsuleCopy->get_direction(), 2);
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

TEST_F(ColliderSerializerTest, APolygonKeepsItsPathAndFlagsAndAZeroFirstByteLeavesIt)
{
    Ref<TolvaEngine::PolygonCollider2D> polygon = Added<TolvaEngine::PolygonCollider2D>("polygon");
    auto points = cilnat::Array<Vector2>::New(3);
    (*points)[0] = Vector2(0, 0);
    (*points)[1] = Vector2(2, 0);
    (*points)[2] = Vector2(1, 3);
    polygon->SetPath(0, points);
    // The two components differ in sign, so a reader that swapped them would fail.
    polygon->set_offset(Vector2(0.5f, -0.5f));
    polygon->set_isTrigger(true);
    polygon->set_usedByEffector(true);
    ASSERT_EQ(polygon->get_pathCount(), 1);
    Ref<TolvaEngine::PolygonCollider2D> copy = Added<TolvaEngine::PolygonCollider2D>("polygon copy");
    ReadInto(Written(polygon), copy);
    Ref<cilnat::Array<Vector2>> read = copy->GetPath(0);
    // Stops the test on a wrong length, because the loop below indexes three points.
    ASSERT_EQ(read->Length(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*read)[i], (*points)[i]) << i;
    EXPECT_EQ(copy->get_offset(), Vector2(0.5f, -0.5f));
    EXPECT_TRUE(copy->get_isTrigger());
    EXPECT_TRUE(copy->get_usedByEffector());

    Ref<TolvaEngine::PolygonCollider2D> left = Added<TolvaEngine::PolygonCollider2D>("polygon left");
    // A fresh collider's offset and point count are noted first, since the read below must leave
    // both as they are.
    const Vector2 offset = left->get_offset();
    const int32_t pointCount = left->GetPath(0)->Length();
    // The zero byte says that no collider follows. The true and the (9, 9) after it are there to
    // show up in the checks if the reader goes on regardless.
    ReadInto(Body([](Ref<SaveKitWriter> w) {
                 w->binaryWriter->Write(uint8_t(0));
                 w->Write<bool>(true);
                 w->Write<Vector2>(Vector2(9, 9));
             }),
             left);
    // Nothing in this test sets the flag on this collider, so false shows that the true in the
    // body was not applied.
    EXPECT_FALSE(left->get_isTrigger());
    EXPECT_EQ(left->get_offset(), offset);
    EXPECT_EQ(left->GetPath(0)->Length(), pointCount);
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

// A tetrahedron with tangents on every corner.
Ref<TolvaEngine::Mesh> SaveKitTangentMesh()
{
    using TolvaEngine::Vector4;
    Ref<TolvaEngine::Mesh> mesh = cilnat::NewObject<TolvaEngine::Mesh>();
    auto vertices = cilnat::Array<Vector3>::New(4);
    auto tangents = cilnat::Array<Vector4>::New(4);
    // The fourth corner lies outside the plane of the other three, so the mesh encloses a volume
    // and suits the convex collider that uses it.
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int32_t i = 0; i < 4; ++i)
    {
        (*vertices)[i] = corners[i];
        (*tangents)[i] = Vector4(1, 0, 0, 1);
    }
    auto triangles = cilnat::Array<int32_t>::New(12);
    // Four triangles of three indices, each leaving out one corner: 0 2 1 leaves out 3, 0 1 3
    // leaves out 2, 0 3 2 leaves out 1 and 1 2 3 leaves out 0.
    const int32_t indices[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    for (int32_t i = 0; i < 12; ++i)
        (*triangles)[i] = indices[i];
    // Vertices go in before the triangles and tangents, which refer to them by index and by count.
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->set_tangents(tangents);
    return mesh;
}

TEST_F(ColliderSerializerTest, AMeshColliderRoundTripsWithoutTangentsAndItsSettingsKeepThemOff)
{
    Ref<TolvaEngine::Mesh> mesh = SaveKitTangentMesh();
    m_Made.push_back(mesh->GetInstanceID());
    // Confirms that the source has tangents; without this the zero length after the read would
    // prove nothing.
    ASSERT_EQ(mesh->get_tangents()->Length(), 4);
    Ref<TolvaEngine::MeshCollider> collider = Added<TolvaEngine::MeshCollider>("mesh collider");
    collider->set_sharedMesh(mesh);
    collider->set_convex(true);
    collider->set_isTrigger(true);

    // The settings are kept in a variable instead of going through Written, because the test looks
    // at them again after the write.
    Ref<SaveKitSettings> settings = Memory();
    ASSERT_TRUE(settings->saveTangents);
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
    SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::MeshCollider>())->Write(Ref<System::Object>(collider), writer);
    // The write switches the flag off in the caller's own object and does not put it back.
    // Anything written later with these settings is affected.
    EXPECT_FALSE(settings->saveTangents);
    Ref<TolvaEngine::MeshCollider> copy = Added<TolvaEngine::MeshCollider>("mesh collider copy");
    ReadInto(writer->storage->GetBytes(), copy);
    Ref<TolvaEngine::Mesh> readMesh = copy->get_sharedMesh();
    // The conversion is false for a missing or destroyed object. It has to stop the test, since
    // the lines below use the mesh.
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(readMesh));
    m_Made.push_back(readMesh->GetInstanceID());
    // The read builds a mesh of its own from the stored data and does not find the source again by
    // reference.
    EXPECT_NE(readMesh.Get(), mesh.Get());
    EXPECT_EQ(readMesh->get_vertices()->Length(), 4);
    EXPECT_EQ(readMesh->get_triangles()->Length(), 12);
    EXPECT_EQ(readMesh->get_tangents()->Length(), 0);
    EXPECT_TRUE(copy->get_convex());
    EXPECT_TRUE(copy->get_isTrigger());

    // A plain mesh written afterwards with the same settings has no tangents either.
    Ref<SaveKitWriter> next = SaveKitWriter::Create(settings);
    SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::Mesh>())->Write(Ref<System::Object>(mesh), next);
    // The reader gets fresh settings, in which tangents are on, so their absence below comes from
    // the write and not from the read.
    Ref<TolvaEngine::Mesh> plain = cilnat::Cast<TolvaEngine::Mesh>(
        SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::Mesh>())->Read(cilnat::NewObject<SaveKitReader>(next->storage->GetBytes(), Memory())));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(plain));
    m_Made.push_back(plain->GetInstanceID());
    EXPECT_EQ(plain->get_vertices()->Length(), 4);
    EXPECT_EQ(plain->get_tangents()->Length(), 0);

    // Without a shared mesh the write fails, after it has turned tangents off all the same.
    Ref<TolvaEngine::MeshCollider> empty = Added<TolvaEngine::MeshCollider>("no mesh");
    // Written makes its settings internally, where the test cannot see them. The failure is
    // therefore repeated below with settings that can be inspected afterwards.
    EXPECT_EQ(Catch([&] { Written(empty); }).className, "System.NullReferenceException");
    Ref<SaveKitSettings> fresh = Memory();
    Ref<SaveKitWriter> failed = SaveKitWriter::Create(fresh);
    EXPECT_EQ(Catch([&] { SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::MeshCollider>())->Write(Ref<System::Object>(empty), failed); })
                  .className,
              "System.NullReferenceException");
    // The flag is already off although the write raised, so a caller that catches the exception
    // still holds changed settings.
    EXPECT_FALSE(fresh->saveTangents);
}

TEST_F(ColliderSerializerTest, LoadingIntoABoxFillsItInPlaceAndMakesNoObject)
{
    Ref<TolvaEngine::BoxCollider> box = Added<TolvaEngine::BoxCollider>("box");
    box->set_size(Vector3(3, 2, 1));
    savekit::SaveKit::Save(box, Str("c.sav?tag=box"));
    // Moves the size away from the saved one, so that the check after the load cannot pass on the
    // old value.
    box->set_size(Vector3(1, 1, 1));
    savekit::SaveKit::LoadInto(Str("c.sav?tag=box"), box);
    EXPECT_EQ(box->get_size(), Vector3(3, 2, 1));
    // A read by value puts its component on a new object of this name, as the next test shows. A
    // count of zero means the load did not take that way.
    EXPECT_EQ(SaveKitLiveObjects(savekit::text::kComponentHolderName), 0);
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

TEST_F(ColliderSerializerTest, ATransformReadByValueIsANewObjectsWithTheStoredValuesAndNoParent)
{
    Ref<TolvaEngine::Transform> parent = NewGameObject("parent")->get_transform();
    Ref<TolvaEngine::Transform> t = NewGameObject("stored")->get_transform();
    // The source gets a parent so that the missing parent on the object read back means something.
    // A transform without one would pass that check in any case.
    t->SetParent(parent, false);
    t->set_localPosition(Vector3(1, 2, 3));
    t->set_localScale(Vector3(2, 2, 2));
    t->get_gameObject()->set_tag(Str("Player"));
    Ref<TolvaEngine::Transform> read = cilnat::Cast<TolvaEngine::Transform>(
        SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::Transform>())->Read(cilnat::NewObject<SaveKitReader>(Written(t), Memory())));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(read));
    // The id noted is the game object's, not the transform's, because the read made the whole
    // object.
    m_Made.push_back(read->get_gameObject()->GetInstanceID());
    EXPECT_NE(read.Get(), t.Get());
    // The new object bears the holder's name and not "stored": the body restores the transform's
    // values and the tag, but not the source's name.
    EXPECT_EQ(Text(read->get_gameObject()->get_name()), savekit::text::kComponentHolderName);
    EXPECT_EQ(read->get_localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(read->get_localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(Text(read->get_gameObject()->get_tag()), "Player");
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(read->get_parent()));
}
} // namespace
} // namespace EngineTests
