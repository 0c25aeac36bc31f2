// Writes the seed corpus of the 2D physics settings fuzz target: a settings object and a
// material in their stream form, and a settings object with a short layer matrix.
// Usage: physics2d_corpus_gen <output folder> [<colliders output folder>]
#include <cstdio>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel([] { RegisterPhysics2DClasses(); });
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    settings->SetGravity(Vector2f(0.5f, -20.0f));
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(
        Object::Produce(TypeOf<PhysicsMaterial2D>(), TypeOf<PhysicsMaterial2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName("Bouncy");
    material->SetBounciness(0.8f);
    std::vector<uint8_t> settingsBytes;
    std::vector<uint8_t> materialBytes;
    if (!WriteObjectToMemory(*settings, settingsBytes, 0) || !WriteObjectToMemory(*material, materialBytes, 0))
        return 1;
    // The same settings with a matrix of 3 entries.
    std::vector<uint8_t> shortMatrix(settingsBytes.begin(), settingsBytes.begin() + 80);
    const uint8_t three[4] = {3, 0, 0, 0};
    shortMatrix.insert(shortMatrix.end(), three, three + 4);
    shortMatrix.insert(shortMatrix.end(), 12, 0xFF);
    const std::string folder = argv[1];
    const bool ok = WriteCorpusFile(folder + "/physics2d_settings.bin", settingsBytes) &&
                    WriteCorpusFile(folder + "/physics_material2d.bin", materialBytes) &&
                    WriteCorpusFile(folder + "/physics2d_settings_short_matrix.bin", shortMatrix);
    DestroySingleObject(material);
    DestroySingleObject(settings);
    // The colliders' seeds (first byte: 0 box, 1 circle, 2 edge) go to a folder of their own.
    bool collidersOk = true;
    if (argc >= 3)
    {
        const std::string colliders = argv[2];
        const RuntimeTypeInfo* types[] = {TypeOf<BoxCollider2D>(), TypeOf<CircleCollider2D>(), TypeOf<EdgeCollider2D>()};
        const char* names[] = {"box_collider2d.bin", "circle_collider2d.bin", "edge_collider2d.bin"};
        for (uint8_t i = 0; i < 3; ++i)
        {
            Collider2D* collider = static_cast<Collider2D*>(Object::Produce(types[i], types[i], 0, kMemBaseObject, kCreateObjectDefault));
            collider->Reset();
            collider->SetOffset(Vector2f(0.5f, 0.5f));
            std::vector<uint8_t> bytes{i};
            std::vector<uint8_t> body;
            collidersOk = collidersOk && WriteObjectToMemory(*collider, body, 0);
            bytes.insert(bytes.end(), body.begin(), body.end());
            collidersOk = collidersOk && WriteCorpusFile(colliders + "/" + names[i], bytes);
            DestroySingleObject(collider);
        }
    }
    CleanupObjectModel();
    return ok && collidersOk ? 0 : 1;
}
