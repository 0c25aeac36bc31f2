#pragma once
// The Game Center bridge's textures as engine Texture2D objects: photos and achievement
// images arrive as PNG bytes with their size in points and are decoded into a new texture
// of that size; the placeholder is an empty 76 x 76 texture. The result is the texture's
// managed object.
#include "shell/gamecenter/GameCenterCalls.h"

GameCenterTextures& GetEngineGameCenterTextures();
