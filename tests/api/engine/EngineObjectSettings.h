#pragma once
// Settings of engine cameras and canvases that the script API has no setters for, made on
// the engine object behind a managed one. A header of its own, so test files need not include
// the engine's camera and canvas headers (whose global names would meet their using-directives
// in a jumbo batch).
#include <cstdint>

#include "cilnat/Ref.h"

namespace TolvaEngine
{
class Camera;
class Canvas;
class CanvasGroup;
} // namespace TolvaEngine

namespace EngineTests
{
void SetCameraDepth(cilnat::Ref<TolvaEngine::Camera> camera, float depth);
void SetCameraCullingMask(cilnat::Ref<TolvaEngine::Camera> camera, uint32_t mask);
// 0 overlay, 1 camera, 2 world.
void SetCanvasRenderMode(cilnat::Ref<TolvaEngine::Canvas> canvas, int32_t mode);
void SetCanvasTargetDisplay(cilnat::Ref<TolvaEngine::Canvas> canvas, int32_t display);
// A screen-space camera canvas drawn by the camera at that distance in front of it.
void SetCanvasWorldCamera(cilnat::Ref<TolvaEngine::Canvas> canvas, cilnat::Ref<TolvaEngine::Camera> camera, float planeDistance);
void SetCanvasGroupIgnoreParents(cilnat::Ref<TolvaEngine::CanvasGroup> group, bool ignore);
} // namespace EngineTests
