#pragma once
// The camera's rendering snapshot is plain data the renderer scene also hands around; it
// lives with the scene (see graphics/scene/CameraRenderingParams.h).
#include "graphics/scene/CameraRenderingParams.h"
