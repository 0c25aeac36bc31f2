// Writes the seed corpora of the 3D physics fuzz targets: a manager in its stream form, one
// with changed values and one whose layer matrix holds 20 words; and each collider class and
// the rigid body (a class byte, then the object's stream form).
// Usage: physics_corpus_gen <settings folder> [<components folder>]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"

// Saves a physics manager three ways and then, if a second folder is given, one object of each
// component class. The manager is written with defaults, changed and written again, and those
// second bytes are cut and spliced into a file with a shorter layer matrix. Component files are
// made by a helper that creates, resets, alters, serializes and destroys one object, placing a
// class byte in front. A single success flag runs through everything, so after the first failure
// the remaining files are skipped and the exit code is 1. Set-up happens before any object exists,
// and it is undone after the last is destroyed.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel([] { RegisterPhysicsClasses(); });
    InstallPhysicsModuleInterfaces();
    auto* manager = static_cast<PhysicsManager*>(
        Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    const std::string folder = argv[1];
    std::vector<uint8_t> bytes;
    bool ok = WriteObjectToMemory(*manager, bytes, 0) && WriteCorpusFile(folder + "/manager-default.bin", bytes);

    manager->SetGravity(Vector3f(0.5f, -20.0f, 1.0f));
    manager->IgnoreCollision(3, 5, true);
    manager->SetBroadphaseType(1);
    // The buffer is reused and emptied first; the short matrix below is cut from the changed
    // manager's bytes.
    bytes.clear();
    ok = ok && WriteObjectToMemory(*manager, bytes, 0) && WriteCorpusFile(folder + "/manager-changed.bin", bytes);

    // The matrix count sits after 60 bytes of settings; keep 20 words of it.
    std::vector<uint8_t> shortMatrix(bytes.begin(), bytes.begin() + 60);
    // A 32-bit count copied in the machine's own byte order, taking the place of the stored count
    // at offsets 60 to 63.
    const int32_t count = 20;
    shortMatrix.insert(shortMatrix.end(), reinterpret_cast<const uint8_t*>(&count),
                       reinterpret_cast<const uint8_t*>(&count) + 4);
    // The words start at 64, after the count, so 20 of them cover offsets 64 to 143.
    shortMatrix.insert(shortMatrix.end(), bytes.begin() + 64, bytes.begin() + 64 + 20 * 4);
    // A full matrix has 32 words and ends at 64 + 128 = 192. Copying resumes there, so the fields
    // after the matrix are kept and the file is 12 * 4 = 48 bytes shorter than the changed one.
    shortMatrix.insert(shortMatrix.end(), bytes.begin() + 64 + 32 * 4, bytes.end());
    ok = ok && WriteCorpusFile(folder + "/manager-short-matrix.bin", shortMatrix);

    DestroySingleObject(manager);

    if (argc >= 3)
    {
        const std::string components = argv[2];
        // The change callback is a plain function pointer, so the lambdas passed in must not
        // capture anything. The selector has to equal the case number that the components target
        // uses for the same type.
        auto seed = [&](const RuntimeTypeInfo* type, uint8_t selector, const char* name, void (*change)(Object&)) {
            Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
            object->Reset();
            change(*object);
            std::vector<uint8_t> data{selector};
            std::vector<uint8_t> form;
            // The result is stored rather than returned at once, so that the object is destroyed
            // even when writing fails.
            const bool written = WriteObjectToMemory(*object, form, 0);
            data.insert(data.end(), form.begin(), form.end());
            DestroySingleObject(object);
            return written && WriteCorpusFile(components + "/" + name, data);
        };
        ok = ok && seed(TypeOf<BoxCollider>(), 0, "box.bin", [](Object& o) {
                 // The negative side gives the reader a size whose half extent must still come out
                 // positive.
                 static_cast<BoxCollider&>(o).SetSize(Vector3f(2.0f, -4.0f, 6.0f));
             });
        ok = ok && seed(TypeOf<SphereCollider>(), 1, "sphere.bin", [](Object& o) {
                 static_cast<SphereCollider&>(o).SetRadius(1.5f);
             });
        ok = ok && seed(TypeOf<CapsuleCollider>(), 2, "capsule.bin", [](Object& o) {
                 static_cast<CapsuleCollider&>(o).SetDirection(7);
             });
        ok = ok && seed(TypeOf<CharacterController>(), 4, "controller.bin", [](Object& o) {
                 auto& controller = static_cast<CharacterController&>(o);
                 controller.SetSlopeLimit(60.0f);
                 controller.SetStepOffset(0.5f);
                 controller.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
             });
        ok = ok && seed(TypeOf<MeshCollider>(), 5, "meshcollider.bin", [](Object& o) {
                 auto& mesh = static_cast<MeshCollider&>(o);
                 mesh.SetCookingOptions(15);
                 mesh.SetSkinWidth(0.05f);
             });
        // Selector 3 is the value that falls to the default case when the target picks a class.
        ok = ok && seed(TypeOf<Rigidbody>(), 3, "rigidbody.bin", [](Object& o) {
                 auto& body = static_cast<Rigidbody&>(o);
                 body.SetMass(4.0f);
                 body.SetConstraints(Rigidbody::kFreezeRotation);
                 body.SetInterpolation(1);
             });
    }
    // Torn down in the reverse order of set-up: the module interfaces first, then the object
    // model.
    RemovePhysicsModuleInterfaces();
    CleanupObjectModel();
    return ok ? 0 : 1;
}
