#pragma once
// The device-wide map from texture ID to the back end's native texture, read lock-free from
// any thread (a double cache keyed by 32-bit texture ID with 64-bit values). Device creation
// makes it before the device and destroys it after.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

void CreateTextureIdMap();
void DestroyTextureIdMap();
bool IsTextureIdMapCreated();

// 0 when the texture has no native texture (or there is no map).
intptr_t TextureIdMapGet(TextureID texture);
// Keeps an existing entry; returns the native texture the map now holds for the ID.
intptr_t TextureIdMapSet(TextureID texture, intptr_t nativeTexture);
bool TextureIdMapRemove(TextureID texture);
