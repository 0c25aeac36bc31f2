/*
 * Keeps the registered reflection probes, renders the real-time ones in queued steps and builds
 * the per-frame data from which objects pick their probes. RequestRender queues work,
 * ProcessUpdates runs it through ExecuteUpdate on a pooled ProbeCapture, and Finish copies the
 * result to the probe's texture and refreshes its record. RebuildFrameData fills boxes and records
 * that share one index, which each cube probe stores as dataIndex. SelectReflectionProbes reads
 * just the frame data it is given and returns up to two probes with a blend weight. The queues
 * hold raw probe pointers, so a probe must be removed before it dies.
 */
#include "lighting/reflections/ReflectionProbes.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/PixelAccess.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "lighting/gi/EnlightenRuntime.h"
#include "lighting/reflections/ReflectionProbeCapture.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/settings/PlayerSettings.h"
#include "player/time/TimeManager.h"

namespace
{
// Null before InitializeReflectionProbes and after CleanupReflectionProbes, so users of
// GetReflectionProbes have to test it.
ReflectionProbes* gReflectionProbes = nullptr;

constexpr uint32_t kCaptureHideFlags = 61;
constexpr int32_t kCaptureCameraType = 16;

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

int32_t ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetReflectionBounces() : 1;
}

Vector4f DecodeValues(const Texture* texture, float intensity)
{
    const int32_t colorSpace = GetActiveColorSpace();
    const int32_t usage = texture != nullptr ? texture->GetUsageMode() : 0;
    const TextureDecodeValues values = GetTextureDecodeValuesWithIntensity(usage, colorSpace == 1, colorSpace, intensity);
    return Vector4f(values.x, values.y, values.z, values.w);
}

int32_t TextureIDOrBlackCube(Texture* texture)
{
    const std::pair<Texture*, bool> resolved = ReflectionProbes::ResolveTextureOrDefault(texture);
    // Before the built-in textures exist the black cubemap's ID still names it.
    return resolved.first != nullptr ? resolved.first->GetTextureID().m_ID : GetBlackCubeTextureID().m_ID;
}

void DestroyTexture(RenderTexture*& texture)
{
    if (texture != nullptr)
        DestroySingleObject(texture);
    texture = nullptr;
}

// Half sizes of the intersection, per axis. Spans -1..1 and 0.5..2.5 meet in 0.5..1, which gives
// 0.25. An axis that is apart or merely touching gives -1, so callers can tell it from a real
// overlap.
Vector3f BoxOverlapExtents(const AABB& a, const AABB& b)
{
    Vector3f extents;
    for (int k = 0; k < 3; ++k)
    {
        const float low = std::max(a.center[k] - a.extent[k], b.center[k] - b.extent[k]);
        const float high = std::min(a.center[k] + a.extent[k], b.center[k] + b.extent[k]);
        extents[k] = high > low ? (high - low) * 0.5f : -1.0f;
    }
    return extents;
}

float BoxVolume(const AABB& box) { return 8.0f * box.extent.x * box.extent.y * box.extent.z; }

// Replaces the box by the smallest one holding both. On one axis, -1..1 joined with 1..3 becomes
// -1..3, that is center 1 and extent 2; a box already inside changes nothing.
void GrowToContain(Vector3f& center, Vector3f& extents, const AABB& box)
{
    for (int k = 0; k < 3; ++k)
    {
        const float low = std::min(center[k] - extents[k], box.center[k] - box.extent[k]);
        const float high = std::max(center[k] + extents[k], box.center[k] + box.extent[k]);
        center[k] = (low + high) * 0.5f;
        extents[k] = (high - low) * 0.5f;
    }
}

// The probe asks for HDR and the device renders its default HDR format.
bool ProbeUsesHDR(const ReflectionProbe& probe)
{
    const int32_t format = GetGfxDevice().GetDefaultHDRRTFormat();
    return probe.hdr && format >= 0 && format < GraphicsCaps::kRenderTextureFormatCount && GetGraphicsCaps().renderTextureFormatSupported[format];
}

// Drops idle captures along with their textures; captures in use by a probe stay in the pool.
void ReleaseCapturesOnSceneChange(int32_t, int32_t)
{
    if (gReflectionProbes != nullptr)
        gReflectionProbes->ReleaseFreeCaptures(true);
}
} // namespace

ReflectionProbes::~ReflectionProbes()
{
    ReleaseFreeCaptures(false);
    for (ProbeCapture* capture : m_Pool)
        TOLVA_DELETE(capture, kMemRenderer);
    // The camera is looked up by instance ID, as it may already be gone. Its whole game object is
    // destroyed, not just the component.
    if (Object* camera = m_CaptureCamera != 0 ? PPtrToObject(m_CaptureCamera) : nullptr)
        DestroyObjectChecked(static_cast<Camera*>(camera)->GetGameObjectPtr(), true);
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!IsRegistered(probe))
        m_Probes.push_back(&probe);
}

// Erases every trace of the probe, because both queues store its address and would otherwise reach
// a dead object. A capture it was holding goes back to the pool for reuse.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    ReflectionProbe** found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (found != m_Probes.end())
        m_Probes.erase(found);
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(), [&](const ProbeUpdate& u) { return u.probe == &probe; }),
                      m_Immediate.end());
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(), [&](const ProbeUpdate& u) { return u.probe == &probe; }),
                       m_TimeSliced.end());
    if (probe.capture != nullptr)
        probe.capture->free = true;
    probe.capture = nullptr;
}

bool ReflectionProbes::IsRegistered(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

const ReflectionProbe* ReflectionProbes::FindCubeProbeWithData(int32_t gameObjectInstanceID) const
{
    // 0 stands for no game object and must not match a probe that has no ID set.
    if (gameObjectInstanceID == 0)
        return nullptr;
    // Nodes keep the index in 16 bits; a probe past that range cannot be named by one.
    for (const ReflectionProbe* probe : m_Probes)
        if (probe->gameObjectInstanceID == gameObjectInstanceID && probe->type == kReflectionProbeTypeCube && probe->dataIndex >= 0 &&
            size_t(probe->dataIndex) < m_Frame.records.size() && probe->dataIndex <= INT16_MAX)
            return probe;
    return nullptr;
}

void ReflectionProbes::SetDefaultReflection(Texture* texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    RebuildFrameData();
}

// Starts a new render, or returns the ID of the pending one unless force is set. The ID is the
// current frame count, so requests made in one frame share it. A capture still held from an
// earlier render is given back first.
int32_t ReflectionProbes::RequestRender(ReflectionProbe& probe, int32_t timeSlicing, RenderTexture* target, bool force)
{
    if (!IsRegistered(probe))
        LogMessage("Attempting to update a disabled Reflection Probe. Action will be ignored.", 0, "", __LINE__, kLogWarning,
                   probe.instanceID);
    if (probe.renderPending && !force)
        return probe.renderID;
    probe.renderPending = false;
    if (probe.capture != nullptr)
        probe.capture->free = true;
    probe.capture = nullptr;
    probe.targetTexture = target;
    probe.renderInProgress = true;
    if (timeSlicing == kReflectionProbeNoTimeSlicing)
        ScheduleUpdate(kProbeUpdateAllAtOnce, probe, 63);
    else
    {
        // Individual faces make eight queue entries: masks 1, 2, 4, 8, 16 and 32, then filter and
        // finish. The other sliced mode makes three. As ProcessUpdates runs one entry per call, a
        // lone probe takes eight or three calls.
        if (timeSlicing == kReflectionProbeIndividualFaces)
            for (int face = 0; face < 6; ++face)
                ScheduleUpdate(kProbeUpdateRenderFaces, probe, 1 << face);
        else
            ScheduleUpdate(kProbeUpdateRenderFaces, probe, 63);
        // The order of these entries matters: filtering needs all faces drawn, and finishing blurs
        // the remaining mips before it publishes the texture.
        ScheduleUpdate(kProbeUpdateFilter, probe, 63);
        ScheduleUpdate(kProbeUpdateFinish, probe, 63);
        probe.renderPending = IsRegistered(probe);
    }
    probe.renderID = CurrentFrame();
    return probe.renderID;
}

void ReflectionProbes::ScheduleUpdate(int32_t kind, ReflectionProbe& probe, int32_t mask)
{
    if (!IsRegistered(probe))
        return;
    // ProcessUpdates clears this flag while it runs, so a capture that triggers another refresh
    // cannot feed the queues endlessly.
    if (!m_SchedulingAllowed)
    {
        LogMessageFormat(kLogWarning, __LINE__,
                         "Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.",
                         probe.name.c_str());
        return;
    }
    ProbeUpdate update;
    update.probe = &probe;
    update.faceMask = mask;
    update.kind = kind;
    if (kind != kProbeUpdateAllAtOnce)
    {
        m_TimeSliced.push_back(update);
        return;
    }
    // One immediate entry per probe is enough, since it renders the whole probe.
    for (const ProbeUpdate& queued : m_Immediate)
        if (queued.kind == kProbeUpdateAllAtOnce && queued.probe == &probe)
            return;
    probe.renderPending = true;
    m_Immediate.push_back(update);
}

void ReflectionProbes::RequestEveryFrameProbes()
{
    // Walks a copy, so the loop does not depend on m_Probes staying unchanged. Without force, a
    // probe whose sliced render is still pending is not restarted, which lets slow modes reach
    // their last step.
    for (ReflectionProbe* probe : dynamic_array<ReflectionProbe*>(m_Probes))
        if (probe->mode == kReflectionProbeRealtime && probe->refreshMode == 1)
            RequestRender(*probe, probe->timeSlicingMode, nullptr, false);
}

// Missing quality settings count as off.
int32_t ReflectionProbes::ReadRealtimeProbesSetting()
{
    const QualitySettings* quality = GetQualitySettings();
    const int32_t value = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (value != m_RealtimeProbesSetting)
        m_RealtimeProbesSetting = value;
    return m_RealtimeProbesSetting;
}

// Runs all immediate updates that are ready, then at most one time-sliced update, which spreads
// sliced probes over many calls. While real-time probes are switched off the queues are left
// untouched, so waiting entries run after the setting returns.
void ReflectionProbes::ProcessUpdates()
{
    if (ReadRealtimeProbesSetting() == 0)
        return;
    m_SchedulingAllowed = false;
    // Probes of refresh mode 0 wait in the list until the real-time GI outputs are ready.
    const bool giPending = AreRealtimeGIOutputsPending();
    // The list is copied and emptied first, because deferred entries are pushed back into
    // m_Immediate during the loop.
    const dynamic_array<ProbeUpdate> immediate(m_Immediate);
    m_Immediate.clear();
    for (const ProbeUpdate& update : immediate)
    {
        // An earlier update in this loop may have removed the probe. The test compares addresses
        // without reading the probe, and the entry is dropped.
        if (!IsRegistered(*update.probe))
            continue;
        // Pushed directly rather than through ScheduleUpdate, which refuses entries while
        // scheduling is off.
        if (update.probe->refreshMode == 0 && giPending)
            m_Immediate.push_back(update);
        else
            ExecuteUpdate(update);
    }
    if (!m_TimeSliced.empty())
    {
        // RemoveProbe strips its entries from this queue, so the front one names a registered
        // probe. It is copied because popping ends the life of the referenced element.
        const ProbeUpdate update = m_TimeSliced.front();
        m_TimeSliced.pop_front();
        ExecuteUpdate(update);
    }
    m_SchedulingAllowed = true;
}

// Carries out one queue entry. The capture stays attached to the probe between sliced steps, so
// faces, filter and finish work on the same textures until Finish lets it go.
void ReflectionProbes::ExecuteUpdate(const ProbeUpdate& update)
{
    ReflectionProbe& probe = *update.probe;
    ProbeCapture& capture = probe.capture != nullptr ? *probe.capture : AcquireCapture(probe);
    probe.capture = &capture;
    switch (update.kind)
    {
        case kProbeUpdateRenderFaces:
            RenderFaces(probe, update.faceMask);
            break;
        case kProbeUpdateFilter:
            // Mip 1 is blurred in its own step; the finish step asks for mip 2 up to the end of
            // the chain, marked by -1.
            capture.FilterMips(update.faceMask, 1, 1, 0);
            break;
        case kProbeUpdateFinish:
            capture.FilterMips(63, 2, -1, 1);
            Finish(probe);
            break;
        case kProbeUpdateAllAtOnce:
            for (int32_t bounce = 0; bounce < ReflectionBounces(); ++bounce)
            {
                // Finish detached the capture at the end of the previous bounce, so another is
                // needed. That bounce's texture is already in the frame record, so with two or
                // more bounces the next one can reflect it.
                if (probe.capture == nullptr)
                    probe.capture = &AcquireCapture(probe);
                RenderFaces(probe, 63);
                probe.capture->FilterMips(63, 1, 1, 0);
                probe.capture->FilterMips(63, 2, -1, 1);
                Finish(probe);
            }
            break;
        default:
            break;
    }
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int32_t mask)
{
    // With a single bounce the records are blacked out for the render and then rebuilt from the
    // probes. The rebuild must follow the render, or the black records would stay in use.
    if (ReflectionBounces() == 1)
    {
        // The capture sees no probe reflections: every cube probe's record shows black.
        const Vector4f black = DecodeValues(nullptr, 1.0f);
        for (ReflectionProbe* other : m_Probes)
            if (other->type == kReflectionProbeTypeCube && other->dataIndex >= 0 && size_t(other->dataIndex) < m_Frame.records.size())
            {
                m_Frame.records[size_t(other->dataIndex)].textureID = GetBlackCubeTextureID().m_ID;
                m_Frame.records[size_t(other->dataIndex)].decodeValues = black;
            }
        probe.capture->Render(&probe, mask, probe.captureFlag);
        RebuildFrameData();
        return;
    }
    probe.capture->Render(&probe, mask, probe.captureFlag);
}

// Publishes the finished output, marks the probe as done and returns the capture to the pool. A
// target texture takes the place of the probe's own texture, which is then destroyed; otherwise
// the own texture is created on first use and kept.
void ReflectionProbes::Finish(ReflectionProbe& probe)
{
    ProbeCapture* capture = probe.capture;
    RenderTexture* output = capture != nullptr ? capture->output : nullptr;
    if (probe.targetTexture != nullptr)
    {
        if (output != nullptr)
            GetGfxDevice().CopyTexture(output->GetTextureID(), probe.targetTexture->GetTextureID());
        DestroyTexture(probe.realtimeTexture);
    }
    else
    {
        if (probe.realtimeTexture == nullptr)
            probe.realtimeTexture = CreateProbeCaptureTexture(probe, output != nullptr && output->GetMipCount() > 1);
        if (output != nullptr && probe.realtimeTexture != nullptr)
            GetGfxDevice().CopyTexture(output->GetTextureID(), probe.realtimeTexture->GetTextureID());
    }
    // Must be set before UpdateProbeData, because GetProbeTexture ignores the real-time texture
    // until it is valid and the record would name the baked one.
    probe.realtimeTextureValid = true;
    probe.renderPending = false;
    probe.lastRenderedFrame = CurrentFrame();
    UpdateProbeData(probe, probe.dataIndex);
    probe.renderInProgress = false;
    if (capture != nullptr)
        capture->free = true;
    probe.capture = nullptr;
}

// Hands out a free pooled capture with the same key, or creates one. The result is marked as taken
// and stays so until its free flag is set again.
ProbeCapture& ReflectionProbes::AcquireCapture(ReflectionProbe& probe)
{
    const int32_t colorSpace = GetActiveColorSpace();
    const bool hdr = ProbeUsesHDR(probe);
    const uint8_t hdrByte = hdr ? 1 : 0;
    const uint8_t srgb = colorSpace == 1 && !hdr ? 1 : 0;
    const int32_t resolution = probe.targetTexture != nullptr ? probe.targetTexture->GetWidth() : probe.resolution;
    const uint64_t deviceValue = IsGfxDevice() ? GetGfxDevice().GetReflectionProbeCaptureValue(probe.instanceID)
                                               : uint64_t(uint32_t(probe.instanceID));
    // The key covers what decides the shape and format of the textures, so a match can be reused
    // as it is. A change of resolution, HDR use or colour space leads to a different capture.
    Hash128 key;
    HashValue(deviceValue, key);
    HashValue(probe.type, key);
    HashValue(resolution, key);
    HashValue(hdrByte, key);
    HashValue(colorSpace, key);
    HashValue(srgb, key);
    for (ProbeCapture* capture : m_Pool)
        if (capture->free && capture->key == key)
        {
            capture->free = false;
            return *capture;
        }
    ProbeCapture* capture = TOLVA_NEW(ProbeCapture, kMemRenderer)();
    capture->key = key;
    capture->free = false;
    const bool mips = GetGraphicsCaps().hasRenderToCubemap && GetGraphicsCaps().hasMipMaxLevel;
    // Both come from the same call, so they match in size, format and mip levels; the blur moves
    // data between the two.
    capture->capture = CreateProbeCaptureTexture(probe, mips);
    capture->output = CreateProbeCaptureTexture(probe, mips);
    capture->ownsTextures = true;
    m_Pool.push_back(capture);
    return *capture;
}

void ReflectionProbes::ReleaseFreeCaptures(bool destroyTextures)
{
    // The index advances only past captures that are kept, since erasing moves the next one into
    // the current place.
    for (size_t i = 0; i < m_Pool.size();)
    {
        ProbeCapture* capture = m_Pool[i];
        if (!capture->free)
        {
            ++i;
            continue;
        }
        if (destroyTextures && capture->ownsTextures)
        {
            DestroyTexture(capture->capture);
            DestroyTexture(capture->output);
        }
        TOLVA_DELETE(capture, kMemRenderer);
        m_Pool.erase(m_Pool.begin() + i);
    }
}

void ReflectionProbes::RefreshAllProbes()
{
    for (ReflectionProbe* probe : dynamic_array<ReflectionProbe*>(m_Probes))
        RequestRender(*probe, kReflectionProbeNoTimeSlicing, nullptr, true);
}

Texture* ReflectionProbes::GetProbeTexture(const ReflectionProbe& probe) const
{
    switch (probe.mode)
    {
        case kReflectionProbeCustom:
            return probe.customBakedTexture;
        case kReflectionProbeRealtime:
            // A target texture wins over the probe's own real-time texture, and the baked texture
            // stands in until a first render has finished.
            if (probe.targetTexture != nullptr)
                return probe.targetTexture;
            if (probe.realtimeTexture != nullptr && probe.realtimeTextureValid)
                return probe.realtimeTexture;
            return probe.bakedTexture;
        case kReflectionProbeBaked:
            return probe.bakedTexture;
        default:
            LogMessageFormat(kLogError, __LINE__, "Unknown probe mode: %d", probe.mode);
            return nullptr;
    }
}

Vector4f ReflectionProbes::GetProbeDecodeValues(const ReflectionProbe& probe) const
{
    return DecodeValues(GetProbeTexture(probe), probe.intensity);
}

// The offset is added without the probe's rotation, so the box stays aligned with the world axes.
AABB ReflectionProbes::GetProbeBox(const ReflectionProbe& probe) const
{
    return AABB(probe.GetPosition() + probe.boxOffset, GetProbeHalfSize(probe));
}

Vector3f ReflectionProbes::GetProbeHalfSize(const ReflectionProbe& probe) const
{
    // A negative size still gives a proper box: (-4, 2, 6) becomes (2, 1, 3).
    return Vector3f(std::fabs(probe.boxSize.x) * 0.5f, std::fabs(probe.boxSize.y) * 0.5f, std::fabs(probe.boxSize.z) * 0.5f);
}

// The flag in the result is true when the built-in black cubemap had to stand in for a null
// texture.
std::pair<Texture*, bool> ReflectionProbes::ResolveTextureOrDefault(Texture* texture)
{
    if (texture != nullptr)
        return {texture, false};
    return {GetBlackCubeTexture(), true};
}

Vector4f ReflectionProbes::GetDefaultDecodeValues(const Texture* texture) const
{
    return DecodeValues(texture, m_DefaultIntensity);
}

// Builds the data anew from the probe list. Cube probes get consecutive indices in list order, so
// an index from before a rebuild may name another probe afterwards.
void ReflectionProbes::RebuildFrameData()
{
    m_Frame.boxes.clear();
    m_Frame.records.clear();
    m_Frame.boxes.reserve(m_Probes.size());
    m_Frame.records.reserve(m_Probes.size());
    ProbeBlendData& blend = m_Frame.defaultBlend;
    blend.Clear();
    const Vector4f defaultDecode = GetDefaultDecodeValues(m_DefaultTexture);
    for (ProbeBlendSlot& slot : blend.slots)
    {
        // Infinite extents keep the default reflection from being bounded by any box.
        slot.extents = Vector3f(INFINITY, INFINITY, INFINITY);
        slot.textureID = TextureIDOrBlackCube(m_DefaultTexture);
        slot.decodeValues = defaultDecode;
    }
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->type != kReflectionProbeTypeCube)
        {
            // Other types get no box or record; the 0 stored as their index names nothing, which
            // is why readers of dataIndex test the type first.
            UpdateProbeData(*probe, 0);
            continue;
        }
        m_Frame.boxes.push_back(AABB());
        m_Frame.records.push_back(ReflectionProbeData());
        UpdateProbeData(*probe, int32_t(m_Frame.records.size()) - 1);
    }
}

void ReflectionProbes::UpdateProbeData(ReflectionProbe& probe, int32_t index)
{
    // The index is stored even when it is out of range. A probe with index -1 thus has no record
    // to write, and Finish can pass the stored value back at any time.
    probe.dataIndex = index;
    if (probe.type != kReflectionProbeTypeCube || index < 0 || size_t(index) >= m_Frame.records.size())
        return;
    Texture* texture = GetProbeTexture(probe);
    m_Frame.boxes[size_t(index)] = GetProbeBox(probe);
    ReflectionProbeData& record = m_Frame.records[size_t(index)];
    record.textureID = TextureIDOrBlackCube(texture);
    record.decodeValues = DecodeValues(texture, probe.intensity);
    record.boxOffset = probe.boxOffset;
    record.blendDistance = probe.blendDistance;
    record.worldMatrix = probe.localToWorld;
    record.importance = probe.importance;
    record.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    record.boxProjection = probe.boxProjection;
    record.probeInstanceID = probe.instanceID;
    record.valid = 1;
    record.sceneCullingMask = probe.sceneCullingMask;
}

void ReflectionProbes::CopyFrameData(ReflectionProbesFrameData& out) const
{
    out.boxes = m_Frame.boxes;
    out.records = m_Frame.records;
    out.defaultBlend = m_Frame.defaultBlend;
}

// Creates the camera on first use. It is remembered by instance ID rather than by pointer, so if
// it has been destroyed the lookup fails and a new one is made.
Camera& ReflectionProbes::GetCaptureCamera()
{
    if (Object* existing = m_CaptureCamera != 0 ? PPtrToObject(m_CaptureCamera) : nullptr)
        return *static_cast<Camera*>(existing);
    GameObject* object = CreateGameObjectWithComponents("Reflection Probes Camera", true, {"Transform", "Camera"});
    object->SetHideFlags(kCaptureHideFlags);
    Camera& camera = *object->QueryComponent<Camera>();
    // The camera is not meant to render with the ordinary ones; captures start its renders
    // themselves.
    camera.SetEnabled(false);
    camera.SetCameraType(kCaptureCameraType);
    m_CaptureCamera = camera.GetInstanceID();
    return camera;
}

// A second call does nothing, so the scene callback is registered once.
void InitializeReflectionProbes()
{
    if (gReflectionProbes != nullptr)
        return;
    gReflectionProbes = TOLVA_NEW(ReflectionProbes, kMemRenderer)();
    GlobalCallbacks::Get().activeSceneChanged.Register(&ReleaseCapturesOnSceneChange);
}

void CleanupReflectionProbes()
{
    if (gReflectionProbes == nullptr)
        return;
    // Unregistered before the manager is deleted, so that no scene change can reach it halfway
    // through.
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&ReleaseCapturesOnSceneChange);
    TOLVA_DELETE(gReflectionProbes, kMemRenderer);
    gReflectionProbes = nullptr;
}

ReflectionProbes* GetReflectionProbes() { return gReflectionProbes; }

// Makes a square texture for the probe, as a cubemap or a flat one by its type. A target texture
// overrides the resolution and permits mips only if it has some itself. The resolution is then
// clamped with a warning.
RenderTexture* CreateProbeCaptureTexture(const ReflectionProbe& probe, bool mips)
{
    const bool hdr = ProbeUsesHDR(probe);
    const int32_t format = hdr ? GetGfxDevice().GetDefaultHDRRTFormat() : GetGfxDevice().GetDefaultRTFormat();
    int32_t resolution = probe.resolution;
    bool withMips = mips;
    if (probe.targetTexture != nullptr)
    {
        resolution = probe.targetTexture->GetWidth();
        withMips = mips && probe.targetTexture->GetMipCount() > 1;
    }
    if (resolution < kMinReflectionProbeResolution)
    {
        LogMessageFormat(kLogWarning, __LINE__,
                         "The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                         kMinReflectionProbeResolution, probe.name.c_str());
        resolution = kMinReflectionProbeResolution;
    }
    else if (resolution > kMaxReflectionProbeResolution)
    {
        LogMessageFormat(kLogWarning, __LINE__,
                         "The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                         kMaxReflectionProbeResolution, probe.name.c_str());
        resolution = kMaxReflectionProbeResolution;
    }
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTexture, kCreateObjectDefault));
    texture->SetName(probe.name.c_str());
    texture->SetHideFlags(kCaptureHideFlags);
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.type == kReflectionProbeTypeCube ? kTexDimCUBE : kTexDim2D);
    texture->SetSRGB(!hdr && GetActiveColorSpace() == 1);
    texture->SetMipMap(withMips);
    // The mip levels are filled by the blur in FilterMips, so automatic generation stays off.
    texture->SetGenerateMips(false);
    texture->SetFilterMode(withMips ? 2 : 1);
    texture->GetSettingsForWriting().m_Aniso = 0;
    texture->Create();
    return texture;
}

// Picks up to two probes for an object's bounds and works out how much slot 0 counts against slot
// 1. A valid anchor index replaces the search and takes full weight. Usage 0, no records or no
// overlapping box gives the default blend.
ProbeBlendData SelectReflectionProbes(const ReflectionProbesFrameData& frame, int32_t usage, const AABB& bounds, int32_t anchorIndex,
                                      int32_t anchorImportance)
{
    if (usage == 0 || frame.records.empty())
        return frame.defaultBlend;
    // The index names an entry in both boxes and records; weight is the overlap volume, and
    // distance is squared.
    struct Candidate
    {
        int32_t index;
        float weight;
        int32_t importance;
        float distance;
    };
    Candidate candidates[2];
    int32_t count = 0;
    auto before = [](const Candidate& a, const Candidate& b) {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        // The squared difference must pass 1e-5, so weights closer than about 0.003 count as
        // equal. Weights 4 and 4.002 are decided by distance, 4 and 4.01 by weight.
        if ((a.weight - b.weight) * (a.weight - b.weight) > 1e-5f)
            return a.weight > b.weight;
        return a.distance < b.distance;
    };
    if (anchorIndex >= 0 && size_t(anchorIndex) < frame.records.size())
    {
        candidates[0] = {anchorIndex, 1.0f, anchorImportance, 0.0f};
        count = 1;
        usage = 3;
    }
    else
    {
        for (size_t i = 0; i < frame.boxes.size(); ++i)
        {
            const AABB& box = frame.boxes[i];
            // Touching boxes still blend (with the smallest weight).
            if (!IntersectAABBAABBInclusive(box, bounds))
                continue;
            const Vector3f overlap = BoxOverlapExtents(box, bounds);
            // A merely touching axis arrives as -1, so the volume is 0 and the candidate's weight
            // becomes the floor of 1e-5.
            const float volume = overlap.x >= 0 && overlap.y >= 0 && overlap.z >= 0 ? 8.0f * overlap.x * overlap.y * overlap.z : 0.0f;
            const Candidate candidate{int32_t(i), std::max(volume, 1e-5f), frame.records[i].importance,
                                      SqrMagnitude(box.center - bounds.center)};
            // Keep the best two in order.
            if (count < 2)
                candidates[count++] = candidate;
            else if (before(candidate, candidates[1]))
                candidates[1] = candidate;
            // A new second entry may beat the first. Swapping here keeps candidate 0 the better
            // one, which the weight rules below depend on.
            if (count == 2 && before(candidates[1], candidates[0]))
                std::swap(candidates[0], candidates[1]);
        }
    }
    if (count == 0)
        return frame.defaultBlend;

    // Starting from the default blend leaves the default reflection in slot 1 when just one probe
    // was found.
    ProbeBlendData blend = frame.defaultBlend;
    for (int32_t s = 0; s < count; ++s)
    {
        const ReflectionProbeData& record = frame.records[size_t(candidates[s].index)];
        ProbeBlendSlot& slot = blend.slots[s];
        slot.center = frame.boxes[size_t(candidates[s].index)].center;
        slot.extents = frame.boxes[size_t(candidates[s].index)].extent;
        slot.textureID = record.textureID;
        slot.decodeValues = record.decodeValues;
        slot.position = record.worldMatrix.GetPosition();
        slot.boxProjection = record.boxProjection ? 1.0f : 0.0f;
    }
    // Shares the floor of the weights, so flat or point bounds do not divide by zero: a point
    // inside a box has weight 1e-5 over volume 1e-5, which is 1.
    const float volume = std::max(BoxVolume(bounds), 1e-5f);
    const float w0 = candidates[0].weight;
    if (usage == 3)
        blend.weight = 1.0f;
    else if (count == 2)
    {
        const float w1 = candidates[1].weight;
        const AABB& box0 = frame.boxes[size_t(candidates[0].index)];
        const AABB& box1 = frame.boxes[size_t(candidates[1].index)];
        // The more important probe gets the share of the bounds it covers, whatever the other
        // covers. For bounds of extent 1 the volume is 8, so an overlap of 6 gives slot 0 a weight
        // of 0.75.
        if (candidates[1].importance < candidates[0].importance)
            blend.weight = w0 / volume;
        else if (IsAABBInsideAABB(box0, box1))
            blend.weight = w0 / volume;
        else if (!IsAABBInsideAABB(box1, box0))
            blend.weight = w0 / (w0 + w1);
        else
            blend.weight = 1.0f - w1 / volume;
    }
    else
        blend.weight = usage == 2 ? std::min(1.0f, std::max(0.0f, w0 / volume)) : 1.0f;
    // Box projection needs the object inside the box, so the slot's box is enlarged to hold the
    // bounds. This runs after the weights, which use the probes' own boxes from the frame.
    for (int32_t s = 0; s < count; ++s)
        if (blend.slots[s].boxProjection != 0.0f)
            GrowToContain(blend.slots[s].center, blend.slots[s].extents, bounds);
    return blend;
}
