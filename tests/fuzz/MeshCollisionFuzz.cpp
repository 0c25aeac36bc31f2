// Fuzz target: the mesh collision holder's baked arrays read from arbitrary bytes, directly
// and through the converting reader, with a physics module that only counts.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "objects/transfer/CollisionMeshDataTransfer.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

class CountingPhysics : public IPhysicsMeshServices
{
public:
    void* CookMesh(Mesh*, bool, int32_t, const Matrix4x4f&, bool, float) override { return New(); }
    void* CreateMeshFromBakedData(bool, const void* bytes, size_t count) override
    {
        // Touch every byte the holder hands over: it must all be inside the read data.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum = uint8_t(sum + static_cast<const uint8_t*>(bytes)[i]);
        return New();
    }
    void ReleaseConvexMesh(PhysicsConvexMesh*) override { --live; }
    void ReleaseTriangleMesh(PhysicsTriangleMesh*) override { --live; }
    void* New()
    {
        ++live;
        return reinterpret_cast<void*>(uintptr_t(0x10));
    }
    long live = 0;
};

struct MeshTail
{
    int32_t usageFlags = 0;
    CollisionMeshData collision;
    static const char* GetTypeString() { return "MeshTail"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(usageFlags, "m_MeshUsageFlags");
        collision.Transfer(transfer, nullptr);
    }
};
// The holder's type tree is the same for every input: it is built once.
const TypeTree& MeshTailTree()
{
    static const TypeTree* tree = [] {
        MeshTail tail;
        TypeTree* built = new TypeTree();
        GenerateTypeTree(tail, *built);
        return built;
    }();
    return *tree;
}
} // namespace

// The player's start-up on the main thread, once before any input: with the full allocator
// set every block comes from the system heap, where the address sanitizer sees it, and no
// fallback pool is set up and released around each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    MeshTailTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentHook);
    CountingPhysics physics;
    SetIPhysicsMeshServices(&physics);
    const std::vector<uint8_t> bytes(data, data + size);
    {
        MeshTail tail;
        ReadFromBytes(tail, bytes);
        tail.collision.PrepareForUsage(nullptr, tail.usageFlags);
        // Read again into the same holder: earlier meshes are released, never leaked.
        ReadFromBytes(tail, bytes);
        ReadFromBytesConverting(tail, MeshTailTree(), bytes);
    }
    if (physics.live != 0)
        abort();
    SetIPhysicsMeshServices(nullptr);
    SetConsoleOutputHook(nullptr);
    return 0;
}
