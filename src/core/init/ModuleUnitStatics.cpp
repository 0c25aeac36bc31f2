/*
 * Keeps the tables and shared objects that several module units rely on. Property names sit in one
 * array per unit with their IDs beside them; a lookup function is installed first, and resolving
 * then writes the IDs in place. The tilemap orientation matrices are expanded from a small axis
 * table. The shared pool is tied to the runtime's start and stop through a pair of callbacks, and
 * static initialisers here ask for their registration.
 */
#include "core/init/ModuleUnitStatics.h"

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"

namespace
{
// "_MainTex" stands at positions 0 and 2, each with its own ID. Dropping the repeat would move
// every later entry for code that indexes the list.
ModuleUnitPropertyID gTerrainDetail[] = {{"_MainTex", -1},        {"_Cutoff", -1},        {"_MainTex", -1},
                                         {"_maxDistanceSqr", -1}, {"_CameraPosition", -1}, {"_WaveAndDistance", -1},
                                         {"_WavingTint", -1},     {"_CameraRight", -1},    {"_CameraUp", -1}};
ModuleUnitPropertyID gTreeWind[] = {
    {"_ST_WindVector", -1},       {"_ST_WindGlobal", -1},           {"_ST_WindBranch", -1},
    {"_ST_WindBranchTwitch", -1}, {"_ST_WindBranchWhip", -1},       {"_ST_WindBranchAnchor", -1},
    {"_ST_WindBranchAdherences", -1}, {"_ST_WindTurbulences", -1}, {"_ST_WindLeaf1Ripple", -1},
    {"_ST_WindLeaf1Tumble", -1},  {"_ST_WindLeaf1Twitch", -1},      {"_ST_WindLeaf2Ripple", -1},
    {"_ST_WindLeaf2Tumble", -1},  {"_ST_WindLeaf2Twitch", -1},      {"_ST_WindFrondRipple", -1},
    {"_ST_WindAnimation", -1},    {"_WindEnabled", -1}};
ModuleUnitPropertyID gTerrainSplat[] = {
    {"_Control", -1},    {"_SpecColor", -1},  {"_Shininess", -1},  {"_SpecularTex", -1}, {"_MetallicTex", -1},
    {"_Splat0", -1},     {"_Splat1", -1},     {"_Splat2", -1},     {"_Splat3", -1},      {"_Normal0", -1},
    {"_Normal1", -1},    {"_Normal2", -1},    {"_Normal3", -1},    {"_Specular0", -1},   {"_Specular1", -1},
    {"_Specular2", -1},  {"_Specular3", -1},  {"_Metallic0", -1},  {"_Metallic1", -1},   {"_Metallic2", -1},
    {"_Metallic3", -1},  {"_Smoothness0", -1}, {"_Smoothness1", -1}, {"_Smoothness2", -1}, {"_Smoothness3", -1},
    {"_MainTex", -1}};
ModuleUnitPropertyID gTerrain[] = {{"_Wind", -1}, {"_WindQuality", -1}, {"_WindEnabled", -1}};
ModuleUnitPropertyID gTreeRendering[] = {{"_WindQuality", -1},
                                         {"_TerrainTreeLightDirections", -1},
                                         {"_TerrainTreeLightColors", -1},
                                         {"_TreeBillboardCameraRight", -1},
                                         {"_TreeBillboardCameraUp", -1},
                                         {"_TreeBillboardCameraFront", -1},
                                         {"_TreeBillboardCameraPos", -1},
                                         {"_TreeBillboardDistances", -1}};
ModuleUnitPropertyID gRendering[] = {{"_MainTex", -1}, {"_MainTex_TexelSize", -1}};

// The table itself is const but points to writable arrays, so IDs can be filled in through it.
struct UnitTable
{
    ModuleUnitPropertyID* entries;
    int32_t count;
};
// Rows must stay in the order of ModuleUnit, because the unit's value is the index. An enumerator
// added without a row would get null entries and a count of 0.
const UnitTable kUnits[kModuleUnitCount] = {
    {gTerrainDetail, int32_t(sizeof(gTerrainDetail) / sizeof(gTerrainDetail[0]))},
    {gTreeWind, int32_t(sizeof(gTreeWind) / sizeof(gTreeWind[0]))},
    {gTerrainSplat, int32_t(sizeof(gTerrainSplat) / sizeof(gTerrainSplat[0]))},
    {gTerrain, int32_t(sizeof(gTerrain) / sizeof(gTerrain[0]))},
    {gTreeRendering, int32_t(sizeof(gTreeRendering) / sizeof(gTreeRendering[0]))},
    {gRendering, int32_t(sizeof(gRendering) / sizeof(gRendering[0]))},
};

FastPropertyNameInitFunction gPropertyInit = nullptr;

// Where each orientation sends the x, y and z axes: axis index (0 x, 1 y, 2 z) and sign.
const int kOrientationAxes[6][3][2] = {
    {{0, 1}, {1, 1}, {2, 1}},  {{0, 1}, {2, 1}, {1, -1}}, {{1, 1}, {0, 1}, {2, -1}},
    {{1, 1}, {2, 1}, {0, 1}},  {{2, 1}, {0, 1}, {1, 1}},  {{2, 1}, {1, 1}, {0, -1}},
};

Matrix4x4f MakeOrientation(int index)
{
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = 0.0f;
    // The first index is the target axis and the second the source axis. For orientation 1, y goes
    // to z, so (2, 1) is 1, and z goes to -y, so (1, 2) is -1.
    for (int axis = 0; axis < 3; ++axis)
        m.Get(kOrientationAxes[index][axis][0], axis) = float(kOrientationAxes[index][axis][1]);
    m.Get(3, 3) = 1.0f;
    return m;
}

const Matrix4x4f kOrientations[6] = {MakeOrientation(0), MakeOrientation(1), MakeOrientation(2),
                                     MakeOrientation(3), MakeOrientation(4), MakeOrientation(5)};

MemoryPool* gSharedPool = nullptr;
// Constant-initialised, so it already holds false when any static initialiser asks for
// registration.
bool gSharedPoolRegistered = false;

void CreateSharedPool(void*)
{
    // A repeated call keeps the existing pool, so pointers to it stay good and it is not listed
    // twice.
    if (gSharedPool != nullptr)
        return;
    gSharedPool = TOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", 64, 32768, 16, kMemPoolAlloc);
    // Listed with the process's other pools so that the pool list sees every live pool.
    RegisterMemoryPool(gSharedPool);
}

void DestroySharedPool(void*)
{
    if (gSharedPool == nullptr)
        return;
    // Off the list before it goes, so the list never holds a dangling pool.
    UnregisterMemoryPool(gSharedPool);
    TOLVA_DELETE(gSharedPool, kMemPoolAlloc);
}

// Two units ask for the shared pool; only the first request registers it.
const bool gPoolRequestA = RegisterSharedMemPoolAllocCallbacks();
// Initialisers within one unit run in order, so this request follows the one above and gets false.
const bool gPoolRequestB = RegisterSharedMemPoolAllocCallbacks();
} // namespace

ModuleUnitPropertyID* GetModuleUnitProperties(ModuleUnit unit, int32_t& outCount)
{
    // The enum has a signed underlying type, so both ends are checked before it is used as an
    // index. kModuleUnitCount itself is refused as well.
    if (unit < 0 || unit >= kModuleUnitCount)
    {
        outCount = 0;
        return nullptr;
    }
    outCount = kUnits[unit].count;
    return kUnits[unit].entries;
}

void SetFastPropertyNameInit(FastPropertyNameInitFunction function) { gPropertyInit = function; }

void ResolveModuleUnitPropertyIDs()
{
    // Resolving before a lookup is installed does nothing and leaves the IDs as they were, so
    // SetFastPropertyNameInit has to come first.
    if (gPropertyInit == nullptr)
        return;
    // Each entry is looked up separately, even where units share a name, such as "_WindEnabled" in
    // the tree wind and terrain lists. The lookup writes straight into the entry's id.
    for (const UnitTable& unit : kUnits)
        for (int32_t i = 0; i < unit.count; ++i)
            gPropertyInit(unit.entries[i].id, unit.entries[i].name);
}

const Matrix4x4f& GetTilemapOrientationMatrix(int index)
{
    // An index outside 0 to 5 falls back to orientation 0, which leaves the axes unchanged, so the
    // returned reference is valid for any input.
    if (index < 0 || index >= 6)
        index = 0;
    return kOrientations[index];
}

MemoryPool* GetSharedMemPoolAlloc() { return gSharedPool; }

bool RegisterSharedMemPoolAllocCallbacks()
{
    if (gSharedPoolRegistered)
        return false;
    gSharedPoolRegistered = true;
    // This just hands over the two callbacks; the pool is made when CreateSharedPool runs.
    RegisterRuntimeInitializeAndCleanup::Register(&CreateSharedPool, &DestroySharedPool, 1, nullptr);
    return true;
}
