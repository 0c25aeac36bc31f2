#pragma once
// The scale class of a world matrix (the TransformType bits: 0 no scale, 1 uniform scale,
// 2 non-uniform scale, 4 added for an odd number of mirrored axes), for matrices that come
// without a transform, such as those of intermediate renderers.
#include <cstdint>

struct Matrix4x4f;

uint32_t ComputeTransformType(const Matrix4x4f& matrix, float epsilon);
