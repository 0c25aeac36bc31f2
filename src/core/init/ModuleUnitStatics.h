#pragma once
// What the module units prepare at start: shader property IDs of their property names, the
// tilemap orientation matrices and the memory pools they share.
#include <cstdint>

#include "core/math/Matrix4x4f.h"

class MemoryPool;

// One shader property a unit resolves at start; the ID stays -1 ("<noninit>") until the
// shader system's name lookup is installed and the names are resolved.
struct ModuleUnitPropertyID
{
    const char* name;
    int32_t id;
};

enum ModuleUnit : int32_t
{
    kUnitTerrainDetail = 0,
    kUnitTreeWind,
    kUnitTerrainSplat,
    kUnitTerrain,
    kUnitTreeRendering,
    kUnitRendering,
    kModuleUnitCount,
};

// The property list of a unit, in the unit's order; count in `outCount`.
ModuleUnitPropertyID* GetModuleUnitProperties(ModuleUnit unit, int32_t& outCount);

// The shader system's name lookup (FastPropertyName::Init); resolving runs it over every
// unit's names. Without one, the IDs stay -1.
typedef void (*FastPropertyNameInitFunction)(int32_t& outID, const char* name);
void SetFastPropertyNameInit(FastPropertyNameInitFunction function);
void ResolveModuleUnitPropertyIDs();

// The six tilemap orientations (0: x->x, y->y, z->z; 1: x->x, y->z, z->-y; 2: x->y, y->x,
// z->-z; 3: x->y, y->z, z->x; 4: x->z, y->x, z->y; 5: x->z, y->y, z->-x), no translation.
const Matrix4x4f& GetTilemapOrientationMatrix(int index);

// The shared "mempoolalloc" pool (64-byte blocks, 32768-byte bubbles, alignment 16): several
// units ask for its runtime callbacks, which are registered once. Null outside the runtime
// initialisation window.
MemoryPool* GetSharedMemPoolAlloc();
// Registers the pool's create and destroy callbacks at order 1 unless already done; true
// when this call registered them.
bool RegisterSharedMemPoolAllocCallbacks();
