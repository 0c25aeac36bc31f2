#pragma once
// The vertex transform kernels of dynamic batching and sprite drawing: straight-line vector
// loops that transform one stream of vertices by one matrix while copying the rest of each
// vertex. The batching dispatcher picks a table kernel by what a vertex carries (row) and by
// how many 4-byte words follow the transformed channels (column).
#include <cstddef>
#include <cstdint>

struct Matrix4x4f;

// Table kernel: transforms every vertex from source up to sourceEnd (a whole number, at least
// one, of strides later). Every source vertex starts with its position (3 floats); rows 1 and 2
// have the normal right after it. The further bytes and the tangents (row 2) come from their own
// pointers, which advance by the same stride. Destination vertices are packed:
//   row 0: position, further            (12 + 4c bytes)
//   row 1: position, normal, further    (24 + 4c bytes)
//   row 2: position, normal, further, tangent (40 + 4c bytes; the tangent keeps its w)
using TransformVertexKernel = void (*)(const uint8_t* source, const uint8_t* sourceEnd, const uint8_t* furtherSource,
                                       const Matrix4x4f& matrix, uint8_t* destination, size_t stride,
                                       const uint8_t* tangentSource);

inline constexpr int kTransformKernelRows = 3;
inline constexpr int kTransformKernelColumns = 6;
// [row][c]: c words of further data are copied.
extern const TransformVertexKernel TransformVertexKernels[kTransformKernelRows][kTransformKernelColumns];

// Sprite kernels: 20-byte source vertices (position, UV) from source up to sourceEnd (the
// first vertex always); colour is one 32-bit value for every vertex.
//   TransformSpriteVertices:                  position, colour, UV (24 bytes)
//   TransformSpriteVerticesWithNormal:        position, normal, colour, UV (36 bytes)
//   TransformSpriteVerticesWithNormalTangent: position, normal, colour, UV, tangent (52 bytes)
// The normal is the transformed (0, 0, -1); the tangent is the matrix's x axis with w = -1.
void TransformSpriteVertices(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix, uint8_t* destination,
                             uint32_t color);
void TransformSpriteVerticesWithNormal(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix,
                                       uint8_t* destination, uint32_t color);
void TransformSpriteVerticesWithNormalTangent(const uint8_t* source, const uint8_t* sourceEnd, const Matrix4x4f& matrix,
                                              uint8_t* destination, uint32_t color);
