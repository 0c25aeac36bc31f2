#pragma once
// The bridge's textures as engine 2D textures made from code (base-object label, awoken as
// made from code) in ARGB32 without mipmaps: the placeholder 76 x 76, an image of its size in
// points with its PNG decoded into it.
#include "shell/gamecenter/GameCenterCalls.h"

GameCenterTextures& GetEngineGameCenterTextures();
