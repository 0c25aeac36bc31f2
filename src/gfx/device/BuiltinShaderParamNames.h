#pragma once
// The names shaders use for the values the engine computes itself. Each table's order is the
// index into the device's built-in value block (BuiltinShaderValues.h); for lookup every
// table also keeps its names with legacy aliases and array names, sorted byte-wise, each
// entry carrying the index it stands for. The vector and matrix tables keep an element count
// per index: 1, or the size of the array that starts there.
//
// The tables are built once on first use and are read-only afterwards, so lookups take no
// lock; CleanupBuiltinShaderParamNames must not race with them.
#include <cstdint>

#include "core/containers/dynamic_array.h"

// The per-draw matrices, in the order of the GPU programs' built-in matrix slots.
enum BuiltinPerDrawMatrixParam : int
{
    kShaderMatObjectToWorld = 0,
    kShaderMatWorldToObject = 1,
    kShaderMatPerDrawView = 2,
    kShaderMatPerDrawInvView = 3,
    kShaderMatPerDrawProj = 4,
    kShaderMatPerDrawViewProj = 5,
    kBuiltinPerDrawMatrixParamCount = 6,
};

struct BuiltinParamNameEntry
{
    const char* name;
    int32_t index;
};

struct BuiltinParamNameList
{
    dynamic_array<BuiltinParamNameEntry> entries;
    // Per index; empty for the per-draw and texture tables.
    dynamic_array<uint16_t> arraySizes;
};

void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// The sorted lookup lists (built on demand).
const BuiltinParamNameList& GetBuiltinPerDrawMatrixParamNames();
const BuiltinParamNameList& GetBuiltinVectorParamNames();
const BuiltinParamNameList& GetBuiltinMatrixParamNames();
const BuiltinParamNameList& GetBuiltinTexEnvParamNames();

// The table's own name at an index, "<noninit>" outside the table.
const char* GetBuiltinVectorParamName(int32_t index);
const char* GetBuiltinMatrixParamName(int32_t index);
const char* GetBuiltinTexEnvParamName(int32_t index);

// Exact, case-sensitive match in a sorted list: writes the index (when outIndex is not null)
// and returns true; otherwise leaves outIndex alone and returns false.
bool FindBuiltinParamIndex(const BuiltinParamNameList& list, const char* name, int32_t* outIndex);
bool FindBuiltinPerDrawMatrixParam(const char* name, int32_t* outIndex);
bool FindBuiltinVectorParam(const char* name, int32_t* outIndex);
bool FindBuiltinMatrixParam(const char* name, int32_t* outIndex);
bool FindBuiltinTexEnvParam(const char* name, int32_t* outIndex);

// 1 unless the index starts one of the arrays; 1 outside the table as well.
int32_t GetBuiltinVectorParamArraySize(int32_t index);
int32_t GetBuiltinMatrixParamArraySize(int32_t index);
