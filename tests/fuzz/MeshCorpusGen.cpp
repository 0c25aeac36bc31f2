// Writes the seed corpus of the mesh fuzz target: a mesh at each compression level, one with
// 32-bit indices, the uncompressed form in the other byte order, a version-5 mesh, a
// compressed mesh record, a packed float array and a compressed rotation curve.
// Usage: mesh_corpus_gen <output folder>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "MeshFuzzShared.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"

// Builds each seed mesh with meshfuzz, streams it through a MeshView and destroys it at the end of
// its loop pass, then adds the seeds that need no engine object. The object model must be
// initialised before the first mesh is made. The flag ok carries the result through every step:
// after the first failure no further file is written, the remaining objects are still built and
// released, and the exit code is 1.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel(&RegisterGraphicsClasses);
    const std::string folder = argv[1];
    bool ok = true;
    for (int level = 0; level <= 3; ++level)
    {
        Mesh* mesh = meshfuzz::NewSeedMesh(uint8_t(level), 0);
        meshfuzz::MeshView view{mesh};
        std::vector<uint8_t> bytes;
        ok = ok && WriteToBytes(view, bytes) && WriteCorpusFile(folder + "/mesh_level" + std::to_string(level) + ".bin", bytes);
        // The level 2 mesh also supplies two bare records, since the fuzz target reads its whole
        // input as a compressed mesh and as a packed float array too. The float array is the
        // vertex stream of the compressed record, so it can only be written after Compress.
        if (level == 2)
        {
            CompressedMesh compressed;
            compressed.Compress(*mesh, GetMeshCompressionSettings(2));
            std::vector<uint8_t> record;
            ok = ok && WriteToBytes(compressed, record) && WriteCorpusFile(folder + "/compressed_mesh.bin", record);
            std::vector<uint8_t> floats;
            ok = ok && WriteToBytes(compressed.m_Vertices, floats) && WriteCorpusFile(folder + "/packed_floats.bin", floats);
        }
        DestroySingleObject(mesh);
    }
    for (int32_t format : {0, 1})
    {
        Mesh* mesh = meshfuzz::NewSeedMesh(0, format);
        meshfuzz::MeshView view{mesh};
        TypeTree tree;
        GenerateTypeTree(view, tree);
        std::vector<uint8_t> bytes;
        ok = ok && WriteToBytes(view, bytes);
        // Swaps the finished bytes in place. The tree describes where each value lies and how wide
        // it is, so it has to come from the same view that wrote the bytes.
        SwapByTree(RootOf(tree), bytes, 0);
        ok = ok && WriteCorpusFile(folder + "/mesh_swapped_index" + std::to_string(format == 1 ? 32 : 16) + ".bin", bytes);
        DestroySingleObject(mesh);
    }
    meshfuzz::OldMesh old;
    old.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    old.normals.assign(4, Vector3f(0, 0, 1));
    // Three colours against four vertices, and uv stays empty, so the arrays of this seed differ
    // in length.
    old.colors.assign(3, ColorRGBA32(1, 2, 3, 4));
    std::vector<uint8_t> oldBytes;
    ok = ok && WriteToBytes(old, oldBytes) && WriteCorpusFile(folder + "/mesh_version5.bin", oldBytes);

    QuaternionCurve rotation;
    rotation.path = "root/arm";
    rotation.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    // Both keys hold unit quaternions: here 4 * 0.5 * 0.5 = 1.
    rotation.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0)));
    CompressedAnimationCurve curve;
    curve.CompressQuatCurve(rotation);
    std::vector<uint8_t> curveBytes;
    ok = ok && WriteToBytes(curve, curveBytes) && WriteCorpusFile(folder + "/rotation_curve.bin", curveBytes);
    return ok ? 0 : 1;
}
