/*
 * Keeps a static table of names and byte sizes for constant buffers and answers size queries by
 * name ID. Runtime initialisation fills the table and clean-up resets it, while a query that finds
 * it unfilled fills it first. Nothing here takes a lock, so the first fill must not overlap
 * another caller.
 */
#include "gfx/caps/BuiltinConstantBuffers.h"

#include "core/init/RuntimeInitializeAndCleanup.h"

namespace
{
struct NameAndSize
{
    const char* name;
    int32_t size;
};
// The order matters: entry i here becomes entry i of gTable, which callers receive as a bare
// array.
const NameAndSize kBuiltinConstantBuffers[kBuiltinConstantBufferCount] = {
    {"TolvaStereoGlobals", 1088},   {"TolvaStereoGlobals_LeftRight", 1088}, {"TolvaStereoEyeIndex", 16},
    {"TolvaEyeIndex_Left", 16},     {"TolvaEyeIndex_Right", 16},            {"TolvaStereoEyeIndices", 32},
    {"TolvaStereoEyeIndices_LeftRight", 32}, {"TolvaDrawCallInfo", 16},
};

BuiltinConstantBuffer gTable[kBuiltinConstantBufferCount];
bool gInitialized = false;

void InitializeTable(void*)
{
    InitializeBuiltinConstantBuffers();
}
void CleanupTable(void*)
{
    CleanupBuiltinConstantBuffers();
}
RegisterRuntimeInitializeAndCleanup gRegistration(&InitializeTable, &CleanupTable, 1);
} // namespace

void InitializeBuiltinConstantBuffers()
{
    // The table is static storage: a name asked for before the registry exists gets its ID
    // when the registry starts.
    for (int i = 0; i < kBuiltinConstantBufferCount; ++i)
    {
        gTable[i].name.Init(kBuiltinConstantBuffers[i].name);
        gTable[i].size = kBuiltinConstantBuffers[i].size;
    }
    gInitialized = true;
}

void CleanupBuiltinConstantBuffers()
{
    for (BuiltinConstantBuffer& entry : gTable)
        entry = BuiltinConstantBuffer();
    gInitialized = false;
}

const BuiltinConstantBuffer* GetBuiltinConstantBuffers()
{
    if (!gInitialized)
        InitializeBuiltinConstantBuffers();
    return gTable;
}

int32_t GetBuiltinConstantBufferSize(int32_t nameID)
{
    // -1 is turned away before the table is touched, so such a query never triggers the fill.
    if (nameID == -1)
        return -1;
    const BuiltinConstantBuffer* table = GetBuiltinConstantBuffers();
    for (int i = 0; i < kBuiltinConstantBufferCount; ++i)
    {
        if (table[i].name.index == nameID)
            return table[i].size;
    }
    return -1;
}
