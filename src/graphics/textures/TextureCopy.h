#pragma once
// Texture copies without a draw (the script's Graphics.CopyTexture, command buffers, double
// buffered custom render textures): whole textures, one element (cube face, array slice,
// volume slice) with all its mips, one element and mip, or a region of one. Each shape checks
// its arguments with fixed messages, copies the readable CPU pixels when both textures keep
// them, then asks the device to copy the GPU texture. False after logging one error; a failed
// check copies nothing.
#include <cstdint>

class Texture;

bool CopyTexture(Texture* source, Texture* destination);
bool CopyTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement);
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement,
                 int32_t destinationMip);
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width,
                 int32_t height, Texture* destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                 int32_t destinationY);
