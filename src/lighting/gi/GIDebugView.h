#pragma once
// A diagnostic overlay: one GI system texture of one lightmapped renderer in the corner of the
// screen, the renderer's real-time lightmap UV layout drawn over it and a wire box around the
// renderer in the scene. The camera's post-render step draws it while the settings object
// exists. It starts switched off and has no control of its own: a renderer is selected (or
// cycling switched on) by setting its fields.
#include <cstdint>

#include "core/hash/Hash128.h"
#include "core/math/Vector4f.h"
#include "gfx/device/GfxDeviceTypes.h"

struct AABB;
class Camera;
class EnlightenRuntimeManager;
class Material;
class Renderer;
class Texture2D;

class GIDebugView
{
public:
    // The one settings object, made at runtime initialisation for the runtime and destroyed
    // at cleanup (with the texture shown and the overlay materials); while it exists every
    // camera draws the overlay after rendering.
    static void Create(EnlightenRuntimeManager* runtime);
    static void Destroy();
    static bool Exists();
    static GIDebugView* Get();

    // Draws the overlay for the current camera.
    static void Draw(GIDebugView& settings);
    // Moves the selection by `step` renderers of the scene mapping, wrapping round.
    static void Step(GIDebugView& settings, int32_t step);

    int32_t selectedRenderer = 0; // instance ID; 0 none
    int32_t textureKind = 3;      // a GI texture kind; irradiance
    Hash128 selectedSystem;
    uint64_t fingerprint[2] = {0, 0};
    int32_t texture = 0; // instance ID of the texture shown, owned
    int32_t filterMode = 0; // point
    uint8_t cycling[2] = {0, 0}; // cycling runs when the first is set and the second is not
    int32_t position = 0;
    float interval = 2.0f; // seconds
    double nextStepTime = 0.0;
    EnlightenRuntimeManager* runtime = nullptr;
};

// Where the overlay goes on a screen: the texture fitted, keeping its aspect, into
// (screen − 10) × scale at (5, 5), and its frame one pixel larger on every side.
struct GIOverlayRects
{
    RectInt texture;
    RectInt frame;
};
GIOverlayRects ComputeGIOverlayRects(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight,
                                     float scale);

enum GIOverlayMaterial : int32_t
{
    kGIOverlayTextureUV = 0,  // "Hidden/GIDebug/TextureUV"
    kGIOverlayColor = 1,      // "Unlit/Color"
    kGIOverlayUVLayout = 2,   // "Hidden/GIDebug/UV1sAsPositions"
};
// The overlay's material, made on first use from its shader (found by name) and kept while
// the view exists; null while the shader is missing.
Material* GetGIOverlayMaterial(int32_t which);

// The scale and offset the overlay draws a renderer's lightmap layout with: for the real-time
// layout (kind 1) its record's place in its system from the scene mapping (its own real-time
// one when it is not mapped), for the baked one its baked scale and offset.
Vector4f GetGIDebugLayoutScaleOffset(const Renderer& renderer, int32_t layoutKind);

// Layout kind 1 draws the renderer's real-time lightmap layout, 0 its baked one.
void DrawGITextureOverlay(Texture2D* texture, int32_t layoutKind, Renderer* renderer, int32_t textureKind, float scale);
void DrawGIWireBox(const AABB& bounds);
