#pragma once
// LOD groups: ordered lists of up to 8 levels of detail, each shown within a band of
// screen-relative heights. Per camera the manager chooses which levels of every group are
// visible (a mask byte, bit i = LOD i) and how far a cross-fade between two levels has come
// (a fade value); a renderer is drawn when its own LOD bits meet the mask, with a fade factor
// from CalculateLODFade. Distances are precomputed in world-size units, so the per-camera
// scale folds field of view, bias and orthographic size into one multiplication.
//
// The LOD group component is not registered in this system; whatever feeds groups describes
// them through LODGroupSource. Main thread, inside the culling pass; not locked.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Vector3f.h"

struct SceneNode;

class Object;
class TransformChangeDispatch;
struct LODParameters;

inline constexpr int kMaximumLODLevels = 8;

// Fade values that mark a way of fading instead of a band width (bit patterns of floats).
enum LODFadeMarker : uint32_t
{
    // -0.0: the level fades inside itself toward the next (tree fade mode).
    kLODFadeInsideLevel = 0x80000000u,
    // Animated cross-fade; 0x80000003 may also fade in from the previous, finer level.
    kLODFadeAnimated = 0x80000001u,
    kLODFadeAnimatedFromPrevious = 0x80000003u,
};

enum LODFadeMode : int32_t
{
    kLODFadeModeNone = 0,
    kLODFadeModeCrossFade = 1,
    kLODFadeModeTree = 2,
};

// What the manager reads of a LOD group.
class LODGroupSource
{
public:
    virtual ~LODGroupSource() = default;
    // The object messages about the group name.
    virtual Object* GetContextObject() = 0;
    virtual int32_t GetFadeMode() const = 0;
    virtual bool GetAnimateCrossFading() const = 0;
    virtual int32_t GetLODCount() const = 0;
    virtual float GetScreenRelativeTransitionHeight(int32_t lod) const = 0;
    virtual float GetFadeTransitionWidth(int32_t lod) const = 0;
    virtual int32_t GetRendererCount(int32_t lod) const = 0;
};

struct LODGroupData
{
    Vector3f worldReferencePoint;
    float worldSize = 0.0f;
    // At or beyond it the group is culled.
    float cullDistance = 0.0f;
    int32_t lodCount = 0;
    float distances[kMaximumLODLevels] = {};
    // 0, a band width, or an LODFadeMarker pattern.
    float fades[kMaximumLODLevels] = {};
    LODGroupSource* group = nullptr;
    // Non-zero: shown as is, without selection.
    uint8_t forcedMask = 0;
};

struct LODCameraState
{
    explicit LODCameraState(int32_t camera, size_t groups);
    int32_t cameraInstanceID;
    double lastUpdate = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

// A camera's masks and fades, one per group slot. The LOD data culling hands the render nodes
// is an array of these indexed by LOD group manager.
struct LODSelectionResult
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
};

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Slot 0 is reserved; a new group slot grows every camera state with it, masks and fades 0.
    uint32_t AddLODGroup(LODGroupSource& group, const Vector3f& worldPoint, float worldSize);
    // The slot's record rebuilt from the group.
    void UpdateLODGroupParameters(uint32_t index, LODGroupSource& group, const Vector3f& worldPoint, float worldSize);
    void SetForcedMask(uint32_t index, uint8_t mask);
    size_t GetGroupCount() const { return m_Groups.size(); }
    const LODGroupData& GetGroup(uint32_t index) const { return m_Groups[index]; }

    // Bias and maximum level from the current quality level (the stripped maximum while the
    // game world runs, when higher); once per culling pass, with the transform changes.
    void ApplyQualitySettings();
    void UpdateChangedLODGroups();

    LODSelectionResult CalculatePerCameraLODMasks(int32_t cameraInstanceID, const LODParameters& parameters,
                                                  float deltaTime);
    // Frees camera states not updated within the animation duration.
    void GarbageCollectCameraStates();
    void RemoveCamera(int32_t cameraInstanceID);
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeAnimationDuration; }
    void SetCrossFadeAnimationDuration(float seconds) { m_CrossFadeAnimationDuration = seconds; }

private:
    friend void InitializeLODGroupManager();
    friend void CleanupLODGroupManager();
    LODCameraState& FindOrCreateCameraState(int32_t cameraInstanceID);

    dynamic_array<LODGroupData> m_Groups;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_CrossFadeAnimationDuration = 0.5f;
    std::vector<LODCameraState*> m_CameraStates;
    TransformChangeDispatch* m_Dispatch = nullptr;
    int32_t m_PositionSystem = -1;
    int32_t m_ScaleSystem = -1;
};

// The global manager: made by the runtime initialisation, null before and after.
LODGroupManager* GetLODGroupManager();
// Runtime start-up and clean-up of the global manager (tests call them directly). Start-up
// also installs the renderer LOD answers of the camera services, clean-up removes them.
void InitializeLODGroupManager();
void CleanupLODGroupManager();
// The managers culling asks, by manager index; the global one in slot 0.
void CollectLODGroupManagers(std::vector<LODGroupManager*>& managers);
// The fade of a renderer with this scene node from one selection per manager (0 without).
float CalculateNodeLODFade(const LODSelectionResult* lodData, const SceneNode& node);

// One group's mask and fade for relative distance c (the previous values in, the new out).
void CalculateLODMask(const LODGroupData& group, int32_t maximumLOD, uint8_t startBit, uint8_t& mask, float& fade,
                      float c, float step);
// The animated transition toward the level of bit; false when it does not decide.
bool CalculateAnimatedCrossFade(uint32_t marker, uint8_t bit, uint8_t& mask, float& fade, float step);
// A renderer's fade factor from its LOD bits, its group's mask and fade.
float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float groupFade);
