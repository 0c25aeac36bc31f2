/*
 * Turns a custom render texture's update zones into draw arrays and slice ranges, and passes the
 * texture's requests on to its manager. The object draws nothing itself: Initialize and Update
 * queue work, and each call to the manager is skipped when there is none. Materials and textures
 * are kept as instance IDs and looked up on each get. Setters that affect the zone arrays raise a
 * changed flag, while those that swap a material or texture queue a dependency rebuild.
 */
#include "graphics/rendertextures/CustomRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/rendertextures/CustomRenderTextureManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "shaders/material/Material.h"

namespace
{
// Gives null for ID 0, for an object that is not found and for one of another type, so a getter
// can return null even after a non-null set.
template<class T>
T* ResolveObject(int32_t instanceID)
{
    Object* object = instanceID != 0 ? PPtrToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Adds one zone and either extends the last run or opens a new one. With default pass 0, zones
// with passes -1, 0, 0 (swap) and 0 give two runs of two: -1 and 0 both mean the default, the swap
// forces a break, and the last zone joins the swap's run. A run keeps the pass value of its first
// zone, which may be -1.
void AppendZone(CustomRenderTextureZoneArrays& out, const Vector4f& center, const Vector4f& sizeAndRotation, int32_t index,
                int32_t pass, bool needSwap, int32_t defaultPass)
{
    out.centers.push_back(center);
    out.sizesAndRotations.push_back(sizeAndRotation);
    out.primitiveIDs.push_back(float(index));
    auto isDefault = [defaultPass](int32_t p) { return p == -1 || p == defaultPass; };
    if (!out.runs.empty())
    {
        CustomRenderTextureZoneArrays::Run& last = out.runs.back();
        const bool samePass = last.pass == pass || (isDefault(last.pass) && isDefault(pass));
        // A full run also forces a new one, so no run exceeds the zone limit.
        if (last.count < kCustomRenderTextureMaxZonesPerRun && !needSwap && samePass)
        {
            ++last.count;
            return;
        }
    }
    out.runs.push_back(CustomRenderTextureZoneArrays::Run{pass, 1, needSwap});
}
} // namespace

void BuildCustomRenderTextureZones(const std::vector<CustomRenderTextureUpdateZone>& zones, bool wrap, bool pixelSpace,
                                   int32_t width, int32_t height, int32_t depth, int32_t defaultPass,
                                   CustomRenderTextureZoneArrays& out)
{
    // Starts from empty arrays, so a reused output keeps nothing from an earlier build.
    out = CustomRenderTextureZoneArrays();
    if (zones.empty())
    {
        // No zones means one zone over the whole texture. In pixel space, 256 x 128 x 1 gives
        // centre (128, 64, 0.5) and size (256, 128, 1).
        const Vector4f center = pixelSpace ? Vector4f(width / 2.0f, height / 2.0f, depth / 2.0f, 0) : Vector4f(0.5f, 0.5f, 0.5f, 0);
        const Vector4f size = pixelSpace ? Vector4f(float(width), float(height), float(depth), 0) : Vector4f(1, 1, 1, 0);
        AppendZone(out, center, size, 0, -1, false, defaultPass);
        return;
    }
    // Zone space units per texture width and height (a wrapped copy is shifted by one of them).
    const float spanX = pixelSpace ? float(width) : 1.0f;
    const float spanY = pixelSpace ? float(height) : 1.0f;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const CustomRenderTextureUpdateZone& zone = zones[i];
        // The fourth component of the centre is unused and stays 0; that of the size carries the
        // rotation.
        const Vector4f center(zone.center.x, zone.center.y, zone.center.z, 0);
        const Vector4f size(zone.size.x, zone.size.y, zone.size.z, zone.rotation);
        AppendZone(out, center, size, int32_t(i), zone.passIndex, zone.needSwap, defaultPass);
        // The span test also keeps the divisions below from dividing by zero.
        if (!wrap || spanX <= 0.0f || spanY <= 0.0f)
            continue;
        const float x = zone.center.x / spanX;
        const float y = zone.center.y / spanY;
        const float sx = zone.size.x / spanX;
        const float sy = zone.size.y / spanY;
        // Half the zone's diagonal serves as its reach on both axes, so the edge test does not
        // depend on the rotation. A zone at x = 0.9, y = 0.5 with size 0.4 x 0.3 has r = 0.25: 0.9
        // + 0.25 passes 1, so one copy goes to x = -0.1, and y needs none. The reach can be
        // generous, so a copy may fall wholly outside the texture.
        const float r = 0.5f * std::sqrt(sx * sx + sy * sy);
        // One shift per crossed edge (a zone whose diagonal is longer than the texture crosses
        // both edges of an axis): right and left, then top and bottom, then the diagonals.
        std::vector<float> shiftsX, shiftsY;
        if (x + r > 1.0f)
            shiftsX.push_back(-1.0f);
        if (x - r < 0.0f)
            shiftsX.push_back(1.0f);
        if (y + r > 1.0f)
            shiftsY.push_back(-1.0f);
        if (y - r < 0.0f)
            shiftsY.push_back(1.0f);
        // Copies share the zone's index and never swap again.
        const auto addCopy = [&](float shiftX, float shiftY) {
            // The shift counts whole textures and is scaled back to zone units: -1 in pixel space
            // at width 256 moves the centre by -256.
            const Vector4f copy(center.x + shiftX * spanX, center.y + shiftY * spanY, center.z, 0);
            AppendZone(out, copy, size, int32_t(i), zone.passIndex, false, defaultPass);
        };
        for (float shiftX : shiftsX)
            addCopy(shiftX, 0.0f);
        for (float shiftY : shiftsY)
            addCopy(0.0f, shiftY);
        // A zone over one corner has one shift per axis and gets three copies, the last from here.
        // Crossing all four edges gives 2 + 2 + 4 = 8.
        for (float shiftX : shiftsX)
            for (float shiftY : shiftsY)
                addCopy(shiftX, shiftY);
    }
}

// Finds the inclusive slice range that spans all zones, gaps between them included. With depth 8
// in normalized space, a zone centred at 0.5 with size 0.5 runs from 0.25 to 0.75, which gives
// floor(2) = 2 to ceil(6) - 1 = 5.
void GetCustomRenderTextureSlices(const std::vector<CustomRenderTextureUpdateZone>& zones, bool pixelSpace, int32_t depth,
                                  int32_t& first, int32_t& last)
{
    first = 0;
    last = depth - 1;
    if (zones.empty() || depth < 1)
        return;
    // Pixel-space depths already count slices; normalized ones are multiplied by the depth.
    const float scale = pixelSpace ? 1.0f : float(depth);
    float start = zones[0].center.z - zones[0].size.z / 2;
    float end = zones[0].center.z + zones[0].size.z / 2;
    for (const CustomRenderTextureUpdateZone& zone : zones)
    {
        start = std::min(start, zone.center.z - zone.size.z / 2);
        end = std::max(end, zone.center.z + zone.size.z / 2);
    }
    // Zones reaching outside the volume draw only the slices inside it.
    const double lo = std::floor(double(start) * scale);
    const double hi = std::ceil(double(end) * scale) - 1.0;
    // Infinite or NaN zones fall back to the full range set at the top.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    // A range wholly outside the volume becomes 0 to -1, which a first-to-last loop runs zero
    // times.
    if (hi < 0.0 || lo > double(depth - 1))
    {
        first = 0;
        last = -1;
        return;
    }
    // Clamped as doubles before the cast, because converting a value beyond the int32_t range is
    // undefined.
    first = int32_t(std::max(lo, 0.0));
    last = int32_t(std::min(hi, double(depth - 1)));
}

// ---- Class

void CustomRenderTexture::RegisterClass()
{
    // The manager's create and destroy functions are handed over with the class description, which
    // ties its life to the class.
    RegisterObjectClass<CustomRenderTexture>(ObjectClassDescription{"CustomRenderTexture", "", kCustomRenderTextureClassID,
                                                                    false, false, &CreateCustomRenderTextureManager, nullptr,
                                                                    &DestroyCustomRenderTextureManager});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CustomRenderTexture)

void RegisterRenderTextureClasses()
{
    // The base class is registered before the class derived from it.
    RenderTexture::RegisterClass();
    CustomRenderTexture::RegisterClass();
}

CustomRenderTexture::CustomRenderTexture(MemLabelId label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

CustomRenderTexture::~CustomRenderTexture() = default;

template<class TransferFunction>
void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(CustomRenderTexture)

void CustomRenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The base class finishes its own loading first, so the manager is given a texture that has
    // completed that step.
    Super::AwakeAfterLoad(mode);
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->AddTexture(*this);
}

void CustomRenderTexture::MainThreadCleanup()
{
    // The texture leaves the manager before anything is torn down. The double buffer belongs to
    // this texture and is destroyed with it; its ID is then zeroed so the getter gives null.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->RemoveTexture(*this);
    if (RenderTexture* second = GetDoubleBufferTexture())
        DestroySingleObject(second);
    m_DoubleBuffer = 0;
    Super::MainThreadCleanup();
}

void CustomRenderTexture::Initialize()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueInitialize(*this);
}

void CustomRenderTexture::Update(int32_t count)
{
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    // A count of 0 or less asks for nothing.
    if (manager != nullptr && count > 0)
        manager->QueueUpdate(*this);
}

Material* CustomRenderTexture::GetMaterial() const { return ResolveObject<Material>(m_UpdateMaterial); }
Material* CustomRenderTexture::GetInitializationMaterial() const { return ResolveObject<Material>(m_InitMaterial); }
Texture* CustomRenderTexture::GetInitializationTexture() const { return ResolveObject<Texture>(m_InitTexture); }
RenderTexture* CustomRenderTexture::GetDoubleBufferTexture() const { return ResolveObject<RenderTexture>(m_DoubleBuffer); }

void CustomRenderTexture::SetMaterial(Material* material)
{
    // Null is stored as ID 0. The rebuild is queued because a different material can change what
    // this texture depends on.
    m_UpdateMaterial = material != nullptr ? material->GetInstanceID() : 0;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueDependencyRebuild(*this);
}

void CustomRenderTexture::SetInitializationMaterial(Material* material)
{
    m_InitMaterial = material != nullptr ? material->GetInstanceID() : 0;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueDependencyRebuild(*this);
}

void CustomRenderTexture::SetInitializationTexture(Texture* texture)
{
    m_InitTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueDependencyRebuild(*this);
}

// Only stored; changing the mode does not queue an initialization.
void CustomRenderTexture::SetInitializationMode(int32_t mode) { m_InitMode = mode; }

void CustomRenderTexture::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    // Realtime turns the standing update request on, and any other mode turns it off.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->SetUpdateRequested(*this, mode == kCustomRenderTextureRealtime);
}

void CustomRenderTexture::SetUpdateZoneSpace(int32_t space)
{
    // The space decides the units of the zone arrays, so arrays built earlier no longer fit.
    m_ZoneSpace = space;
    m_ZonesChanged = true;
}

void CustomRenderTexture::SetShaderPass(int32_t pass)
{
    // The default pass decides which neighbouring zones share a run, so a new pass can change the
    // runs even when the zones stay the same.
    m_ShaderPass = pass;
    m_ZonesChanged = true;
}

void CustomRenderTexture::SetWrapUpdateZones(bool on)
{
    m_WrapZones = on;
    m_ZonesChanged = true;
}

void CustomRenderTexture::SetUpdateZones(const std::vector<CustomRenderTextureUpdateZone>& zones)
{
    // Keeps its own copy, so later edits to the caller's list have no effect until it is set
    // again. Setting an equal list still raises the flag.
    m_Zones = zones;
    m_ZonesChanged = true;
}
