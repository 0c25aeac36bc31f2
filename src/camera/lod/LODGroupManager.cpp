/*
 * Turns each group's transition heights into distances once, then compares them with every
 * camera's scaled distance to pick levels and fades. The result of one update is the input of the
 * next: animated cross-fades read the previous mask to know which transition is running, so each
 * camera keeps its own state. The group list and each state's arrays share one index, and must
 * grow together. A culling pass takes over the quality settings first, then selects per camera;
 * renderers afterwards turn their group's mask and fade into their own factor.
 */
#include "camera/lod/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/quality/QualitySettings.h"
#include "camera/rendermanager/CameraLibraryServices.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/CullingParameters.h"
#include "graphics/scene/SceneNode.h"
#include "objects/base/Object.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "player/platform/PlatformClock.h"

namespace
{
LODGroupManager* gLODGroupManager = nullptr;

void InitializeCallback(void*)
{
    InitializeLODGroupManager();
}

void CleanupCallback(void*)
{
    CleanupLODGroupManager();
}

RegisterRuntimeInitializeAndCleanup gLODGroupManagerRegistration(&InitializeCallback, &CleanupCallback);

// Fade markers are written and compared as bits, because as floats they mislead: -0.0 equals 0.0,
// and none of the markers is greater than 0, which is what keeps them apart from band widths.
float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t BitsFromFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool IsAnimatedMarker(uint32_t bits)
{
    return bits == kLODFadeAnimated || bits == kLODFadeAnimatedFromPrevious;
}

// Each round clears the lowest set bit: 0x06 becomes 0x04, then 0, which gives 2.
int BitCount(uint8_t value)
{
    int count = 0;
    for (; value != 0; value &= uint8_t(value - 1))
        ++count;
    return count;
}
} // namespace

// The count includes the reserved slot 0, so a group's index is used unchanged in both arrays.
LODCameraState::LODCameraState(int32_t camera, size_t groups)
    : cameraInstanceID(camera), masks(kMemRenderer), fades(kMemRenderer)
{
    masks.resize_initialized(groups, 0);
    fades.resize_initialized(groups, 0.0f);
}

LODGroupManager::LODGroupManager() : m_Groups(kMemRenderer)
{
    // Slot 0 is reserved: group indices start at 1.
    m_Groups.resize_initialized(1, LODGroupData());
}

LODGroupManager::~LODGroupManager()
{
    for (LODCameraState* state : m_CameraStates)
        TOLVA_DELETE(state, kMemRenderer);
}

// The record keeps the address of the source without owning it. Growing the camera arrays can move
// them, so an LODSelectionResult obtained earlier must not be used after this call.
uint32_t LODGroupManager::AddLODGroup(LODGroupSource& group, const Vector3f& worldPoint, float worldSize)
{
    const uint32_t index = uint32_t(m_Groups.size());
    m_Groups.push_back(LODGroupData());
    // No camera state is ever shorter than the group list.
    for (LODCameraState* state : m_CameraStates)
    {
        state->masks.push_back(0);
        state->fades.push_back(0.0f);
    }
    UpdateLODGroupParameters(index, group, worldPoint, worldSize);
    return index;
}

void LODGroupManager::SetForcedMask(uint32_t index, uint8_t mask)
{
    if (index > 0 && index < m_Groups.size())
        m_Groups[index].forcedMask = mask;
}

void LODGroupManager::UpdateLODGroupParameters(uint32_t index, LODGroupSource& group, const Vector3f& worldPoint,
                                               float worldSize)
{
    if (index == 0 || index >= m_Groups.size())
        return;
    LODGroupData& data = m_Groups[index];
    // The forced mask is set from outside and not read from the group, so it has to be carried
    // over the reset.
    const uint8_t forced = data.forcedMask;
    data = LODGroupData();
    data.forcedMask = forced;
    data.worldReferencePoint = worldPoint;
    data.worldSize = worldSize;
    data.group = &group;
    data.lodCount = std::clamp(group.GetLODCount(), 0, kMaximumLODLevels);

    const int32_t fadeMode = group.GetFadeMode();
    // In the tree mode only the last level fades (the level before it as well when the last
    // one is a single billboard, whose renderer class this system does not register).
    const int32_t firstFading = fadeMode == kLODFadeModeTree ? std::max(data.lodCount - 1, 0) : 0;
    const bool animated = group.GetAnimateCrossFading();
    bool stoppedAtLast = false;
    for (int32_t i = 0; i < data.lodCount; ++i)
    {
        const float height = group.GetScreenRelativeTransitionHeight(i);
        // The distance at which the group fills just this share of the screen height: size 2 and
        // height 0.5 give 4. Selection compares it with a camera distance scaled the same way.
        data.distances[i] = worldSize / height;
        data.cullDistance = std::max(data.cullDistance, data.distances[i]);
        data.fades[i] = 0.0f;
        // A group of practically no size keeps its fades at 0, so it switches without any
        // cross-fade.
        if (std::fabs(worldSize) <= 1e-6f)
            continue;
        if (i < firstFading || fadeMode == kLODFadeModeNone)
        {
            if (fadeMode == kLODFadeModeTree && i < firstFading)
                data.fades[i] = FloatFromBits(kLODFadeInsideLevel);
            continue;
        }
        if (animated)
        {
            // The first fading level has no fading level before it, so it only gets the plain
            // marker. Level 0 therefore never carries the from-previous one, which
            // CalculateAnimatedCrossFade depends on.
            data.fades[i] = FloatFromBits(i > firstFading ? kLODFadeAnimatedFromPrevious : kLODFadeAnimated);
            // Fading out to culled needs a mask bit past the last level, and a byte has none after
            // bit 7.
            if (i == kMaximumLODLevels - 1)
            {
                stoppedAtLast = true;
                break;
            }
            continue;
        }
        if (i == kMaximumLODLevels - 1)
        {
            stoppedAtLast = true;
            break;
        }
        const float width = group.GetFadeTransitionWidth(i);
        if (width > 1e-5f)
        {
            // Level 0 counts the full screen height as its previous one. With size 1, height 0.25,
            // previous height 0.5 and width 0.5, the threshold is 4 and the band starts at 1 /
            // 0.375, about 2.67, so it is about 1.33 wide.
            const float previousHeight = i == 0 ? 1.0f : group.GetScreenRelativeTransitionHeight(i - 1);
            // The band before this level's threshold where it fades into the next one.
            data.fades[i] = std::max(0.0f, data.distances[i] - worldSize / (height + width * (previousHeight - height)));
        }
    }
    // Worth a message only when the last level has renderers that would have faded.
    if (stoppedAtLast && group.GetRendererCount(kMaximumLODLevels - 1) > 0)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "Cross-fading from LOD%d to Culled is disabled.", kMaximumLODLevels - 1);
        Object* context = group.GetContextObject();
        LogMessage(text, 0, "", __LINE__, kLogWarning, context != nullptr ? context->GetInstanceID() : 0);
    }
}

void LODGroupManager::ApplyQualitySettings()
{
    const QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr)
        return;
    const QualitySetting& level = quality->GetCurrent();
    m_LODBias = level.lodBias;
    m_MaximumLODLevel = level.maximumLODLevel;
    // While the game world runs, levels finer than the stripped maximum are not selected, even if
    // the quality level would allow them.
    if (IsGameWorldRunning())
        m_MaximumLODLevel = std::max(m_MaximumLODLevel, quality->GetStrippedMaximumLODLevel());
}

void LODGroupManager::UpdateChangedLODGroups()
{
    ApplyQualitySettings();
    // Transforms report to the two systems only when a LOD group component made them
    // interested; that component is not registered here, so the lists are only drained.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    // The system indices mean something only to the dispatch that gave them out, so another
    // dispatch is left alone.
    if (dispatch != nullptr && dispatch == m_Dispatch)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        if (m_PositionSystem >= 0)
            dispatch->GetAndClearChangedTransforms(m_PositionSystem, changed);
        changed.clear();
        if (m_ScaleSystem >= 0)
            dispatch->GetAndClearChangedTransforms(m_ScaleSystem, changed);
    }
}

// States are allocated singly and the list holds pointers, so the returned reference survives the
// list growing. A new state starts with masks 0, from which no animated transition begins.
LODCameraState& LODGroupManager::FindOrCreateCameraState(int32_t cameraInstanceID)
{
    for (LODCameraState* state : m_CameraStates)
        if (state->cameraInstanceID == cameraInstanceID)
            return *state;
    LODCameraState* state = TOLVA_NEW(LODCameraState, kMemRenderer)(cameraInstanceID, m_Groups.size());
    m_CameraStates.push_back(state);
    return *state;
}

// The result points into the camera's state and owns nothing. It holds until a group is added or
// the state is freed by RemoveCamera or GarbageCollectCameraStates.
LODSelectionResult LODGroupManager::CalculatePerCameraLODMasks(int32_t cameraInstanceID,
                                                               const LODParameters& parameters, float deltaTime)
{
    LODCameraState& state = FindOrCreateCameraState(cameraInstanceID);
    const double now = GetTimeSinceStartup();
    // A camera culled twice in one frame (two stereo eyes) keeps its first result.
    if (now - state.lastUpdate > 0.001)
    {
        state.lastUpdate = now;
        // Dividing by 360 instead of 180 gives half the view angle in radians. A 90 degree view
        // with bias 1 has scale 2, so a group 10 units away gets c = 20; bias 2 halves that and
        // keeps finer levels longer. In an orthographic view distance plays no part and all groups
        // share one c.
        const float scale = parameters.isOrthographic
                                ? 2.0f * parameters.orthoSize / m_LODBias
                                : 2.0f * std::tan(parameters.fieldOfView * float(M_PI) / 360.0f) / m_LODBias;
        // Only the shift needs the clamp. CalculateLODMask gets the raw level and handles both
        // ends itself: below 0 it starts at level 0, and a level at or past the group's count
        // culls the group.
        const int32_t maximumLOD = std::clamp(m_MaximumLODLevel, 0, kMaximumLODLevels - 1);
        const uint8_t startBit = uint8_t(1u << maximumLOD);
        // The share of a cross-fade this update covers: 0.1 s of a 0.5 s duration is 0.2, so a
        // fade takes about five updates.
        const float step = deltaTime / m_CrossFadeAnimationDuration;
        for (size_t i = 1; i < m_Groups.size(); ++i)
        {
            const LODGroupData& group = m_Groups[i];
            const float c = parameters.isOrthographic
                                ? scale
                                : scale * Magnitude(group.worldReferencePoint - parameters.cameraPosition);
            CalculateLODMask(group, m_MaximumLODLevel, startBit, state.masks[i], state.fades[i], c, step);
        }
    }
    LODSelectionResult result;
    result.masks = state.masks.data();
    result.fades = state.fades.data();
    result.count = state.masks.size();
    return result;
}

// A camera whose state was freed starts over with empty masks when it is next culled, so its
// levels appear without a fade. The order of the states is not kept.
void LODGroupManager::GarbageCollectCameraStates()
{
    const double now = GetTimeSinceStartup();
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        if (now - m_CameraStates[i]->lastUpdate > double(m_CrossFadeAnimationDuration))
        {
            TOLVA_DELETE(m_CameraStates[i], kMemRenderer);
            m_CameraStates[i] = m_CameraStates.back();
            m_CameraStates.pop_back();
            continue; // the moved state is looked at next
        }
        ++i;
    }
}

void LODGroupManager::RemoveCamera(int32_t cameraInstanceID)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
    {
        if (m_CameraStates[i]->cameraInstanceID != cameraInstanceID)
            continue;
        TOLVA_DELETE(m_CameraStates[i], kMemRenderer);
        m_CameraStates[i] = m_CameraStates.back();
        m_CameraStates.pop_back();
        return;
    }
}

// ---- Selection --------------------------------------------------------------------------------

void CalculateLODMask(const LODGroupData& group, int32_t maximumLOD, uint8_t startBit, uint8_t& mask, float& fade,
                      float c, float step)
{
    if (group.forcedMask != 0)
    {
        mask = group.forcedMask;
        fade = 0.0f;
        return;
    }
    // Reached when every level is finer than the maximum allows, or when the group is too far
    // away. Without an animated last level the group vanishes at once.
    if (group.lodCount <= maximumLOD || c >= group.cullDistance)
    {
        const int32_t last = group.lodCount - 1;
        const bool lastAnimated = last >= 0 && group.lodCount <= kMaximumLODLevels - 1 &&
                                  IsAnimatedMarker(BitsFromFloat(group.fades[last]));
        if (!lastAnimated)
        {
            mask = 0;
            fade = 0.0f;
            return;
        }
        // The culled state is the bit past the last level; no renderer carries it.
        const uint8_t culledBit = uint8_t(1u << group.lodCount);
        const uint8_t lastBit = uint8_t(1u << last);
        if (step <= 0.0f)
        {
            mask = culledBit;
            fade = 0.0f;
            return;
        }
        // With three levels the last bit is 4 and the culled bit 8: mask 4 becomes 12 with fade 1,
        // the fade then drops by step each update, and at 0 the mask is 8. Any other earlier mask
        // goes straight to 8.
        if (mask == lastBit)
        {
            mask = uint8_t(lastBit | culledBit);
            fade = 1.0f;
            return;
        }
        if (mask == uint8_t(lastBit | culledBit))
        {
            fade -= step;
            if (fade > 0.0f)
                return;
        }
        mask = culledBit;
        fade = 0.0f;
        return;
    }

    // The bit and the loop index move together, so startBit must be the bit of the level the loop
    // starts at.
    uint8_t bit = startBit;
    int32_t found = -1;
    for (int32_t i = std::max(maximumLOD, 0); i < group.lodCount; ++i, bit = uint8_t(bit << 1))
    {
        // A distance equal to the threshold already belongs to the next level: with thresholds 2,
        // 4 and 8, c = 4 selects LOD 2. The cull test treats equality the same way.
        if (group.distances[i] > c)
        {
            found = i;
            break;
        }
    }
    // Possible although c is below cullDistance, because that maximum also counts the levels
    // skipped by maximumLOD.
    if (found < 0)
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    const float f = group.distances[found];
    const float g = group.fades[found];
    const uint32_t gBits = BitsFromFloat(g);
    if (g > 0.0f)
    {
        // Within the band both levels show, and the fade falls from 1 to 0 toward the threshold:
        // with threshold 4 and width 1, c = 3.25 gives 0.75. Level 7 never has a width, so the
        // shifted bit stays in the byte.
        if (f - c < g)
        {
            mask = uint8_t(bit | (bit << 1));
            fade = (f - c) / g;
        }
        else
        {
            mask = bit;
            fade = 0.0f;
        }
        return;
    }
    if (gBits == kLODFadeInsideLevel)
    {
        mask = bit;
        // Level 0 has no earlier threshold and starts at worldSize, the distance at full screen
        // height. Between 2 and 4, c = 3 gives 0.5. Only one bit is set, which tells
        // CalculateLODFade that this is progress inside a level.
        const float h = found == 0 ? group.worldSize : group.distances[found - 1];
        fade = (c - h) / (f - h);
        return;
    }
    // When no transition applies, the level is shown at once and unfaded, as below.
    if (IsAnimatedMarker(gBits) && CalculateAnimatedCrossFade(gBits, bit, mask, fade, step))
        return;
    mask = bit;
    fade = 0.0f;
}

// In a two-level mask the fade is the weight of the finer level. Moving to a coarser level
// therefore counts down from 1, and moving to a finer one counts up from 0. Because both
// directions use the same mask, a camera that turns back in mid-fade continues from the current
// value.
bool CalculateAnimatedCrossFade(uint32_t marker, uint8_t bit, uint8_t& mask, float& fade, float step)
{
    if (step <= 0.0f)
        return false;
    if (marker == kLODFadeAnimatedFromPrevious)
    {
        const uint8_t both = uint8_t(bit | (bit >> 1));
        // Toward LOD 1 (bit 2), mask 1 becomes 3 with fade 1, then ends as 2 when the fade reaches
        // 0.
        if (mask == uint8_t(bit >> 1))
        {
            mask = both;
            fade = 1.0f;
            return true;
        }
        if (mask == both)
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = bit;
                fade = 0.0f;
            }
            return true;
        }
    }
    if (bit == 0x80)
        return false;
    const uint8_t next = uint8_t(bit << 1);
    // Coming back from the coarser level, or from the culled bit after the last one: toward LOD 1,
    // mask 4 becomes 6 with fade 0 and ends as 2 at 1.
    if (mask == next)
    {
        mask = uint8_t(bit | next);
        fade = 0.0f;
        return true;
    }
    if (mask == uint8_t(bit | next))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = bit;
            fade = 0.0f;
        }
        return true;
    }
    // The level is already settled, or the camera jumped past a neighbour; the caller then sets
    // the level directly.
    return false;
}

float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float groupFade)
{
    const int bits = BitCount(groupMask);
    // Progress inside a level comes out negative, which keeps it apart from a cross-fade between
    // two levels. The minimum turns a negative progress, met closer than level 0's start, into 0.
    if (bits == 1)
        return std::min(-groupFade, 0.0f);
    // A renderer that belongs to both visible levels must not fade between them. An empty mask
    // ends here too, as do forced masks of more than two levels.
    if ((groupMask & ~rendererMask) == 0 || bits > 2)
        return 0.0f;
    // Never exactly 0, 0.5 or 1.
    const float clamped = groupFade <= 0.5f ? std::clamp(groupFade, 0.001f, 0.499f) : std::clamp(groupFade, 0.501f, 0.999f);
    // The shift finds renderers of the coarser level, which get the remainder: mask 3 with fade
    // 0.75 gives 0.75 for LOD 0 and 0.25 for LOD 1.
    return (groupMask & (rendererMask >> 1)) != 0 ? 1.0f - clamped : clamped;
}

// ---- The global manager ------------------------------------------------------------------------

LODGroupManager* GetLODGroupManager()
{
    return gLODGroupManager;
}

void InitializeLODGroupManager()
{
    if (gLODGroupManager != nullptr)
        return;
    gLODGroupManager = TOLVA_NEW(LODGroupManager, kMemRenderer)();
    InstallCameraLibraryServices();
    // Without a dispatch both system indices stay -1, and the later drain and clean-up skip them.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        gLODGroupManager->m_Dispatch = dispatch;
        gLODGroupManager->m_PositionSystem =
            dispatch->RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation));
        gLODGroupManager->m_ScaleSystem = dispatch->RegisterSystem(1u << kInterestScale);
    }
}

void CleanupLODGroupManager()
{
    if (gLODGroupManager == nullptr)
        return;
    // Only from the dispatch the systems were registered with: a later one may have given
    // the same indices to others.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    // Must come before the delete, as the indices are stored in the manager.
    if (dispatch != nullptr && dispatch == gLODGroupManager->m_Dispatch)
    {
        if (gLODGroupManager->m_PositionSystem >= 0)
            dispatch->UnregisterSystem(gLODGroupManager->m_PositionSystem);
        if (gLODGroupManager->m_ScaleSystem >= 0)
            dispatch->UnregisterSystem(gLODGroupManager->m_ScaleSystem);
    }
    TOLVA_DELETE(gLODGroupManager, kMemRenderer);
    gLODGroupManager = nullptr;
    RemoveCameraLibraryServices();
}

float CalculateNodeLODFade(const LODSelectionResult* lodData, const SceneNode& node)
{
    if (lodData == nullptr)
        return 0.0f;
    // The array needs an entry for every manager index a node can hold. Nodes in slot 0 get 0,
    // since selection starts at slot 1 and leaves that mask empty.
    const LODSelectionResult& result = lodData[node.lodGroupManagerIndex];
    const uint32_t index = node.GetLODGroupIndex();
    if (index >= result.count)
        return 0.0f;
    return ::CalculateLODFade(node.lodMask, result.masks[index], result.fades[index]);
}

// Replaces whatever the list held. Its single entry is null while the global manager does not
// exist.
void CollectLODGroupManagers(std::vector<LODGroupManager*>& managers)
{
    // Only the global manager exists: no scene-culling extension adds its own.
    managers.assign(1, gLODGroupManager);
}
