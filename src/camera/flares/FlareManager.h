#pragma once
// Lens flares: textured quads drawn over a camera's image along the line from a bright
// light's screen position through the screen centre. Lights with a flare asset own one entry
// each (slots are reused, never removed); cameras with a FlareLayer keep a brightness per
// slot that fades in while the flare is in view and unoccluded and out (half as fast) when it
// is not. The light registry's lights make the entries; no light or flare asset class is
// registered in this engine, so only lights that code adds have them, and flare assets are
// found through FlareAssetLookup.
// Main thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"

class Camera;
class Texture;
class Transform;

struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f;
    float size = 0.0f;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = false;
};

// A flare asset as the flare pass reads it.
struct FlareAssetData
{
    std::vector<FlareElement> elements;
    Texture* texture = nullptr;
    int32_t textureLayout = 0;
    bool useFog = false;
};

// Finds the flare asset of an instance ID. The Null lookup finds none (no flare class is
// registered); tests install their own.
class FlareAssetLookup
{
public:
    virtual ~FlareAssetLookup() = default;
    virtual const FlareAssetData* FindFlare(int32_t instanceID) = 0;
};
void SetFlareAssetLookup(FlareAssetLookup* lookup);
// The flare asset of the instance ID through the installed lookup; null when none resolves.
const FlareAssetData* FindFlareAsset(int32_t instanceID);

struct FlareEntry
{
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
    // World position, or the forward direction of a directional flare.
    Vector3f position{0.0f, 0.0f, 0.0f};
    int32_t flare = 0;
    Transform* transform = nullptr;
    uint32_t layerMask = 0xFFFFFFFFu;
    // Layers the visibility ray ignores.
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
    // Which hand-out of the slot this is: a holder of the handle from an earlier hand-out (a
    // copy of a light's record, or a light of a manager made again) no longer owns it.
    uint32_t generation = 0;
};

// One quad vertex of a flare element.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24, "a flare vertex is 24 bytes");

class FlareManager
{
public:
    // Made on first use, destroyed at runtime clean-up.
    static FlareManager& Get();

    // The first unused slot (its brightness 0 for every camera), else a new slot; either way
    // with a generation no slot of any manager had before.
    int32_t AddFlare();
    FlareEntry& GetFlare(int32_t handle) { return m_Flares[size_t(handle)]; }
    // The slot while it is in use by the hand-out of that generation; else null.
    FlareEntry* FindFlare(int32_t handle, uint32_t generation);
    size_t GetFlareCount() const { return m_Flares.size(); }

    // The camera's brightness values start again at 0.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    bool HasCamera(const Camera& camera) const { return m_Cameras.count(&camera) != 0; }
    // The camera's brightness of the slot; -1 when the camera is not listed.
    float GetBrightness(const Camera& camera, int32_t handle) const;

    // Refreshes the current camera's brightness values; fadeDelta scales the fade speed (the
    // frame's delta time while the game world runs, else 1).
    void Update(float fadeDelta);
    // Draws the current camera's flares with the view matrix.
    void RenderFlares(const Matrix4x4f& view);

    // Where the flare's visibility ray aims: 0 out of view or occluded, 1 visible.
    float ComputeVisibilityTarget(const Camera& camera, const FlareEntry& flare) const;

private:
    std::map<const Camera*, std::vector<float>> m_Cameras;
    std::vector<FlareEntry> m_Flares;
};

// The four corners of each element's quad, in view space (the flare's point, its screen offset
// from the centre and the elements' placement along it), with their colours and texture
// rectangles. halfTexel insets the rectangles; a directional flare's point lies
// `directionalDepth` ahead (the renderer passes twice the camera's near plane). For a camera
// rendering in stereo each eye keeps its own view matrix, so the quads are taken back to world
// space through `stereoInverseView` (still facing the camera); null builds them in view space.
void BuildFlareGeometry(const FlareEntry& flare, const FlareAssetData& asset, const Matrix4x4f& view, float brightness,
                        float fogDensity, float directionalDepth, const Vector2f& halfTexel, bool linearColorSpace,
                        const Matrix4x4f* stereoInverseView, std::vector<FlareVertex>& out);
// How much of a light the scene's squared-exponential fog hides at a distance:
// 1 - exp(-(density * distance)^2). A fogged flare keeps one minus this of its brightness.
float CalculateExpSquaredFogFactor(float density, float distance);
// The texture rectangle (x, y, width, height in 0..1, v up) of an element's image index.
void GetFlareTextureRect(int32_t layout, int32_t imageIndex, const Vector2f& halfTexel, float rect[4]);
