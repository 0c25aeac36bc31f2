// Fuzz target: the 3D colliders (box, sphere, capsule, character controller, mesh) and the
// rigid body read from arbitrary bytes by the stream reader and by the converting reader (with
// each class's own tree, and as older data with "m_Extents", "m_FreezeRotation" and
// "m_InflateMesh"), then checked and awoken.
// The first byte picks the class; the rest is the object's data.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "physics/rigidbody/Rigidbody.h"

namespace
{
// Swallows log output during an input; the message arguments are not read.
int SilentComponentsHook(int, const char*, va_list)
{
    return 0;
}

// Reduces any byte to 0 through 5. The value 3 has no case of its own and reaches the default, so
// 255, which leaves 3, picks the rigid body. The seed files store these same numbers, so
// renumbering the cases would make them select other classes.
const RuntimeTypeInfo* PickClass(uint8_t selector)
{
    switch (selector % 6)
    {
    case 0: return TypeOf<BoxCollider>();
    case 1: return TypeOf<SphereCollider>();
    case 2: return TypeOf<CapsuleCollider>();
    case 4: return TypeOf<CharacterController>();
    case 5: return TypeOf<MeshCollider>();
    default: return TypeOf<Rigidbody>();
    }
}

// Describes the object as version 1 data by editing its current tree. One function serves all six
// classes, because a field name that a class lacks simply matches no node.
TypeTree VersionOneTree(Object& object)
{
    TypeTree tree;
    GenerateObjectTypeTree(object, tree, 0);
    // Node 0 is the root, so the version is lowered for the object itself while nested nodes keep
    // theirs.
    tree.m_Nodes[0].m_Version = 1;
    for (TypeTreeNode& node : tree.m_Nodes)
    {
        // The name is copied, so the comparisons do not depend on string storage that AddString
        // may change.
        const std::string name = tree.GetString(node.m_NameStrOffset);
        if (name == "m_Size")
            node.m_NameStrOffset = tree.AddString("m_Extents");
        else if (name == "m_CookingOptions")
        {
            // Name, type and size change together: the older field is a one-byte bool, and a node
            // left with the newer size would describe a different layout.
            node.m_NameStrOffset = tree.AddString("m_InflateMesh");
            node.m_TypeStrOffset = tree.AddString("bool");
            node.m_ByteSize = 1;
        }
        else if (name == "m_Constraints")
        {
            node.m_NameStrOffset = tree.AddString("m_FreezeRotation");
            node.m_TypeStrOffset = tree.AddString("bool");
            node.m_ByteSize = 1;
        }
    }
    return tree;
}

void Check(Object& object)
{
    object.CheckConsistency();
    // Awaking comes before the class checks, so they judge the values an object has once loading
    // is complete.
    object.AwakeAfterLoad(kDidLoadFromDisk);
    if (auto* body = dynamic_cast<Rigidbody*>(&object))
    {
        // Written as a negation so that a NaN mass aborts too.
        if (!(body->GetMass() >= Rigidbody::kMinMass))
            abort();
        body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
        // The second argument is whatever constraints value the input left in the body, so
        // AddForce is tried with varied values; no result is examined.
        body->AddForce(Vector3f(0.0f, 1.0f, 0.0f), body->GetConstraints());
    }
    else if (auto* controller = dynamic_cast<CharacterController*>(&object))
    {
        // Off a GameObject there is no kit controller: Move does nothing, and the trigger
        // flag never sticks.
        const CharacterController::Dimensions d = controller->ComputeDimensions();
        // The radius limit applies to finite results: 0 aborts, while infinity or NaN is let
        // through, as extreme input can produce them.
        if ((std::isfinite(d.radius) && !(d.radius >= 1e-5f)) || controller->Move(Vector3f(0.1f, -0.1f, 0.0f)) != 0 ||
            controller->GetIsTrigger())
            abort();
    }
    else if (auto* mesh = dynamic_cast<MeshCollider*>(&object))
    {
        if (!(mesh->GetSkinWidth() >= 1e-20f))
            abort();
        // Flipping the flag guarantees that the setter receives a value different from the current
        // one. The object keeps the flipped value until another read replaces it.
        mesh->SetConvex(!mesh->GetConvex());
    }
    else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&object))
    {
        const CapsuleCollider::Dimensions d = capsule->ComputeDimensions();
        if (std::isfinite(d.radius) && !(d.radius >= 1e-5f))
            abort();
    }
    else if (auto* sphere = dynamic_cast<SphereCollider*>(&object))
    {
        const float r = sphere->ComputeRadius();
        if (std::isfinite(r) && !(r >= 1e-5f))
            abort();
    }
    else if (auto* box = dynamic_cast<BoxCollider*>(&object))
    {
        // Half extents must come out above zero even for a negative stored size, such as the -4 in
        // the box seed.
        const Vector3f half = box->ComputeHalfExtents();
        if ((std::isfinite(half.x) && !(half.x > 0.0f)) || (std::isfinite(half.y) && !(half.y > 0.0f)))
            abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterPhysicsClasses(); });
        // The interfaces are installed once, after the object model is ready and before the first
        // object is produced.
        InstallPhysicsModuleInterfaces();
        started = true;
    }
    // The class byte is required; an input of one byte is accepted and leaves the object's data
    // empty.
    if (size == 0)
        return 0;
    SetConsoleOutputHook(SilentComponentsHook);
    const RuntimeTypeInfo* type = PickClass(data[0]);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    // One object goes through all three reads, and Check itself changes it, so each read must cope
    // with the state left by the one before.
    if (ReadObjectBytesExactly(*object, bytes))
        Check(*object);
    TypeTree tree;
    GenerateObjectTypeTree(*object, tree, 0);
    if (ReadObjectConverting(*object, tree, bytes))
        Check(*object);
    const TypeTree older = VersionOneTree(*object);
    if (ReadObjectConverting(*object, older, bytes))
        Check(*object);
    DestroySingleObject(object);
    SetConsoleOutputHook(nullptr);
    return 0;
}
