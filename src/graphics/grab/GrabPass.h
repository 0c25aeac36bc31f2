#pragma once
// Grab passes: a pass that copies what has been rendered so far into a temporary render
// texture ("GrabPass Temp") and exposes it to the following passes as a texture property,
// "_GrabTexture" or a name the pass declares. A default grab happens at every application; a
// named grab once per camera render, so every object using the name sees the same picture.
// Outside a prepared render loop the pass grabs when applied; the forward loop prepares one
// texture per name for the whole camera. Main thread only.
#include <cstdint>
#include <map>

#include "core/memory/MemLabel.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

class RenderTexture;
class ShaderPass;
struct RenderSurfaceBase;
struct ShaderPassContext;

// What a grab needs of the camera being rendered.
struct GrabCameraState
{
    // The pixel viewport measured on the unscaled size of its target, rounded to whole pixels.
    RectInt pixelRect;
    // The pixel viewport measured on the dynamically scaled size of its target, rounded.
    RectInt renderRect;
    // The camera's default colour format for its HDR setting.
    int32_t defaultColorFormat = 0;
    bool dynamicResolution = false;
    // The camera's current target texture when its stereo target check holds; else null.
    RenderTexture* stereoTargetTexture = nullptr;
};

// The camera library installs the camera being rendered; until then there is none and grab
// passes do nothing.
class GrabPassCamera
{
public:
    virtual ~GrabPassCamera() = default;
    virtual bool GetCurrentCamera(GrabCameraState&) { return false; }
};
GrabPassCamera& GetGrabPassCamera();
// Null restores the camera-less default.
void SetGrabPassCamera(GrabPassCamera* camera);

// The grab textures a forward render loop prepared for one camera, by name ID.
struct PreparedGrabTable
{
    struct Record
    {
        // Holds the texture under the grab name (reference count 1).
        ShaderPropertySheet* sheet = nullptr;
        ShaderTexturePropertyName name;
        RenderSurfaceBase* colorSurface = nullptr;
        int32_t textureWidth = 0;
        int32_t textureHeight = 0;
        float texelSizeX = 1.0f;
        float texelSizeY = 1.0f;
        RectInt rect;
        // Bit 0: the default name; bit 1: grabbed already.
        uint32_t state = 0;
    };

    explicit PreparedGrabTable(MemLabelId label) : m_Label(label) {}
    ~PreparedGrabTable();
    PreparedGrabTable(const PreparedGrabTable&) = delete;
    PreparedGrabTable& operator=(const PreparedGrabTable&) = delete;

    const Record* Find(int32_t name) const;

    MemLabelId m_Label;
    std::map<int32_t, Record*> m_Records;
};

namespace GrabPass
{
inline constexpr const char* kDefaultGrabTextureName = "_GrabTexture";
inline constexpr const char* kGrabTextureObjectName = "GrabPass Temp";

// The grab texture for the name (-1 or isDefault: the default name); grabNow copies the
// current target into a new texture. alreadyGrabbed is set when a named texture of this
// camera render is reused. Null when the pool gives none.
RenderTexture* GetTexture(const GrabCameraState& camera, int32_t name, bool isDefault, bool grabNow,
                          bool& alreadyGrabbed);
// Applied without a prepared table: grab the current camera's target and bind it.
void GrabNow(int32_t name, ShaderPassContext& context);
// Called by the forward render loop for each grab pass it will draw; false when no texture
// (or no colour surface) could be had.
bool Prepare(PreparedGrabTable& table, const ShaderPass& pass, const GrabCameraState& camera, ShaderPassContext& context);
// Applied with a prepared table: grab into the prepared texture (a named one once) and bind it.
void BindPrepared(int32_t name, ShaderPassContext& context, const PreparedGrabTable& table);
// The end of a camera's rendering: every grab texture goes back to the pool.
void ReleaseTextures();
// The pool was destroyed with its textures: the grab state is dropped without releasing.
void ForgetTextures();

// The grab operations of pass application; installed with the graphics library.
void InstallGrabOperations();
void RemoveGrabOperations();
} // namespace GrabPass
