#pragma once
// A fixed stack of 4 x 4 matrices, and the texture code's stacks, put into their start
// state once at start-up.
#include <cstdint>

#include "core/math/Matrix4x4f.h"

struct MatrixStack
{
    static constexpr int32_t kCapacity = 16;

    // Depth 1 with the identity in slot 0; the other slots keep what they hold.
    void Reset();

    Matrix4x4f slots[kCapacity];
    int32_t depth = 0;
};

// The texture code's nine stacks: three single ones and one per cube face.
struct TextureMatrixStacks
{
    MatrixStack single[3];
    MatrixStack faces[6];
};
TextureMatrixStacks& GetTextureMatrixStacks();
