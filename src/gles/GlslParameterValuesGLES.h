#pragma once
// How the prepared values of a GLSL program reach GL. Each entry of a parameter value stream
// goes either to the program's plain-uniform cache (compared, then copied and stamped, so a
// draw sends only what changed) or, for a parameter inside a constant buffer, into the
// device's copy of that buffer, which keeps its own change check.
//
// Integer parameters (int, bool, unsigned) receive each float truncated toward zero.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/programs/GpuProgramParamSet.h"

class ConstantBufferListGLES;
class UniformValueCacheGLES;

struct GlslValueWriterGLES
{
    UniformValueCacheGLES* cache = nullptr;
    ConstantBufferListGLES* constantBuffers = nullptr;
    // The entry of constantBuffers written to; -1 writes the plain uniforms of the cache.
    int32_t constantBuffer = -1;
    uint32_t stamp = 0;
};

// One value block of the stream at position (entries for the parameters of list up to the end
// mark); answers the position after the mark. Entries naming no parameter of the list end the
// block there: the rest of such a stream cannot be trusted.
const uint8_t* ApplyValueRecords(const GlslValueWriterGLES& writer, const dynamic_array<ValueParam>& list, const uint8_t* position,
                                 bool* outMalformed = nullptr);

// The writers of the three element kinds; paramIndex is the parameter's position in its list
// (the cache entry of a plain write). Scalars read one float per element, vectors four, matrices
// sixteen.
void WriteScalarValues(const GlslValueWriterGLES& writer, int32_t paramIndex, const ValueParam& param, const float* values, int32_t count);
void WriteVectorValues(const GlslValueWriterGLES& writer, int32_t paramIndex, const ValueParam& param, const float* values, int32_t count);
void WriteMatrixValues(const GlslValueWriterGLES& writer, int32_t paramIndex, const ValueParam& param, const float* values, int32_t count);

// A float as a 32-bit integer, truncated toward zero; NaN gives 0 and values outside the range
// the nearest end.
int32_t TruncateToInt32(float value);
