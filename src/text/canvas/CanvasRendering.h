#pragma once
// The canvas manager's per-frame hooks and its two drawing paths: overlay canvases drawn
// straight onto a display after its cameras, and camera and world canvases handed to the
// cameras as one-frame batch renderers.
#include <cstdint>
#include <vector>

class Camera;

namespace UI
{
class Canvas;

// The player-loop slots of the root-rectangle step: early in the frame, and again after the
// late updates, so the rectangles are final before the canvases are placed and batched.
inline constexpr int kPlayerLoopSlotCanvasRootRectangles = 24;
inline constexpr int kPlayerLoopSlotCanvasRootRectanglesAfterLateUpdate = 76;

// Player loop steps and sub-steps.
void UpdateCanvasRectTransforms();        // every listed canvas's root rectangle
void PlaceCanvasesAndUpdateBatches();     // camera placement, the will-render notice, batch updates
void SubmitCanvasesToTextureCameras();    // before the cameras that render into textures
void SubmitCanvasesToScreenCameras();     // before the on-screen cameras
void DrawOverlayCanvasesOfCurrentDisplay();

// The hook parts on their own.
void PlaceCanvasesInFrontOfCameras();
void UpdateAllCanvasBatches();
void DrawOverlayCanvases(int32_t display);
// Every camera and world canvas to the active and enabled cameras of the list that show it
// (texture cameras first, then on-screen cameras, each list as the render manager keeps it).
void SubmitCanvasesToCameras(const std::vector<int32_t>& cameraIDs);
// Camera and world canvases of this camera, whether or not it is enabled.
void SubmitCanvasesToCamera(Camera& camera);
// A camera rendered on its own: placement and batches first (unless it is of kind 4).
void RenderCanvasesForStandaloneCamera(Camera& camera);

// Sorting data of a canvas batch renderer: the top 20 bits set, then the sorting layer value
// (top bit flipped) and the sorting order + 32768 in the low 32 bits.
uint64_t ComputeCanvasBatchSortingData(int32_t sortingLayerValue, int32_t sortingOrder);

// The size of a target display: display d's own for 1 <= d < the display count, else the screen's.
void GetCanvasDisplaySize(int32_t display, float& width, float& height);

inline constexpr char kGUIZTestModeName[] = "tolva_GUIZTestMode";

// Class start-up and clean-up: the player loop slots and the standalone-camera callback.
void InstallCanvasHooks();
void RemoveCanvasHooks();
} // namespace UI
