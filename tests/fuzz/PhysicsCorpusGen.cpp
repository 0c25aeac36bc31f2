// Writes the seed corpus of the 3D physics settings fuzz target: a manager in its stream
// form, one with changed values, and one whose layer matrix holds 20 words.
// Usage: physics_corpus_gen <output folder>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/settings/PhysicsManager.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel([] { RegisterPhysicsClasses(); });
    auto* manager = static_cast<PhysicsManager*>(
        Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    const std::string folder = argv[1];
    std::vector<uint8_t> bytes;
    bool ok = WriteObjectToMemory(*manager, bytes, 0) && WriteCorpusFile(folder + "/manager-default.bin", bytes);

    manager->SetGravity(Vector3f(0.5f, -20.0f, 1.0f));
    manager->IgnoreCollision(3, 5, true);
    manager->SetBroadphaseType(1);
    bytes.clear();
    ok = ok && WriteObjectToMemory(*manager, bytes, 0) && WriteCorpusFile(folder + "/manager-changed.bin", bytes);

    // The matrix count sits after 60 bytes of settings; keep 20 words of it.
    std::vector<uint8_t> shortMatrix(bytes.begin(), bytes.begin() + 60);
    const int32_t count = 20;
    shortMatrix.insert(shortMatrix.end(), reinterpret_cast<const uint8_t*>(&count),
                       reinterpret_cast<const uint8_t*>(&count) + 4);
    shortMatrix.insert(shortMatrix.end(), bytes.begin() + 64, bytes.begin() + 64 + 20 * 4);
    shortMatrix.insert(shortMatrix.end(), bytes.begin() + 64 + 32 * 4, bytes.end());
    ok = ok && WriteCorpusFile(folder + "/manager-short-matrix.bin", shortMatrix);

    DestroySingleObject(manager);
    CleanupObjectModel();
    return ok ? 0 : 1;
}
