#pragma once
// Camera settings the script API has no setters for, made on the engine camera behind a
// managed camera. A header of its own, so test files need not include the engine's camera.
#include <cstdint>

#include "cilnat/Ref.h"

namespace TolvaEngine
{
class Camera;
}

namespace EngineTests
{
void SetCameraDepth(cilnat::Ref<TolvaEngine::Camera> camera, float depth);
void SetCameraCullingMask(cilnat::Ref<TolvaEngine::Camera> camera, uint32_t mask);
} // namespace EngineTests
