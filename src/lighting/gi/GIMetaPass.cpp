/*
 * Renders the albedo or emission of a list of mesh renderers into lightmap space and hands the
 * texels back in CPU memory. RenderAlbedo and RenderEmission share one path: RenderMetaPass draws
 * into a temporary render texture and reads it back, then optional post-processing dilates the
 * covered texels into their surroundings and halves the image. Texels have four channels, either
 * bytes or half floats, and alpha serves as the coverage that dilation relies on. The drawing
 * works through the default pass context and the device's state, most of which RenderMetaPass
 * saves and puts back.
 */
#include "lighting/gi/GIMetaPass.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/renderloops/PerObjectCaches.h"
#include "core/logging/Log.h"
#include "core/math/FloatToHalf.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/gi/GISettings.h"
#include "graphics/image/ImageReference.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RenderPipelineMaterials.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/textures/ImmediateDraws.h"
#include "lighting/gi/GIDataFiles.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/gameobject/GameObject.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Looked up per set-up: the name registry may be made after the first render.
struct MetaPassProperties
{
    int32_t vertexControl = GetPropertyID("tolva_MetaVertexControl");
    int32_t fragmentControl = GetPropertyID("tolva_MetaFragmentControl");
    int32_t oneOverOutputBoost = GetPropertyID("tolva_OneOverOutputBoost");
    int32_t maxOutputValue = GetPropertyID("tolva_MaxOutputValue");
    int32_t useLinearSpace = GetPropertyID("tolva_UseLinearSpace");
};


// The material a renderer's material without a meta pass draws with, and its pass.
struct DefaultMeta
{
    Material* material = nullptr;
    int32_t pass = -1;
    int32_t subShader = -1;
};

// The index is recorded next to the pass index because a pass number has meaning only within its
// sub-shader; SetPass later receives both.
int32_t ActiveSubShaderIndex(const Material& material)
{
    const Shader* shader = material.GetShader();
    const RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    return runtime ? runtime->GetActiveSubShaderIndex() : -1;
}

// Tries the render pipeline's default material first and falls back to the built-in standard one
// when that is absent or has no meta pass. If both fail, pass stays -1, which is what callers must
// test, since material may still be set.
DefaultMeta FindDefaultMeta()
{
    DefaultMeta meta;
    meta.material = GetDefaultMaterialFromRenderPipeline(kDefaultMaterial);
    meta.pass = meta.material ? GetMetaPassIndex(*meta.material) : -1;
    if (meta.pass < 0)
    {
        meta.material = Material::GetDefaultStandardMaterial();
        meta.pass = meta.material ? GetMetaPassIndex(*meta.material) : -1;
    }
    meta.subShader = meta.material ? ActiveSubShaderIndex(*meta.material) : -1;
    return meta;
}

bool TakesPartInEmission(uint32_t flags, uint32_t lightmapFlags)
{
    // Bit 4 overrules the other two. With only the realtime flag asked for, lightmap flags of 1
    // take part, while 2 (baked only) and 5 (realtime but excluded) do not.
    const bool excluded = (lightmapFlags & 4u) != 0;
    return ((flags & kMetaPassEmissionRealtime) != 0 && (lightmapFlags & 1u) != 0 && !excluded) ||
           ((flags & kMetaPassEmissionBaked) != 0 && (lightmapFlags & 2u) != 0 && !excluded);
}

// The chart of a texel, or -1 outside the map (uncovered).
int32_t ChartAt(const GIChartMap& map, int32_t x, int32_t y)
{
    // Only the upper bounds are tested, so x and y must not be negative. A map without cells gives
    // -1 everywhere.
    return x < map.width && y < map.height && map.cells != nullptr ? map.cells[size_t(y) * size_t(map.width) + size_t(x)] : -1;
}

// The index counts channels, not bytes: channel c of texel n is n * 4 + c in both formats. Halves
// are copied out with memcpy, so the byte buffer needs no particular alignment.
float LoadChannel(const uint8_t* texels, size_t index, bool halfFloats)
{
    if (halfFloats)
    {
        uint16_t half;
        std::memcpy(&half, texels + index * 2, 2);
        return HalfToFloat(half);
    }
    return float(texels[index]) / 255.0f;
}

void StoreChannel(uint8_t* texels, size_t index, float value, bool halfFloats)
{
    // Halves are stored unclamped, which keeps emission above 1. Bytes are clamped and then
    // truncated, so 0.5 becomes 127.
    if (halfFloats)
    {
        const uint16_t half = FloatToHalf(value);
        std::memcpy(texels + index * 2, &half, 2);
    }
    else
        texels[index] = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}
} // namespace

int32_t GetMetaPassIndex(const Material& material)
{
    const Shader* shader = material.GetShader();
    RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    const SubShader& sub = runtime->GetActiveSubShader();
    const ShaderTagID meta = GetShaderPassTypeTagID(kPassMeta);
    // The search runs backwards, so the last matching pass wins when a sub-shader has several.
    for (int32_t pass = sub.GetPassCount() - 1; pass >= 0; --pass)
        if (sub.GetPass(pass).GetTag(kShaderTagLightMode) == meta)
            return pass;
    return -1;
}

MeshRenderer* FindMeshRendererByInstanceID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObjectThreadSafe(instanceID, true) : nullptr;
    // The type must match exactly; the static_cast depends on this test, and other kinds of
    // renderer give null.
    return object != nullptr && object->GetType() == TypeOf<MeshRenderer>() ? static_cast<MeshRenderer*>(object) : nullptr;
}

// Sets the meta pass globals, then draws the items slot by slot with each material's meta pass or
// the fallback's. Items without a mesh or materials are skipped silently, while a slot that cannot
// be drawn is reported and the rest carry on. It expects the target, matrices and fill mode to be
// set already, and can be called repeatedly because it sets its globals anew each time.
void SetupMetaPassAndDraw(uint32_t flags, const GIRenderItem* items, size_t itemCount, int32_t passKind)
{
    const DefaultMeta fallback = FindDefaultMeta();
    const MetaPassProperties ids;
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    globals.SetVector(ids.vertexControl, (flags & kMetaPassStaticLightmapUVs) ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    // Either the flag or the pass kind turns albedo output on, whereas emission output depends on
    // the flags alone.
    const bool albedo = (flags & kMetaPassAlbedo) != 0 || passKind == kMetaPassKindAlbedo;
    const bool emission = (flags & (kMetaPassEmissionRealtime | kMetaPassEmissionBaked)) != 0;
    globals.SetVector(ids.fragmentControl, Vector4f(albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0, 0));
    LightmapSettings* lightmaps = GetLightmapSettings();
    const float boost = lightmaps ? lightmaps->GetGISettings().m_AlbedoBoost : GISettings().m_AlbedoBoost;
    // The shader is given the reciprocal: a boost of 2 is passed as 0.5. Without lightmap
    // settings, the boost of a default-constructed GISettings is used.
    globals.SetFloat(ids.oneOverOutputBoost, 1.0f / boost);
    globals.SetFloat(ids.maxOutputValue, 0.97f);
    globals.SetFloat(ids.useLinearSpace, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);

    GfxDevice& device = GetGfxDevice();
    for (size_t i = 0; i < itemCount; ++i)
    {
        const GIRenderItem& item = items[i];
        MeshRenderer* renderer = FindMeshRendererByInstanceID(item.instanceID);
        Mesh* mesh = renderer ? dynamic_instanceID_cast<Mesh>(renderer->GetSharedMesh()) : nullptr;
        if (mesh == nullptr || renderer->GetMaterialCount() == 0)
            continue;
        const Vector4f lightmapST(item.lightmapST[0], item.lightmapST[1], item.lightmapST[2], item.lightmapST[3]);
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // Both vectors get the item's transform, so it is in place whichever UV set the flags
        // select. They must be written before the item's draws.
        WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_LightmapST"), lightmapST);
        WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_DynamicLightmapST"), lightmapST);
        // The renderer's own vertex streams and property block take part as in its normal draws.
        MeshImmediateDraw draw(*mesh, dynamic_instanceID_cast<Mesh>(renderer->GetAdditionalVertexStreams()));
        const ShaderPropertySheet* block = renderer->GetPropertyBlock();
        for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Material* material = dynamic_instanceID_cast<Material>(renderer->GetMaterial(slot));
            int32_t pass = material ? GetMetaPassIndex(*material) : -1;
            int32_t subShader = material ? ActiveSubShaderIndex(*material) : -1;
            // The fallback replaces the material as a whole, so the emission test and SetPass
            // below work on the fallback's flags and properties, not on those of the renderer's
            // own material.
            if (pass < 0)
            {
                material = fallback.material;
                pass = fallback.pass;
                subShader = fallback.subShader;
            }
            if (pass < 0 || material == nullptr)
            {
                // The variable may hold the fallback by now, so the slot's own material is looked
                // up again for the message.
                Material* own = dynamic_instanceID_cast<Material>(renderer->GetMaterial(slot));
                GameObject* object = renderer->GetGameObjectPtr();
                PrintConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting GI.\n",
                             own ? own->GetName() : "N/A", object ? object->GetName() : "N/A");
                continue;
            }
            // Only the emission kind is filtered; an albedo pass draws the material whatever its
            // lightmap flags say.
            if (passKind == kMetaPassKindEmission && !TakesPartInEmission(flags, material->GetLightmapFlags()))
                continue;
            // A negative result means the pass could not be set up; otherwise it is the set of
            // vertex channels the draw has to supply.
            const int32_t channels = material->SetPass(pass, GetDefaultPassContext(), subShader);
            if (channels < 0)
            {
                GameObject* object = renderer->GetGameObjectPtr();
                const std::string message = std::string("GI: Setting up material '") + material->GetName() +
                                            "' failed. Does your shader have compilation errors? Object '" +
                                            (object ? object->GetName() : "N/A") + "' will not be affecting GI.";
                LogMessage(message.c_str(), 0, "", __LINE__, kLogError, renderer->GetInstanceID());
                continue;
            }
            // The slot doubles as the subset index: material slot 2 draws subset 2 of the mesh.
            DrawMeshSubset(device, draw, slot, uint32_t(channels), block);
        }
    }
    // The default context is shared, so the two selectors are cleared to keep later draws that use
    // it from seeing this pass's choice.
    globals.SetVector(ids.vertexControl, Vector4f(0, 0, 0, 0));
    globals.SetVector(ids.fragmentControl, Vector4f(0, 0, 0, 0));
}

// Draws the items into a temporary texture of the target image's size and reads the result into
// that image. Returns false if the texture cannot be had, before any device state is touched, or
// if the readback fails. With convert, the image must have four bytes per texel.
bool RenderMetaPass(int32_t passKind, const GIRenderItem* items, size_t itemCount, uint32_t flags, ImageReference& target, bool convert)
{
    const bool albedo = passKind == kMetaPassKindAlbedo;
    RenderTextureDesc desc;
    desc.width = target.GetWidth();
    desc.height = target.GetHeight();
    desc.colorFormat = albedo ? kRTFormatARGB32 : kRTFormatARGBHalf;
    desc.depthFormat = 0;
    desc.antiAliasing = 1;
    // Albedo is kept gamma-encoded, which spends its eight bits better on dark tones; emission
    // stays linear in half floats. The device's sRGB write switch is set to match below.
    desc.flags = albedo ? (desc.flags | kRTCreateSRGB) : (desc.flags & ~uint32_t(kRTCreateSRGB));
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool.GetTempBuffer(desc);
    if (texture != nullptr && !texture->IsCreated() && !texture->Create())
    {
        // A texture that could not be created still belongs to the pool and has to be returned.
        pool.ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    if (texture == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // A frame is opened only when none is running, and only that one is closed at the end, so a
    // caller's own frame is not cut short.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(albedo);
    RenderTexture::SetActive(texture);
    // Clearing to zero matters beyond colour: an alpha of 0 is what later marks a texel as
    // uncovered.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const bool savedInvert = device.GetInvertProjectionMatrix();
    device.SetInvertProjectionMatrix(false);
    Matrix4x4f projection;
    // Maps x and y from 0 to 1 onto the whole target, so with identity view and world matrices a
    // position of (0.5, 0.5) falls at its centre.
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    SetupMetaPassAndDraw(flags, items, itemCount, passKind);
    // The wireframe draw also reaches triangles thinner than a texel.
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(true);
    // The items are submitted a second time in full, as the first call cleared its selectors on
    // the way out.
    SetupMetaPassAndDraw(flags, items, itemCount, passKind);
    device.SetWireframe(savedWireframe);

    // The readback has to come while the texture is still active and before it goes back to the
    // pool, where it may be reused.
    const bool read = device.ReadbackImage(target, 0, 0, target.GetWidth(), target.GetHeight(), 0, 0);
    device.SetSRGBWrite(savedSRGB);
    device.SetInvertProjectionMatrix(savedInvert);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    pool.ReleaseTempBuffer(texture);
    if (beganFrame)
        device.EndFrame();
    if (read && convert)
    {
        for (int32_t y = 0; y < target.GetHeight(); ++y)
        {
            uint8_t* row = target.GetRowPtr(y);
            // Moves the leading alpha byte to the end, from ARGB to RGBA: 255, 10, 20, 30 becomes
            // 10, 20, 30, 255.
            for (int32_t x = 0; x < target.GetWidth(); ++x)
                std::rotate(row + x * 4, row + x * 4 + 1, row + x * 4 + 4);
        }
    }
    // The previous render target is not saved, so a caller that needs one active must set it after
    // this call.
    RenderTexture::SetActive(nullptr);
    return read;
}

// Fills uncovered texels from their covered neighbours, growing the covered area by one texel per
// call. With a chart map, colour passes only between texels of the same chart, so charts do not
// bleed into each other. The map is addressed with this image's own texel coordinates. Images
// narrower or lower than two texels are left alone.
void DilateTexels(uint8_t* texels, int32_t width, int32_t height, bool halfFloats, const GIChartMap* chartMap)
{
    if (width < 2 || height < 2)
        return;
    const size_t texelBytes = halfFloats ? 8 : 4;
    // Reads come from this copy; reading the live buffer would let texels filled a moment ago
    // spread further within the same pass, in scan order.
    const std::vector<uint8_t> input(texels, texels + size_t(width) * size_t(height) * texelBytes);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t self = size_t(y) * size_t(width) + size_t(x);
            // Any non-zero alpha counts as covered, and such texels are left as they are.
            if (LoadChannel(input.data(), self * 4 + 3, halfFloats) != 0.0f)
                continue;
            const int32_t chart = chartMap ? ChartAt(*chartMap, x, y) : 0;
            if (chartMap != nullptr && chart < 0 && (x >= chartMap->width || y >= chartMap->height))
                continue;
            float sum[3] = {0, 0, 0}, alphaSum = 0.0f;
            int32_t covered = 0;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
                {
                    const size_t n = size_t(ny) * size_t(width) + size_t(nx);
                    const float a = LoadChannel(input.data(), n * 4 + 3, halfFloats);
                    if (a == 0.0f)
                        continue;
                    if (chartMap != nullptr && (nx >= chartMap->width || ny >= chartMap->height || ChartAt(*chartMap, nx, ny) != chart))
                        continue;
                    // Colours are weighted by alpha. Neighbours with red 0.2 at alpha 1 and red
                    // 0.8 at alpha 0.5 give 0.6 / 1.5 = 0.4, and the new alpha is the plain mean,
                    // 0.75.
                    for (int c = 0; c < 3; ++c)
                        sum[c] += LoadChannel(input.data(), n * 4 + size_t(c), halfFloats) * a;
                    alphaSum += a;
                    ++covered;
                }
            // Without a covered neighbour the texel stays empty; this also keeps the divisions
            // below away from zero.
            if (covered == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                StoreChannel(texels, self * 4 + size_t(c), sum[c] / alphaSum, halfFloats);
            StoreChannel(texels, self * 4 + 3, alphaSum / float(covered), halfFloats);
        }
}

// Averages 2 × 2 blocks in place and updates the size through the references. An odd last row or
// column is dropped, so 5 × 3 becomes 2 × 1.
void HalveTexels(uint8_t* texels, int32_t& width, int32_t& height, bool halfFloats)
{
    const int32_t halfWidth = width / 2, halfHeight = height / 2;
    for (int32_t y = 0; y < halfHeight; ++y)
        for (int32_t x = 0; x < halfWidth; ++x)
            for (size_t c = 0; c < 4; ++c)
            {
                const size_t corners[4] = {(size_t(2 * y) * size_t(width) + size_t(2 * x)) * 4 + c,
                                           (size_t(2 * y) * size_t(width) + size_t(2 * x + 1)) * 4 + c,
                                           (size_t(2 * y + 1) * size_t(width) + size_t(2 * x)) * 4 + c,
                                           (size_t(2 * y + 1) * size_t(width) + size_t(2 * x + 1)) * 4 + c};
                // Output is packed at the new width. Its index does not run ahead of the block
                // being read, so no texel still needed is overwritten.
                const size_t out = (size_t(y) * size_t(halfWidth) + size_t(x)) * 4 + c;
                if (halfFloats)
                {
                    float sum = 0.0f;
                    for (size_t k : corners)
                        sum += LoadChannel(texels, k, true);
                    StoreChannel(texels, out, sum * 0.25f, true);
                }
                else
                {
                    const uint32_t sum = uint32_t(texels[corners[0]]) + texels[corners[1]] + texels[corners[2]] + texels[corners[3]];
                    // The byte mean is rounded down: 10, 11, 11, 11 sum to 43 and give 10.
                    texels[out] = uint8_t(sum >> 2);
                }
            }
    // The old size is needed for indexing until the loops are done, so it is replaced only here.
    width = halfWidth;
    height = halfHeight;
}

namespace
{
// The destination must hold the full image without post-processing, and the halved one with it.
// For 512 × 256 half-float texels and two halvings that is 128 × 64 × 8 = 65536 bytes. It is not
// written when false is returned.
bool RenderAndPostProcess(int32_t passKind, int32_t width, int32_t height, const GIRenderItem* items, size_t itemCount,
                          uint8_t* destination, int32_t downsampleCount, int32_t dilationPasses, uint32_t flags, bool postProcess,
                          const GIChartMap* chartMap)
{
    if (width < 1 || height < 1 || destination == nullptr)
        return false;
    // The image format follows the flags, while the render texture's format follows the pass kind.
    // For the two to agree, an emission call needs an emission flag and an albedo call must carry
    // none.
    const bool halfFloats = (flags & (kMetaPassEmissionRealtime | kMetaPassEmissionBaked)) != 0;
    Image image(width, height, halfFloats ? kTexFormatRGBAHalf : kTexFormatARGB32);
    if (!RenderMetaPass(passKind, items, itemCount, flags, image, passKind == kMetaPassKindAlbedo))
        return false;
    const size_t texelBytes = halfFloats ? 8 : 4;
    if (!postProcess)
    {
        std::memcpy(destination, image.GetImageData(), size_t(width) * size_t(height) * texelBytes);
        return true;
    }
    std::vector<uint8_t> scratch(image.GetImageData(), image.GetImageData() + size_t(width) * size_t(height) * texelBytes);
    // Dilation runs before halving because the chart map is addressed at full size, and because
    // empty texels would otherwise be averaged into chart borders.
    for (int32_t pass = 0; pass < dilationPasses; ++pass)
        DilateTexels(scratch.data(), width, height, halfFloats, chartMap);
    int32_t w = width, h = height;
    // Halving stops early once a side is below 2: 8 × 2 with three steps asked for ends at 4 × 1,
    // so the final size can be larger than the count suggests.
    for (int32_t step = 0; step < downsampleCount && w >= 2 && h >= 2; ++step)
        HalveTexels(scratch.data(), w, h, halfFloats);
    std::memcpy(destination, scratch.data(), size_t(w) * size_t(h) * texelBytes);
    return true;
}
} // namespace

bool RenderAlbedo(int32_t width, int32_t height, const GIRenderItem* items, size_t itemCount, uint8_t* destination,
                  int32_t downsampleCount, int32_t dilationPasses, uint32_t flags, bool postProcess, const GIChartMap* chartMap)
{
    // Fails early with an error when there is no device or only the null renderer, which has
    // nothing to draw with.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderAndPostProcess(kMetaPassKindAlbedo, width, height, items, itemCount, destination, downsampleCount, dilationPasses,
                                flags, postProcess, chartMap);
}

bool RenderEmission(int32_t width, int32_t height, const GIRenderItem* items, size_t itemCount, uint16_t* destination,
                    int32_t downsampleCount, int32_t dilationPasses, uint32_t flags, bool postProcess, const GIChartMap* chartMap)
{
    // The destination counts 16-bit halves, four to a texel, while the shared path works in bytes.
    return RenderAndPostProcess(kMetaPassKindEmission, width, height, items, itemCount, reinterpret_cast<uint8_t*>(destination),
                                downsampleCount, dilationPasses, flags, postProcess, chartMap);
}
