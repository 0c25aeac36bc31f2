#pragma once
// The graphics library's runtime (initialise, clean up) pairs: the renderer scene with its
// registration tables, the block pool of the canvas batch renderers and the grab passes. The program calls this
// once before RuntimeStaticInitialize.
#include "core/init/RuntimeInitializeAndCleanup.h"

inline constexpr int32_t kRendererSceneOrder = 0;
inline constexpr int32_t kCanvasBatchRendererPoolOrder = -1;
// The renderers-per-game-object table, the renderer update manager and the sorting-group
// registry.
inline constexpr int32_t kRendererRegistrationOrder = 0;
// The grab operations of grab passes, installed into the shader run time.
inline constexpr int32_t kGrabPassOrder = 0;
// The materials' question for the custom render pipeline's default material.
inline constexpr int32_t kPipelineDefaultMaterialOrder = 0;
// The billboard keyword's index.
inline constexpr int32_t kBillboardKeywordOrder = 1;

// Into `registry` (the process registry when null); a second call for the process registry
// does nothing.
void RegisterGraphicsRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
