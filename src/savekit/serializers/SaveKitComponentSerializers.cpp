/*
 * Stores a transform or a collider as a leading byte and a fixed run of values, and fills a
 * component from them. Read decodes nothing itself: it gets a component on a new game object from
 * CreateComponent and passes it to ReadInto, the same method that fills an existing component.
 * Values are known by position alone, so the order in a Write and its ReadInto must stay equal.
 * Some values go through the typed calls and some through the raw binary stream, and both sides
 * must choose alike.
 */
#include "savekit/serializers/SaveKitComponentSerializers.h"

#include "api/math/Quaternion.h"
#include "api/math/Vector2.h"
#include "api/physics/Colliders.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/math/Vector3.h"
#include "api/rendering/Mesh.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/serializers/SaveKitCreateComponent.h"
#include "savekit/serializers/SaveKitEngineValueSerializers.h"
#include "savekit/serializers/SaveKitExactClass.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
using System::Object;
using namespace TolvaEngine;

SaveKitTransformSerializer::SaveKitTransformSerializer() : SaveKitTypeSerializer(System::TypeOps::Of<Transform>()) { typeCode = 16; }

void SaveKitTransformSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Transform> transform = cilnat::Cast<Transform>(value);
    // Position, rotation, scale and tag make four. A new property goes after the tag, with a
    // higher count here and a new case in ReadInto.
    writer->binaryWriter->Write(uint8_t(4));
    writer->Write<Vector3>(transform->get_localPosition());
    writer->Write<Quaternion>(transform->get_localRotation());
    writer->Write<Vector3>(transform->get_localScale());
    writer->binaryWriter->Write(transform->get_gameObject()->get_tag());
}

Ref<Object> SaveKitTransformSerializer::Read(Ref<SaveKitReader> reader)
{
    // A game object comes with a transform, so CreateComponent finds it by GetComponent and adds
    // none.
    Ref<Transform> made = CreateComponent<Transform>();
    ReadInto(reader, Ref<Object>(made));
    return made;
}

void SaveKitTransformSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<Transform> transform = cilnat::Cast<Transform>(target);
    // A count of 2 sets position and rotation and leaves scale and tag as they are. A count of 6
    // applies steps 0 to 3 and returns at step 4.
    const int32_t count = reader->binaryReader->ReadByte();
    for (int32_t step = 0; step < count; ++step)
    {
        switch (step)
        {
        case 0:
            transform->set_localPosition(reader->Read<Vector3>());
            break;
        case 1:
            transform->set_localRotation(reader->Read<Quaternion>());
            break;
        case 2:
            transform->set_localScale(reader->Read<Vector3>());
            break;
        case 3:
            // The tag belongs to the game object, so loading a transform in place also changes its
            // owner.
            transform->get_gameObject()->set_tag(reader->ReadText());
            break;
        default:
            return;   // later properties: the reader finds the next record by its length
        }
    }
}

// Generates a collider serializer's constructor and Read; Write and ReadInto are written out below
// because the values differ. CreateComponent adds the collider when the new game object has none.
#define SAVEKIT_COMPONENT_READ(Name, Class, Code)                                         \
    Name::Name() : SaveKitTypeSerializer(System::TypeOps::Of<Class>()) { typeCode = Code; } \
    Ref<Object> Name::Read(Ref<SaveKitReader> reader)                         \
    {                                                                         \
        Ref<Class> made = CreateComponent<Class>();                           \
        ReadInto(reader, Ref<Object>(made));                                  \
        return made;                                                          \
    }

// The sphere and 2D polygon serializers share code 21, so that code alone does not tell them
// apart; their types do.
SAVEKIT_COMPONENT_READ(SaveKitBoxColliderSerializer, BoxCollider, 22)
SAVEKIT_COMPONENT_READ(SaveKitCapsuleColliderSerializer, CapsuleCollider, 23)
SAVEKIT_COMPONENT_READ(SaveKitSphereColliderSerializer, SphereCollider, 21)
SAVEKIT_COMPONENT_READ(SaveKitPolygonCollider2DSerializer, PolygonCollider2D, 21)
SAVEKIT_COMPONENT_READ(SaveKitMeshColliderSerializer, MeshCollider, 24)

void SaveKitBoxColliderSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    // The class is settled before the count byte goes out, so a refused value leaves no partial
    // body in the stream.
    Ref<BoxCollider> box = ExactlyOf<BoxCollider>(value);
    writer->binaryWriter->Write(uint8_t(3));
    writer->Write<Vector3>(box->get_center());
    writer->Write<Vector3>(box->get_size());
    writer->binaryWriter->Write(box->get_isTrigger());
}

void SaveKitBoxColliderSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<BoxCollider> box = ExactlyOf<BoxCollider>(target);
    // Step 2 falls to the final else. A fourth property needs a branch of its own, and a higher
    // number both here and in Write.
    ReadPropertySteps(reader, 3, [&](int32_t step) {
        if (step == 0)
            box->set_center(reader->Read<Vector3>());
        else if (step == 1)
            box->set_size(reader->Read<Vector3>());
        else
            box->set_isTrigger(reader->binaryReader->ReadBoolean());
    });
}

void SaveKitCapsuleColliderSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<CapsuleCollider> capsule = ExactlyOf<CapsuleCollider>(value);
    writer->binaryWriter->Write(uint8_t(5));
    writer->Write<Vector3>(capsule->get_center());
    writer->binaryWriter->Write(capsule->get_radius());
    writer->binaryWriter->Write(capsule->get_height());
    writer->binaryWriter->Write(capsule->get_direction());
    writer->binaryWriter->Write(capsule->get_isTrigger());
}

void SaveKitCapsuleColliderSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<CapsuleCollider> capsule = ExactlyOf<CapsuleCollider>(target);
    ReadPropertySteps(reader, 5, [&](int32_t step) {
        switch (step)
        {
        case 0:
            capsule->set_center(reader->Read<Vector3>());
            break;
        case 1:
            capsule->set_radius(reader->binaryReader->ReadSingle());
            break;
        case 2:
            capsule->set_height(reader->binaryReader->ReadSingle());
            break;
        case 3:
            // Direction takes four bytes and the flag after it one; a read of another width here
            // would shift everything that follows.
            capsule->set_direction(reader->binaryReader->ReadInt32());
            break;
        default:
            capsule->set_isTrigger(reader->binaryReader->ReadBoolean());
        }
    });
}

void SaveKitSphereColliderSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<SphereCollider> sphere = ExactlyOf<SphereCollider>(value);
    writer->binaryWriter->Write(uint8_t(3));
    writer->Write<Vector3>(sphere->get_center());
    writer->binaryWriter->Write(sphere->get_radius());
    writer->binaryWriter->Write(sphere->get_isTrigger());
}

void SaveKitSphereColliderSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<SphereCollider> sphere = ExactlyOf<SphereCollider>(target);
    // The steps look like the box collider's, but step 1 is a single raw float here, not a vector,
    // so the two bodies are not interchangeable.
    ReadPropertySteps(reader, 3, [&](int32_t step) {
        if (step == 0)
            sphere->set_center(reader->Read<Vector3>());
        else if (step == 1)
            sphere->set_radius(reader->binaryReader->ReadSingle());
        else
            sphere->set_isTrigger(reader->binaryReader->ReadBoolean());
    });
}

void SaveKitMeshColliderSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<MeshCollider> collider = ExactlyOf<MeshCollider>(value);
    // Has to precede the mesh write: the mesh body opens with the mesh settings bytes, from which
    // the reader learns which arrays follow.
    writer->settings->saveTangents = false;   // stays off for whatever this writer writes next
    Ref<Mesh> mesh = collider->get_sharedMesh();
    if (mesh.Get() == nullptr)   // the typed write needs a value to find its type
        cilnat::RaiseNullReferenceException();
    writer->binaryWriter->Write(uint8_t(4));
    writer->Write<Ref<Mesh>>(mesh);
    writer->binaryWriter->Write(collider->get_convex());
    // Keeps is-trigger at step 3, where ReadInto expects it.
    writer->binaryWriter->Write(false);   // a flag no longer used
    writer->binaryWriter->Write(collider->get_isTrigger());
}

void SaveKitMeshColliderSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<MeshCollider> collider = ExactlyOf<MeshCollider>(target);
    ReadPropertySteps(reader, 4, [&](int32_t step) {
        switch (step)
        {
        case 0:
            // The old mesh is let go before the stored one is read, so a read that raises leaves
            // the collider with no mesh.
            collider->set_sharedMesh(nullptr);
            collider->set_sharedMesh(reader->Read<Ref<Mesh>>());
            break;
        case 1:
            collider->set_convex(reader->binaryReader->ReadBoolean());
            break;
        case 2:
            // The value is dropped, but its byte must be consumed or is-trigger would be read from
            // it.
            reader->binaryReader->ReadBoolean();
            break;
        default:
            collider->set_isTrigger(reader->binaryReader->ReadBoolean());
        }
    });
}

void SaveKitPolygonCollider2DSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<PolygonCollider2D> polygon = ExactlyOf<PolygonCollider2D>(value);
    // A presence mark, not a property count: is-trigger, offset, used-by-effector, path count and
    // paths all follow a 1.
    writer->binaryWriter->Write(uint8_t(1));
    writer->Write<bool>(polygon->get_isTrigger());
    writer->Write<Vector2>(polygon->get_offset());
    writer->Write<bool>(polygon->get_usedByEffector());
    const int32_t paths = polygon->get_pathCount();
    writer->Write<int32_t>(paths);
    // Two paths are stored as the number 2, the points of path 0, then those of path 1; the index
    // is implied by the order.
    for (int32_t i = 0; i < paths; ++i)
        writer->Write<Ref<cilnat::Array<Vector2>>>(polygon->GetPath(i));
}

void SaveKitPolygonCollider2DSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<PolygonCollider2D> polygon = ExactlyOf<PolygonCollider2D>(target);
    if (reader->binaryReader->ReadByte() == 0)
        return;
    polygon->set_isTrigger(reader->Read<bool>());
    polygon->set_offset(reader->Read<Vector2>());
    polygon->set_usedByEffector(reader->Read<bool>());
    const int32_t paths = reader->Read<int32_t>();
    // The points are read before SetPath runs, so a refused index still uses up its bytes and the
    // next path starts in the right place. A count of 0 or less sets no path.
    for (int32_t i = 0; i < paths; ++i)
        polygon->SetPath(i, reader->ReadArray<Vector2>(cilnat::NewObject<SaveKitVector2Serializer>()));
}
} // namespace savekit
