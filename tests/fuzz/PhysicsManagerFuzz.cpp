// Fuzz target: the 3D physics settings read from arbitrary bytes by the stream reader and by
// the converting reader (with the class's own tree, and as data of versions 1 and 3 with the
// older field names), then awoken and asked about every layer pair.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "physics/settings/PhysicsManager.h"

namespace
{
int SilentPhysicsHook(int, const char*, va_list)
{
    return 0;
}

// The caller owns the returned object and must hand it to DestroySingleObject. Reset runs before
// the pointer leaves here, so the first read starts from the reset state.
PhysicsManager* ProduceManager()
{
    auto* manager = static_cast<PhysicsManager*>(
        Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

// The manager's tree as an older version wrote it: renamed fields and the root version.
TypeTree OlderTree(PhysicsManager& manager, int version)
{
    // The tree starts as the current layout of the manager. Only the root node gets the older
    // version number; the nodes below it keep theirs.
    TypeTree tree;
    GenerateObjectTypeTree(manager, tree, 0);
    tree.m_Nodes[0].m_Version = int16_t(version);
    const char* renames[][2] = {{"m_BounceThreshold", "m_BounceTreshold"},
                                {"m_DefaultSolverIterations", "m_SolverIterationCount"},
                                {"m_QueriesHitTriggers", "m_RaycastsHitTriggers"},
                                {"m_ContactsGeneration", "m_EnablePCM"}};
    // Renaming points the node at a newly added string and leaves the old text alone. None of the
    // new names equals an old one in the table, so a node is renamed at most once.
    for (TypeTreeNode& node : tree.m_Nodes)
        for (const auto& rename : renames)
            if (std::string(tree.GetString(node.m_NameStrOffset)) == rename[0])
                node.m_NameStrOffset = tree.AddString(rename[1]);
    return tree;
}

// The solver counts and the contact offset are tested before AwakeAfterLoad, so the read alone
// must leave them in range. The matrix size is tested only after the awakening.
void CheckManager(PhysicsManager& manager)
{
    const int iterations = manager.GetDefaultSolverIterations();
    const int velocityIterations = manager.GetDefaultSolverVelocityIterations();
    if (iterations < 1 || iterations > 255 || velocityIterations < 1 || velocityIterations > 255)
        abort();
    // Written as a negated comparison so that NaN aborts too: NaN > 0 is false, while a test for
    // <= 0 would let it pass.
    if (!(manager.GetDefaultContactOffset() > 0.0f))
        abort();
    manager.AwakeAfterLoad(kDidLoadFromDisk);
    if (manager.GetLayerCollisionMatrix().size() != size_t(PhysicsManager::kLayerCount))
        abort();
    // The first layer runs from -1 to kLayerCount, one step outside the range at each end, while
    // the second stays inside it at 0, 5, 10 and so on. The answers are dropped; the lookups only
    // have to survive.
    for (int layer1 = -1; layer1 <= PhysicsManager::kLayerCount; ++layer1)
        for (int layer2 = 0; layer2 < PhysicsManager::kLayerCount; layer2 += 5)
            manager.GetIgnoreLayerCollision(layer1, layer2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process, so the class registration must be
    // kept to the first call.
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterPhysicsClasses(); });
        InstallPhysicsModuleInterfaces();
        started = true;
    }
    SetConsoleOutputHook(SilentPhysicsHook);
    const std::vector<uint8_t> bytes(data, data + size);

    // One manager serves all four reads, so each later read starts from the values the earlier
    // ones and their checks left behind.
    PhysicsManager* manager = ProduceManager();
    if (ReadObjectBytesExactly(*manager, bytes))
        CheckManager(*manager);
    TypeTree tree;
    GenerateObjectTypeTree(*manager, tree, 0);
    if (ReadObjectConverting(*manager, tree, bytes))
        CheckManager(*manager);
    for (int version : {1, 3})
    {
        const TypeTree older = OlderTree(*manager, version);
        if (ReadObjectConverting(*manager, older, bytes))
            CheckManager(*manager);
    }
    DestroySingleObject(manager);

    SetConsoleOutputHook(nullptr);
    return 0;
}
