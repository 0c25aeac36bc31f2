#pragma once
// The culling input is plain data the renderer scene also reads; it lives with the scene (see
// graphics/scene/CullingParameters.h).
#include "graphics/scene/CullingParameters.h"
