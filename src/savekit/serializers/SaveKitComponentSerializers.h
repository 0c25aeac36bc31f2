#pragma once
// The serializers of engine components. A component cannot exist on its own: a load fills
// the one the caller has, in place. Each body starts with its property count, read back with
// a numbered loop, so later properties can be appended without breaking older readers.
// None overrides ReadIntoComponent: the base one hands the component to ReadInto, which is
// all a component load needs.
#include "savekit/serializers/SaveKitTypeSerializer.h"

namespace savekit
{
// Local position, rotation and scale, then the tag of the transform's game object; the
// parent is not stored.
class SaveKitTransformSerializer : public SaveKitTypeSerializer
{
    CIL_CLASS(SaveKitTransformSerializer, SaveKitTypeSerializer)
public:
    SaveKitTransformSerializer();
    CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer));
    // The transform of a new game object named by the kit; no parent.
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, Read, (Ref<SaveKitReader> reader));
    // A transform or a subclass of it; another class raises InvalidCastException.
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target));
};

// The 3D colliders with shapes of their own: the shape's values, then is-trigger. A read by
// value fills the collider of a new game object; a read into fills exactly that class.
// Center, size.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitBoxColliderSerializer)
// Center, radius, height, direction.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitCapsuleColliderSerializer)
// Center, radius.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitSphereColliderSerializer)
// The shared mesh (always without tangents: the write turns them off in the writer's
// settings, for what it writes afterwards too), convex, an unused flag, is-trigger.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitMeshColliderSerializer)
// A presence byte (0: nothing follows, the collider stays), is-trigger, offset,
// used-by-effector, the path count and each path's points. Paths are set one by one; an index
// the collider does not take is the engine's logged error.
SAVEKIT_READ_INTO_SERIALIZER(SaveKitPolygonCollider2DSerializer)
} // namespace savekit
