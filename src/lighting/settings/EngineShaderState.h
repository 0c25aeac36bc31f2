#pragma once
// The engine-wide shader state the lighting managers write: the device's built-in vectors
// and texture slots (each write marks the built-in state dirty) and keywords of a pass context.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"
#include "gfx/shaderprops/ShaderPassContext.h"

// Index of a built-in vector or texture slot by its shader name; -1 when there is none.
int32_t FindBuiltinVectorIndex(const char* name);
int32_t FindBuiltinTexEnvIndex(const char* name);

void SetBuiltinVector(int32_t index, const Vector4f& value);
Vector4f GetBuiltinVector(int32_t index);

// The same for the built-in matrices.
int32_t FindBuiltinMatrixIndex(const char* name);
void SetBuiltinMatrix(int32_t index, const Matrix4x4f& value);
Matrix4x4f GetBuiltinMatrix(int32_t index);

// Keyword index by name (registered on first use).
int32_t GetKeywordIndex(const char* name);
inline void SetKeyword(ShaderPassContext& context, int32_t keyword, bool on)
{
    if (on)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}
