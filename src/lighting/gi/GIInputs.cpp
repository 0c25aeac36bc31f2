/*
 * Prepares what real-time GI takes from the scene: the environment as six cube faces of linear
 * float texels, the list of contributing lights, and hashes that tell when either has changed.
 * ComputeEnvironmentHash and RenderEnvironmentCube choose between skybox, trilight and flat colour
 * by the same tests, and must keep doing so for the hash to describe the cube. Skyboxes are
 * rendered on the GPU and read back, while ambient colours are filled in on the CPU.
 * CollectRealtimeGILights brings light matrices up to date, so ComputeLightHash should run on its
 * results afterwards.
 */
#include "lighting/gi/GIInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/renderloops/PerObjectCaches.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/gi/GISettings.h"
#include "graphics/image/ImageReference.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/textures/Texture.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "lighting/skybox/Skybox.h"
#include "objects/base/Object.h"
#include "objects/gameobject/Component.h"
#include "objects/gameobject/GameObject.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
// Mixed in last by ComputeEnvironmentHash; another value gives different hashes for unchanged
// settings.
constexpr uint32_t kEnvironmentSalt = 0x0C02D526u;

// Turns a value into whole thousandths, so that tiny float differences do not change a hash:
// 0.7071 and 0.7073 both become 707.
int32_t Quantise(float value)
{
    return int32_t(value * 1000.0f + 0.5f);
}

// Alpha is not a colour component and passes through unconverted.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(ShaderGammaToLinear(c.r), ShaderGammaToLinear(c.g), ShaderGammaToLinear(c.b), c.a);
}

void HashString(const char* text, Hash128& hash)
{
    HashBytes(text, std::strlen(text), hash);
}

// Without lightmap settings the boost comes from a default GISettings, so hashes stay defined.
float AlbedoBoost()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetGISettings().m_AlbedoBoost : GISettings().m_AlbedoBoost;
}

// The rows of each face's view matrix: right, up and the negated view direction, as cube-map
// rendering orients +X, -X, +Y, -Y, +Z, -Z.
const float kFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Only the rotation is filled in; the translation stays zero, which puts the viewer at the cube's
// centre. For face 0 the third row is (-1, 0, 0), the negated view direction, so the view looks
// along +X.
Matrix4x4f FaceViewMatrix(int32_t face)
{
    Matrix4x4f view = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            view.Get(row, column) = kFaceAxes[face][row][column];
    return view;
}

// Faces lie one after another, four floats per texel. At resolution 16 a face has 256 texels, so
// face 2 starts at float 2 × 256 × 4 = 2048.
void FillFace(float* destination, int32_t resolution, int32_t face, const ColorRGBAf& color)
{
    const size_t texels = size_t(resolution) * size_t(resolution);
    float* out = destination + size_t(face) * texels * 4;
    for (size_t i = 0; i < texels; ++i)
    {
        out[i * 4 + 0] = color.r;
        out[i * 4 + 1] = color.g;
        out[i * 4 + 2] = color.b;
        out[i * 4 + 3] = color.a;
    }
}

// Renders the sky material into a temporary target face by face, reading each face back before the
// next one overwrites it. Every failure return comes before the first write to the destination and
// before any matrix or target is changed.
bool CaptureSky(Material& material, int32_t resolution, float* destination)
{
    Shader* shader = material.GetShader();
    RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // The call may come from inside or outside a frame. Only a frame begun here is ended here, and
    // each exit below this point has to go through endFrame.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const auto endFrame = [&] {
        if (beganFrame)
            device.EndFrame();
    };
    if (!device.IsValidState())
    {
        endFrame();
        return false;
    }
    // Half floats keep sky values above 1; the 8-bit fallback cuts them off. The readback image
    // below uses the matching one of the two formats ConvertEnvironmentFace accepts.
    const bool half = GetGraphicsCaps().renderTextureFormatSupported[kRTFormatARGBHalf];
    RenderTextureDesc desc;
    desc.width = desc.height = resolution;
    desc.colorFormat = half ? kRTFormatARGBHalf : kRTFormatARGB32;
    desc.depthFormat = 2;
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderTexture* target = pool.GetTempBuffer(desc);
    if (target != nullptr && !target->IsCreated() && !target->Create())
    {
        // A target that could not be created still belongs to the pool and must go back before the
        // pointer is dropped.
        pool.ReleaseTempBuffer(target);
        target = nullptr;
    }
    if (target == nullptr)
    {
        endFrame();
        return false;
    }

    // Saved before the first change and put back after the loop; the caller may be in the middle
    // of its own rendering.
    RenderTexture* savedTarget = RenderTexture::GetActive();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Image image(resolution, resolution, half ? kTexFormatRGBAFloat : kTexFormatRGBA32);
    RenderTexture::SetActive(target);
    // The cube-face views flip the picture upside down, which turns the triangles' winding:
    // cull the other way round so a sky shows here as it does in a camera.
    const bool savedReverseCulling = device.GetReverseCullingFlag();
    device.SetReverseCulling(true);
    Matrix4x4f projection;
    // A square 90 degree view covers exactly one cube face, so the six views meet without gaps or
    // overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);

    const Vector3f sun = GetGISunDirection();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    WriteBuiltinVector(values, GetBuiltinVectorIndex("_WorldSpaceLightPos0"), Vector4f(sun.x, sun.y, sun.z, 0.0f));
    // The sky gets the sun's direction but a black light colour, so a shader that scales its sun
    // disc by this constant adds no disc to the environment.
    WriteBuiltinVector(values, GetBuiltinVectorIndex("_LightColor0"), Vector4f(0, 0, 0, 0));

    const SubShader& sub = runtime->GetActiveSubShader();
    // Tells the conversion how to read the texels: as gamma values for an sRGB target or in colour
    // space 0, otherwise as linear ones.
    const bool gamma = (desc.flags & kRTCreateSRGB) != 0 || GetActiveColorSpace() == 0;
    for (int32_t face = 0; face < 6; ++face)
    {
        device.SetViewMatrix(FaceViewMatrix(face));
        device.SetWorldMatrix(Matrix4x4f::identity);
        // One target serves all six faces, so the previous face has to be wiped first.
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        // The lambda captures nothing, which lets it convert to a plain function pointer; the
        // material travels through the user data argument instead.
        DrawEnvironmentSky(sub, [](int32_t pass, void* data) { return static_cast<Material*>(data)->SetPass(pass, GetDefaultPassContext(), -1); },
                           &material, face);
        if (device.ReadbackImage(image, 0, 0, resolution, resolution, 0, 0))
        {
            // Brings the rows into the same order on devices whose images start at the bottom.
            if (GetGraphicsCaps().usesBottomLeftOrigin)
                image.FlipImageY();
            ConvertEnvironmentFace(image, face, 1.0f, gamma, resolution, destination);
        }
    }
    device.SetReverseCulling(savedReverseCulling);
    // The saved target becomes active again before the temporary one is released, so the pool
    // never takes back a target that is still bound.
    RenderTexture::SetActive(savedTarget);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    pool.ReleaseTempBuffer(target);
    endFrame();
    return true;
}
} // namespace

// The negated Z axis of the sun light. An unrotated sun gives (0, 0, -1), which is also the answer
// when there is no sun.
Vector3f GetGISunDirection()
{
    const SharedLightData* sun = FindSkySun();
    return sun ? -sun->localToWorld.GetAxisZ() : Vector3f(0, 0, -1);
}

// Hashes each saved property on its own, sorts the results and hashes the sorted list, so the
// order in which the property containers hold their entries has no effect. Names go in rather than
// numeric property IDs, which are handed out at run time. For textures the scale, offset and
// sampler settings count, not the pixels.
Hash128 ComputeMaterialHash(const Material& material)
{
    struct Entry
    {
        uint64_t words[2];
        // Compares both words, so the sorted order is the same for the same set of entries.
        bool operator<(const Entry& o) const { return words[0] != o.words[0] ? words[0] < o.words[0] : words[1] < o.words[1]; }
    };
    std::vector<Entry> entries;
    const auto add = [&](const Hash128& h) { entries.push_back(Entry{{h.u64[0], h.u64[1]}}); };
    const TolvaPropertySheet& properties = material.GetSavedProperties();
    for (const auto& texture : properties.m_TexEnvs)
    {
        Hash128 h;
        HashString(FastPropertyName::GetName(texture.first), h);
        HashValue(texture.second.m_Scale, h);
        HashValue(texture.second.m_Offset, h);
        if (const Texture* t = dynamic_instanceID_cast<Texture>(texture.second.m_Texture.m_InstanceID))
        {
            const GLTextureSettings& settings = t->GetSettings();
            HashValue(settings.m_WrapU, h);
            HashValue(settings.m_WrapV, h);
            HashValue(settings.m_WrapW, h);
            HashValue(settings.m_FilterMode, h);
        }
        add(h);
    }
    for (const auto& value : properties.m_Floats)
    {
        Hash128 h;
        HashString(FastPropertyName::GetName(value.first), h);
        HashValue(value.second, h);
        add(h);
    }
    for (const auto& value : properties.m_Colors)
    {
        Hash128 h;
        HashString(FastPropertyName::GetName(value.first), h);
        HashValue(value.second, h);
        add(h);
    }
    std::sort(entries.begin(), entries.end());
    Hash128 hash;
    // Hashes the entries as raw memory, which works because an Entry is just two 64-bit words
    // without padding. A field that brings in padding would make the result unpredictable.
    if (!entries.empty())
        HashBytes(entries.data(), entries.size() * sizeof(Entry), hash);
    else
        HashBytes(nullptr, 0, hash);
    HashValue(material.GetLightmapFlags(), hash);
    HashBytes(material.GetShaderKeywords().c_str(), material.GetShaderKeywords().size(), hash);
    // The colour space and albedo boost are not part of the material, but they are hashed so that
    // changing either one also changes the result.
    HashValue(int32_t(GetActiveColorSpace()), hash);
    HashValue(AlbedoBoost(), hash);
    return hash;
}

Hash128 ComputeSkyboxHash(const Material& skybox, const Vector3f& sunDirection)
{
    Hash128 hash = ComputeMaterialHash(skybox);
    // In thousandths, so a sun that barely turns keeps the same sky hash and causes no new capture
    // on its account.
    const int32_t quantised[3] = {Quantise(sunDirection.x), Quantise(sunDirection.y), Quantise(sunDirection.z)};
    Hash128 direction;
    HashValue(quantised, direction);
    // Sixteen constant bytes between material and direction. They carry no information but are
    // part of the hashed sequence, so dropping them changes the result.
    const uint8_t zeros[16] = {};
    HashValue(zeros, hash);
    HashValue(direction, hash);
    return hash;
}

Hash128 ComputeEnvironmentHash(const RenderSettings& settings)
{
    Hash128 hash;
    const int32_t mode = settings.GetAmbientMode();
    const Material* skybox = settings.GetSkyboxMaterial();
    // Skybox mode without a material falls to the last branch and is hashed as a flat sky colour,
    // just as RenderEnvironmentCube fills it.
    if (mode == kAmbientSkybox && skybox != nullptr)
    {
        hash = ComputeSkyboxHash(*skybox, GetGISunDirection());
        HashValue(settings.GetAmbientIntensity(), hash);
    }
    else if (mode == kAmbientTrilight)
    {
        for (const ColorRGBAf* color : {&settings.GetAmbientSkyColor(), &settings.GetAmbientEquatorColor(), &settings.GetAmbientGroundColor()})
            HashValue(ToLinear(*color), hash);
    }
    else
    {
        const ColorRGBAf& sky = settings.GetAmbientSkyColor();
        // A black sky adds nothing here; the mode and salt below still give it a defined hash.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            HashValue(ToLinear(sky), hash);
    }
    // Separates modes that would otherwise hash alike, such as flat colour and a skybox mode with
    // no material, when both use the same sky colour.
    HashValue(mode, hash);
    HashValue(kEnvironmentSalt, hash);
    return hash;
}

// Without render settings the result is a default hash, with no mode or salt mixed in.
Hash128 ComputeEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? ComputeEnvironmentHash(*settings) : Hash128();
}

void DrawEnvironmentSky(const SubShader& sub, SkyPassSetter setPass, void* userData, int32_t environmentFace)
{
    // Six passes are taken as a six-sided skybox with one pass per face, so only the pass of the
    // requested face is drawn. Environment face 0 maps to sky face 2 and uses pass 2. With another
    // pass count, each suitable pass draws the whole sphere.
    if (sub.GetPassCount() == 6)
    {
        const int32_t skyFace = GetSkyFaceForEnvironmentFace(environmentFace);
        DrawSkyboxFace(skyFace, setPass(skyFace, userData));
        return;
    }
    for (int32_t pass = 0; pass < sub.GetPassCount(); ++pass)
        if (DrawsSkySpherePass(sub.GetPass(pass)))
            DrawSkySphere(setPass(pass, userData));
}

// Sky passes are numbered differently from cube faces: environment faces 4 and 5 are sky faces 0
// and 1, the others move up by two. Outside 0 to 5 the result is -1.
int32_t GetSkyFaceForEnvironmentFace(int32_t environmentFace)
{
    static const int32_t kSkyFaces[6] = {2, 3, 4, 5, 0, 1};
    return environmentFace >= 0 && environmentFace < 6 ? kSkyFaces[environmentFace] : -1;
}

// Writes one face as linear RGB with alpha 1. An image in another format, without pixels or
// smaller than the resolution leaves the face untouched.
void ConvertEnvironmentFace(const ImageReference& image, int32_t face, float k, bool gamma, int32_t resolution, float* destination)
{
    const bool bytes = image.GetFormat() == kTexFormatRGBA32;
    const bool floats = image.GetFormat() == kTexFormatRGBAFloat;
    if ((!bytes && !floats) || image.GetImageData() == nullptr || image.GetWidth() < resolution || image.GetHeight() < resolution)
        return;
    float* out = destination + size_t(face) * size_t(resolution) * size_t(resolution) * 4;
    for (int32_t y = 0; y < resolution; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int32_t x = 0; x < resolution; ++x)
        {
            float* texel = out + (size_t(y) * size_t(resolution) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
            {
                float v;
                if (bytes)
                    v = float(row[x * 4 + c]) / 255.0f;
                else
                    std::memcpy(&v, row + x * 16 + c * 4, 4);
                // The factor k applies to the gamma-coded value in both cases. Linear input is
                // therefore encoded, scaled and decoded again: 1.0 with k = 0.5 gives about 0.21,
                // not 0.5. With k = 1, gamma input is simply decoded, so byte 128 becomes about
                // 0.22.
                texel[c] = gamma ? ShaderGammaToLinear(k * v) : ShaderGammaToLinear(ShaderLinearToGamma(v) * k);
            }
            texel[3] = 1.0f;
        }
    }
}

// The destination must hold 6 × resolution² × 4 floats, which is 6144 at resolution 16. False
// means nothing was written.
bool RenderEnvironmentCube(const RenderSettings& settings, int32_t resolution, float* destination)
{
    if (destination == nullptr || resolution <= 0)
        return false;
    const int32_t mode = settings.GetAmbientMode();
    Material* skybox = settings.GetSkyboxMaterial();
    if (mode == kAmbientSkybox && skybox != nullptr)
        return CaptureSky(*skybox, resolution, destination);
    if (mode == kAmbientTrilight)
    {
        Image image(resolution, resolution, kTexFormatRGBA32);
        for (int32_t face = 0; face < 6; ++face)
        {
            // Face 2 looks up and takes the sky colour, face 3 looks down and takes the ground
            // colour, and the four sides share the equator colour without a gradient.
            const ColorRGBAf& c = face == 2 ? settings.GetAmbientSkyColor()
                                  : face == 3 ? settings.GetAmbientGroundColor()
                                              : settings.GetAmbientEquatorColor();
            // Clamps first, since converting an out-of-range float to a byte is undefined; 0.5
            // becomes 128. Trilight colours above 1 are therefore capped.
            const auto toByte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            image.ClearImage(ColorRGBA32(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)));
            ConvertEnvironmentFace(image, face, 1.0f, true, resolution, destination);
        }
        return true;
    }
    // The flat colour skips the 8-bit image, so values above 1 survive and alpha comes from the
    // settings.
    const ColorRGBAf sky = ToLinear(settings.GetAmbientSkyColor());
    for (int32_t face = 0; face < 6; ++face)
        FillFace(destination, resolution, face, sky);
    return true;
}

bool RenderEnvironmentCube(int32_t resolution, float* destination)
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr && RenderEnvironmentCube(*settings, resolution, destination);
}

// Appends to the list without clearing it and returns how many lights this call added, which
// differs from the list's size if it was not empty.
int32_t CollectRealtimeGILights(std::vector<SharedLightData*>& out)
{
    int32_t count = 0;
    LightRegistry& registry = LightRegistry::Get();
    for (const LightRegistry::Entry& entry : registry.GetEntries())
    {
        // A moved light gets its new matrices first: they are part of its key.
        registry.ApplyPendingTransformChange(*entry.light);
        SharedLightData* light = entry.light;
        if (light == nullptr || !(light->intensity > 0.0f))
            continue;
        int32_t bakeType = 0, mixedMode = 0;
        GetLightBakingOutput(*light, bakeType, mixedMode);
        if (bakeType != 4)
            continue;
        // Lights with owner ID 0 skip these checks. For the rest the owner must still exist and
        // not be persistent, and an owner that is a component must be enabled and sit on an active
        // game object.
        if (light->ownerInstanceID != 0)
        {
            Object* owner = InstanceIDToObjectThreadSafe(light->ownerInstanceID, true);
            if (owner == nullptr || owner->IsPersistent())
                continue;
            if (const Tolva::Component* component = dynamic_instanceID_cast<Tolva::Component>(light->ownerInstanceID))
                if (!component->GetEnabled() || component->GetGameObjectPtr() == nullptr || !component->GetGameObject().IsActive())
                    continue;
        }
        out.push_back(light);
        ++count;
    }
    return count;
}

// Takes the light by non-const reference because derived values are refreshed first. The field
// order is part of the hash, so moving a line changes every light's result.
Hash128 ComputeLightHash(SharedLightData& light)
{
    Hash128 hash;
    HashValue(light.type, hash);
    light.PrecalcDerived();
    Matrix4x4f matrix = light.localToWorld;
    // A directional light shines the same from anywhere, so its position is cleared and moving it
    // without turning it keeps the hash.
    if (light.type == kLightDirectional)
    {
        matrix.Get(0, 3) = matrix.Get(1, 3) = matrix.Get(2, 3) = 0.0f;
        matrix.Get(3, 3) = 1.0f;
    }
    // Matrix entries are compared in thousandths, so jitter well below that normally leaves the
    // hash alone, while range, colour and intensity go in exactly.
    int32_t quantised[16];
    for (int i = 0; i < 16; ++i)
        quantised[i] = Quantise(matrix[i]);
    Hash128 transform;
    HashValue(quantised, transform);
    HashValue(transform, hash);
    HashValue(light.GetEffectiveRange(), hash);
    HashValue(light.spotAngle, hash);
    HashValue(light.color, hash);
    HashValue(light.intensity, hash);
    HashValue(light.bounceIntensity, hash);
    HashValue(light.shadowType, hash);
    HashValue(light.colorTemperature, hash);
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // Project-wide switches that change how colour and intensity are read. Each is stored as a
    // plain 0 or 1 byte, and missing graphics settings count as off.
    const uint8_t linear = graphics && graphics->GetLightsUseLinearIntensity() ? 1 : 0;
    const uint8_t temperature = graphics && graphics->GetLightsUseColorTemperature() ? 1 : 0;
    HashValue(linear, hash);
    HashValue(temperature, hash);
    // Sixteen zero bytes close the sequence in runs of 4, 4 and 8. They hold no light data, yet
    // their number affects the result.
    const uint8_t zeros[16] = {};
    HashBytes(zeros, 4, hash);
    HashBytes(zeros, 4, hash);
    HashBytes(zeros, 8, hash);
    return hash;
}
