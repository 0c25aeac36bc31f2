#pragma once
// The sprites' run-time identifiers: "Sprite" / "SpriteIDGenerator".
#include "core/handles/StaticIDGenerator.h"

StaticIDGenerator& GetSpriteIDGenerator();
