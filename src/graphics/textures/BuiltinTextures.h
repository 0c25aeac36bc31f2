#pragma once
// Small textures the engine makes for itself from code (the GUI's clip texture, ...): an
// uncompressed one-level 2D texture whose pixel bytes a callback fills, uploaded at once.
// Not saved, hidden from scenes; the caller owns it and destroys it when it forgets it.
#include <cstdint>

class Texture2D;

// Returns the bytes of pixel (x, y) of a width x height texture of the format (one byte per
// pixel for Alpha8) into `out`.
typedef void (*BuiltinTexturePixelFill)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out);

// Null (with the texture's own error) when the size or format is refused.
Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, int32_t format, BuiltinTexturePixelFill fill);
