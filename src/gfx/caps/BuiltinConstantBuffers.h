#pragma once
// The constant buffers the engine fills itself (stereo eye data and per-draw information),
// with the byte size each must have. The GPU program loader compares every such buffer a
// program declares with its expected size; the stereo code reads the name IDs.
#include <cstdint>

#include "gfx/shaderprops/FastPropertyName.h"

struct BuiltinConstantBuffer
{
    FastPropertyName name;
    int32_t size = 0;
};

inline constexpr int kBuiltinConstantBufferCount = 8;

// Fills the table's name IDs (runtime initialisation order 1, after the property names).
void InitializeBuiltinConstantBuffers();
void CleanupBuiltinConstantBuffers();
// The eight entries, "TolvaStereoGlobals" first.
const BuiltinConstantBuffer* GetBuiltinConstantBuffers();
// The expected size of a built-in constant buffer by name ID; -1 for any other name.
int32_t GetBuiltinConstantBufferSize(int32_t nameID);
