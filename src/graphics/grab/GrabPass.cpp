/*
 * Takes temporary textures from the pool, copies the current render target into them and binds
 * them as shader texture properties. There are two paths: GrabNow takes, copies and binds in one
 * go, while Prepare takes and binds one texture per name up front and BindPrepared copies the
 * pixels when the pass is applied. Both get their texture from GetTexture, which keeps the default
 * and the named textures in file-level state that outlives a single table. ReleaseTextures must
 * end each camera's rendering, otherwise the next camera would be given the old named textures
 * again.
 */
#include "graphics/grab/GrabPass.h"

#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
GrabPassCamera gNoCamera;
// Not owned. While null, GetGrabPassCamera answers gNoCamera, whose GetCurrentCamera is false.
GrabPassCamera* gCamera = nullptr;

// An entry stays in the list with a null texture when the pool gave none, so a later request fills
// it instead of adding a second entry.
struct NamedGrab
{
    int32_t name;
    RenderTexture* texture;
};

// Main-thread state of the camera being rendered.
RenderTexture* gDefaultTexture = nullptr;
std::vector<NamedGrab> gNamedTextures;

int32_t DefaultGrabName()
{
    // Asked again until the property-name registry exists.
    static int32_t id = -1;
    if (id == -1)
        id = GetPropertyID(GrabPass::kDefaultGrabTextureName);
    return id;
}

// Passes use -1 for the default name, but the shader property and the record key need the real ID.
int32_t ResolveName(int32_t name) { return name == -1 ? DefaultGrabName() : name; }

// The description of a grab texture for the current target, and the source rectangle.
RenderTextureDesc DescribeGrabTexture(const GrabCameraState& camera, RectInt& source)
{
    RenderTextureDesc desc;
    RenderTexture* active = RenderTexture::GetActive();
    bool scalable = camera.dynamicResolution;
    if (active != nullptr)
    {
        const RenderTextureDesc& target = active->GetDesc();
        desc.width = target.width;
        desc.height = target.height;
        desc.volumeDepth = target.volumeDepth;
        desc.colorFormat = target.colorFormat;
        desc.dimension = target.dimension;
        // The target's own flag replaces the camera's setting, so a camera with dynamic resolution
        // that draws into a fixed-size texture gets a fixed-size grab.
        scalable = (target.flags & kRTCreateDynamicallyScalable) != 0;
        source = RectInt(0, 0, target.width, target.height);
    }
    else
    {
        desc.width = camera.pixelRect.width;
        desc.height = camera.pixelRect.height;
        desc.volumeDepth = 1;
        desc.colorFormat = camera.defaultColorFormat;
        desc.dimension = 2;
        // Without an active texture only the camera's viewport is copied: a viewport 960 wide on a
        // target 1920 wide gives a texture 960 wide.
        source = camera.pixelRect;
    }
    desc.antiAliasing = 1;
    desc.bindMS = 0;
    desc.depthFormat = 0;
    desc.shadowSamplingMode = 2;
    desc.memorylessMode = 0;
    desc.flags = kRTCreateAutoGenerateMips | kRTCreateSRGB | kRTCreateAllowVerticalFlip;
    if (scalable && GetGraphicsCaps().hasDynamicResolution)
        desc.flags |= kRTCreateDynamicallyScalable;
    return desc;
}

RenderTexture* TakeGrabTexture(const RenderTextureDesc& desc)
{
    RenderTexture* texture = GetTemporaryRenderTexturePool().GetTempBuffer(desc);
    if (texture != nullptr)
        texture->SetName(GrabPass::kGrabTextureObjectName);
    return texture;
}

void BindTexture(RenderTexture* texture, int32_t name, ShaderPropertySheet& sheet)
{
    ShaderTexturePropertyName property(name);
    SetRenderTextureProperty(texture, property, sheet);
}

class GrabOperations : public ShaderGrabOperations
{
public:
    void BindPreparedGrab(ShaderPass& pass, ShaderPassContext& context, const PreparedGrabTable& table) override
    {
        GrabPass::BindPrepared(pass.GetGrabTextureName(), context, table);
    }
    void GrabNow(ShaderPass& pass, ShaderPassContext& context) override { GrabPass::GrabNow(pass.GetGrabTextureName(), context); }
};
GrabOperations gOperations;
bool gInstalled = false;
} // namespace

GrabPassCamera& GetGrabPassCamera() { return gCamera != nullptr ? *gCamera : gNoCamera; }
void SetGrabPassCamera(GrabPassCamera* camera) { gCamera = camera; }

PreparedGrabTable::~PreparedGrabTable()
{
    for (auto& [name, record] : m_Records)
    {
        // The sheet's reference is given up before the record that holds its pointer goes. The
        // grab textures are not released here; they belong to the file-level state and go back in
        // ReleaseTextures.
        if (record->sheet != nullptr)
            record->sheet->Release();
        TOLVA_DELETE(record, m_Label);
    }
    m_Records.clear();
}

const PreparedGrabTable::Record* PreparedGrabTable::Find(int32_t name) const
{
    // Records are keyed by resolved ID, so -1 and the real ID of the default name find the same
    // record.
    const auto it = m_Records.find(ResolveName(name));
    return it != m_Records.end() ? it->second : nullptr;
}

RenderTexture* GrabPass::GetTexture(const GrabCameraState& camera, int32_t name, bool isDefault, bool grabNow,
                                    bool& alreadyGrabbed)
{
    RectInt source;
    const RenderTextureDesc desc = DescribeGrabTexture(camera, source);
    alreadyGrabbed = false;
    RenderTexture* texture = nullptr;
    if (isDefault || name == -1)
    {
        // The previous default texture goes back before the next is taken.
        if (gDefaultTexture != nullptr)
            GetTemporaryRenderTexturePool().ReleaseTempBuffer(gDefaultTexture);
        gDefaultTexture = texture = TakeGrabTexture(desc);
    }
    else
    {
        NamedGrab* entry = nullptr;
        for (NamedGrab& named : gNamedTextures)
            if (named.name == name)
            {
                entry = &named;
                break;
            }
        if (entry != nullptr && entry->texture != nullptr)
        {
            // The first texture of a name stays until ReleaseTextures: neither a changed target
            // size nor grabNow leads to a new copy.
            alreadyGrabbed = true;
            return entry->texture;
        }
        // A name whose earlier request got no texture asks the pool again.
        texture = TakeGrabTexture(desc);
        if (entry != nullptr)
            entry->texture = texture;
        else
            gNamedTextures.push_back(NamedGrab{name, texture});
    }
    // Without a texture nothing is created or grabbed.
    if (texture == nullptr)
        return nullptr;
    texture->Create();
    RenderTexture::CorrectVerticalTexelSize(texture, false);
    // Prepare passes false and leaves the copying to BindPrepared.
    if (grabNow)
        RenderTexture::GrabPixels(texture, source.x, source.y, source.width, source.height);
    texture->SetFilterMode(1);
    return texture;
}

void GrabPass::GrabNow(int32_t name, ShaderPassContext& context)
{
    GrabCameraState camera;
    if (!GetGrabPassCamera().GetCurrentCamera(camera))
        return;
    // The answer is not used here, because a reused named texture is bound just like a fresh one.
    bool alreadyGrabbed = false;
    RenderTexture* texture = GetTexture(camera, name, name == -1, true, alreadyGrabbed);
    if (texture == nullptr)
        return;
    BindTexture(texture, ResolveName(name), context.properties);
}

bool GrabPass::Prepare(PreparedGrabTable& table, const ShaderPass& pass, const GrabCameraState& camera, ShaderPassContext& context)
{
    const int32_t rawName = pass.GetGrabTextureName();
    const int32_t name = ResolveName(rawName);
    // There is one record per resolved name; later passes with the same name share it.
    if (table.m_Records.count(name) != 0)
        return true;
    const bool isDefault = rawName == -1;
    bool alreadyGrabbed = false;
    RenderTexture* texture = GetTexture(camera, rawName, isDefault, false, alreadyGrabbed);
    if (texture == nullptr)
        return false;
    // A multisampled texture is grabbed into its resolved surface if it has one, otherwise into
    // its colour surface.
    RenderSurfaceBase* color = texture->GetAntiAliasing() > 1 && texture->GetResolvedColorSurface() != nullptr
                                   ? texture->GetResolvedColorSurface()
                                   : texture->GetColorSurface();
    if (color == nullptr)
        return false;
    // The record is allocated after the last failing exit, so an answer of false leaves the table
    // unchanged.
    PreparedGrabTable::Record* record = TOLVA_NEW(PreparedGrabTable::Record, table.m_Label)();
    record->colorSurface = color;
    if (camera.stereoTargetTexture != nullptr)
        record->rect = RectInt(0, 0, camera.stereoTargetTexture->GetWidth(), camera.stereoTargetTexture->GetHeight());
    else
        record->rect = camera.renderRect;
    ClampGrabRect(texture, record->rect.x, record->rect.y, record->rect.width, record->rect.height);
    record->sheet = ShaderPropertySheet::Create(table.m_Label);
    record->name = ShaderTexturePropertyName(name);
    SetRenderTextureProperty(texture, record->name, *record->sheet);
    // A fresh default starts at 1, a fresh name at 0 and a reused name at 2, which keeps
    // BindPrepared from copying over the picture already taken.
    record->state = (isDefault ? 1u : 0u) | (alreadyGrabbed ? 2u : 0u);
    record->textureWidth = texture->GetWidth();
    record->textureHeight = texture->GetHeight();
    texture->GetTexelSize(record->texelSizeX, record->texelSizeY);
    table.m_Records[name] = record;
    // The property is bound here before any pixels are copied; BindPrepared binds it again after
    // its grab.
    context.properties.CopyTextureProperty(record->name, *record->sheet);
    return true;
}

void GrabPass::BindPrepared(int32_t name, ShaderPassContext& context, const PreparedGrabTable& table)
{
    const PreparedGrabTable::Record* found = table.Find(name);
    if (found == nullptr)
        return;
    // The records are the table's own; binding marks them grabbed.
    PreparedGrabTable::Record* record = const_cast<PreparedGrabTable::Record*>(found);
    // Only the exact value 2 skips the copy. A named record goes from 0 to 2 and is copied once; a
    // default record goes from 1 to 3, which still differs from 2, so it is copied at every
    // application.
    if (record->state != 2u)
    {
        GrabIntoRenderTexture(record->colorSurface, nullptr, record->rect.x, record->rect.y, record->rect.width,
                              record->rect.height);
        record->state |= 2u;
    }
    context.properties.CopyTextureProperty(record->name, *record->sheet);
}

void GrabPass::ReleaseTextures()
{
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    if (gDefaultTexture != nullptr)
        pool.ReleaseTempBuffer(gDefaultTexture);
    gDefaultTexture = nullptr;
    for (const NamedGrab& named : gNamedTextures)
        if (named.texture != nullptr)
            pool.ReleaseTempBuffer(named.texture);
    // With the list empty, the next camera's first request for a name takes a new texture.
    gNamedTextures.clear();
}

void GrabPass::ForgetTextures()
{
    gDefaultTexture = nullptr;
    gNamedTextures.clear();
}

void GrabPass::InstallGrabOperations()
{
    if (gInstalled)
        return;
    gInstalled = true;
    SetShaderGrabOperations(&gOperations);
}

void GrabPass::RemoveGrabOperations()
{
    if (!gInstalled)
        return;
    gInstalled = false;
    // Operations that someone else has installed since then stay in place.
    if (&GetShaderGrabOperations() == &gOperations)
        SetShaderGrabOperations(nullptr);
}
