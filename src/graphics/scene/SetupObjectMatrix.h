#pragma once
// Loads an object's world matrix into the graphics device before it is drawn; the device also
// takes its front face from the odd-negative-scale bit of the transform type.
#include <cstdint>

struct Matrix4x4f;

void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType);
