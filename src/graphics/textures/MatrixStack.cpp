/*
 * Resets matrix stacks to a single identity entry and hands out one shared set, whose stacks are
 * already reset when the first call builds it.
 */
#include "graphics/textures/MatrixStack.h"

void MatrixStack::Reset()
{
    depth = 1;
    slots[0].SetIdentity();
}

namespace
{
TextureMatrixStacks MakeTextureMatrixStacks()
{
    TextureMatrixStacks stacks;
    for (MatrixStack& stack : stacks.single)
        stack.Reset();
    for (MatrixStack& stack : stacks.faces)
        stack.Reset();
    return stacks;
}
} // namespace

TextureMatrixStacks& GetTextureMatrixStacks()
{
    static TextureMatrixStacks stacks = MakeTextureMatrixStacks();
    return stacks;
}
