// Writes the seed corpus of the 2D physics settings fuzz target: a settings object and a
// material in their stream form, and a settings object with a short layer matrix.
// Usage: physics2d_corpus_gen <output folder> [<colliders output folder>
//        [<components output folder> <outlines output folder>]]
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
#include "physics2d/colliders/PolygonCollider2D.h"
#include "physics2d/effectors/AreaEffector2D.h"
#include "physics2d/joints/DistanceJoint2D.h"
#include <cstring>
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

// Builds objects in memory, changes a few values through their setters, serializes them with
// WriteObjectToMemory and saves the bytes as seed files. The settings and material files are raw
// object data, while collider and component files begin with a class byte that the reading target
// uses to pick a type. Later groups are written when their folders are given on the command line.
// Each group keeps its own success flag, so a failed write in one does not stop the next, and the
// exit code is 0 when all the flags hold. The object model must be initialized before the first
// Produce and cleaned up after the last object is destroyed.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel([] { RegisterPhysics2DClasses(); });
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset comes before the setters, so the values set below are the ones that reach the file.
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
    // The count is a 32-bit little-endian integer, spelled out byte by byte.
    const uint8_t three[4] = {3, 0, 0, 0};
    shortMatrix.insert(shortMatrix.end(), three, three + 4);
    // Three entries of 4 bytes with all bits set. The file ends here, at 80 + 4 + 12 = 96 bytes.
    shortMatrix.insert(shortMatrix.end(), 12, 0xFF);
    const std::string folder = argv[1];
    // The chain stops at the first failed write, so later files in it are then not attempted.
    const bool ok = WriteCorpusFile(folder + "/physics2d_settings.bin", settingsBytes) &&
                    WriteCorpusFile(folder + "/physics_material2d.bin", materialBytes) &&
                    WriteCorpusFile(folder + "/physics2d_settings_short_matrix.bin", shortMatrix);
    DestroySingleObject(material);
    DestroySingleObject(settings);
    // The colliders' seeds (first byte: 0 box, 1 circle, 2 edge) go to a folder of their own.
    bool collidersOk = true;
    // argc includes the program name, so 3 means that a second folder was given.
    if (argc >= 3)
    {
        const std::string colliders = argv[2];
        const RuntimeTypeInfo* types[] = {TypeOf<BoxCollider2D>(), TypeOf<CircleCollider2D>(), TypeOf<EdgeCollider2D>()};
        const char* names[] = {"box_collider2d.bin", "circle_collider2d.bin", "edge_collider2d.bin"};
        // The index serves as class byte, type index and file name index, so the two arrays must
        // stay in the same order.
        for (uint8_t i = 0; i < 3; ++i)
        {
            Collider2D* collider = static_cast<Collider2D*>(Object::Produce(types[i], types[i], 0, kMemBaseObject, kCreateObjectDefault));
            collider->Reset();
            collider->SetOffset(Vector2f(0.5f, 0.5f));
            // Braces make a vector holding one byte of value i; parentheses would make i zero
            // bytes instead.
            std::vector<uint8_t> bytes{i};
            std::vector<uint8_t> body;
            // After a failure the remaining writes are skipped, but each collider is still created
            // and destroyed, so none is left behind.
            collidersOk = collidersOk && WriteObjectToMemory(*collider, body, 0);
            bytes.insert(bytes.end(), body.begin(), body.end());
            collidersOk = collidersOk && WriteCorpusFile(colliders + "/" + names[i], bytes);
            DestroySingleObject(collider);
        }
    }
    // The polygon collider, distance joint and area effector (first byte 0, 1, 2), and two
    // outlines for the decomposition (identity matrix; an L shape; two overlapping squares).
    bool componentsOk = true;
    // Both folders are needed: with just the components folder argc is 4, and neither the
    // components nor the outlines are written.
    if (argc >= 5)
    {
        const std::string components = argv[3];
        PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(
            Object::Produce(TypeOf<PolygonCollider2D>(), TypeOf<PolygonCollider2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        polygon->Reset();
        // Two paths of different length, a concave outline of six points and a separate triangle,
        // so the stored data holds nested arrays of unequal size.
        polygon->GetPoints().paths = {{{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 2.0f}},
                                      {{3.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 1.0f}}};
        DistanceJoint2D* joint = static_cast<DistanceJoint2D*>(
            Object::Produce(TypeOf<DistanceJoint2D>(), TypeOf<DistanceJoint2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        joint->Reset();
        joint->SetDistance(2.5f);
        joint->SetBreakForce(20.0f);
        joint->SetAnchor(Vector2f(0.5f, -0.5f));
        AreaEffector2D* effector = static_cast<AreaEffector2D*>(
            Object::Produce(TypeOf<AreaEffector2D>(), TypeOf<AreaEffector2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        effector->Reset();
        effector->SetForceAngle(45.0f);
        effector->SetDrag(0.5f);
        // The position in this array becomes the class byte, so it must agree with the types array
        // of the components target: polygon, joint, effector.
        Object* objects[] = {polygon, joint, effector};
        const char* names[] = {"polygon_collider2d.bin", "distance_joint2d.bin", "area_effector2d.bin"};
        for (uint8_t i = 0; i < 3; ++i)
        {
            std::vector<uint8_t> bytes{i};
            std::vector<uint8_t> body;
            componentsOk = componentsOk && WriteObjectToMemory(*objects[i], body, 0);
            bytes.insert(bytes.end(), body.begin(), body.end());
            componentsOk = componentsOk && WriteCorpusFile(components + "/" + names[i], bytes);
            // This loop ends the life of all three objects, so polygon, joint and effector must
            // not be used after it.
            DestroySingleObject(objects[i]);
        }
        const std::string outlines = argv[4];
        // Lays out a 4x4 float matrix in 64 bytes, then for each path a one-byte point count and
        // its x, y pairs as floats in the machine's byte order. The L shape has 12 floats, so its
        // count is 6 and the file takes 64 + 1 + 48 = 113 bytes.
        auto outline = [](const std::vector<std::vector<float>>& paths) {
            std::vector<uint8_t> bytes(64, 0);
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            std::memcpy(bytes.data(), identity, sizeof(identity));
            for (const std::vector<float>& path : paths)
            {
                // Paths need an even number of floats and at most 255 points, because the count is
                // one byte and 256 would wrap to 0.
                bytes.push_back(uint8_t(path.size() / 2));
                // The offset is taken before the resize, which may move the storage; an index
                // stays valid where a pointer would not.
                const size_t at = bytes.size();
                bytes.resize(at + path.size() * 4);
                std::memcpy(bytes.data() + at, path.data(), path.size() * 4);
            }
            return bytes;
        };
        // The squares span x from 0 to 1 and from 0.5 to 1.5, so they share the strip between 0.5
        // and 1.
        componentsOk = componentsOk && WriteCorpusFile(outlines + "/l_shape.bin", outline({{0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}})) &&
                       WriteCorpusFile(outlines + "/overlapping_squares.bin",
                                       outline({{0, 0, 1, 0, 1, 1, 0, 1}, {0.5f, 0, 1.5f, 0, 1.5f, 1, 0.5f, 1}}));
    }
    CleanupObjectModel();
    return ok && collidersOk && componentsOk ? 0 : 1;
}
