// Camera culling: the pre-cull events, the culling parameters, the scene's five source lists
// and LOD selection, and the jobs that fill the culling results.
#include <algorithm>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "camera/culling/CullingCallbacks.h"
#include "camera/culling/RendererCulling.h"
#include "camera/lod/LODGroupManager.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/RenderManager.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "files/scenes/RuntimeScene.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "core/memory/MemoryManager.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "graphics/scene/IntermediateRenderers.h"
#include "graphics/scene/RendererScene.h"
#include "objects/base/ContextLog.h"
#include "objects/gameobject/GameObject.h"
#include "player/time/TimeManager.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
constexpr char kRecursiveCullingMessage[] = "Recursive culling with the same camera is not possible.";

// Compares the pointer without following it, so it may be called after the camera is destroyed.
// The id must have been copied beforehand, because reading it from a destroyed camera would touch
// freed memory.
bool CameraStillExists(int32_t id, const Camera* camera)
{
    return dynamic_instanceID_cast<Camera>(id) == camera;
}
} // namespace

// Unless extraFlags contains kCullIgnoreEnabled, a camera that is disabled or on an inactive
// object is rejected after its pre-cull events.
void Camera::CullWithDefaultOptions(CullResults& results, uint32_t extraFlags)
{
    CullingOptions options;
    options.camera = this;
    options.flags = kCullShadows | extraFlags | (m_OcclusionCulling ? kCullOcclusion : 0u);
    Cull(options, results, true);
}

// Culls even when the camera is disabled. Without a replacement shader the tag is forced to 0, and
// Cull then falls back to the camera's own replacement shader if it has one.
void Camera::CustomCull(CullResults& results, Shader* replacementShader, int32_t replacementTag)
{
    CullingOptions options;
    options.camera = this;
    options.replacementShader = replacementShader;
    options.replacementTag = replacementShader != nullptr ? replacementTag : 0;
    options.flags = kCullIgnoreEnabled | kCullShadows | (m_OcclusionCulling ? kCullOcclusion : 0u);
    Cull(options, results, true);
}

// Runs the pre-cull handlers and reports whether culling may go on. Handlers can run arbitrary
// script, so false means that the camera was destroyed or, unless the flags ignore it, is no
// longer enabled and active. After false the caller must not touch the camera's members.
bool Camera::OnPreCullEvents(uint32_t optionFlags)
{
    RenderManager* manager = GetRenderManager();
    // The current camera is remembered by id, since a handler may destroy it; the id is resolved
    // again when it is restored.
    const int32_t savedCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    CameraStackRenderingState* savedState = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    const int32_t id = GetInstanceID();

    MessageData data;
    SendMessageAny(kOnPreCull, data);
    // The message may already have destroyed the camera, so it is looked up before the script
    // event and once more after it.
    if (CameraStillExists(id, this))
        GetCameraScriptEvents().FireOnPreCull(*this);
    if (!CameraStillExists(id, this))
        return false;
    // Checked after the events, so a handler that switches the camera off cancels this cull.
    if ((optionFlags & kCullIgnoreEnabled) == 0)
    {
        const GameObject* go = GetGameObjectPtr();
        if (go == nullptr || !go->IsActive() || !GetEnabled())
            return false;
    }
    // A handler that rendered another camera leaves the current camera as it found it.
    if (manager != nullptr && manager == GetRenderManager() && manager->GetCurrentCameraID() != savedCamera)
        manager->SetCurrentCamera(dynamic_instanceID_cast<Camera>(savedCamera), savedState);
    return true;
}

// Runs the whole cull: events, parameters, source lists, replacement shader, shadow setup, then
// the jobs and their callbacks. The culled flag is set on the last step alone and is not cleared
// here, so a caller that tests it must pass results in which it starts out false.
void Camera::Cull(const CullingOptions& options, CullResults& results, bool sendPreCull)
{
    if (m_IsCulling)
    {
        LogErrorWithContext(this, kRecursiveCullingMessage);
        return;
    }
    // Comes before the events, so a camera that cannot render sends none.
    if (!IsValidToRender())
        return;
    if (sendPreCull && !OnPreCullEvents(options.flags))
        return;
    // Copied while the camera is known to exist; the checks after the callbacks below depend on
    // this copy. Those that find the camera gone return without resetting m_IsCulling, because the
    // member went with it.
    const int32_t id = GetInstanceID();
    m_IsCulling = true;
    PrepareCullingParameters(options, CalculateRenderingPath(), results);
    CameraRenderingParams params;
    ExtractCameraRenderingParams(params);
    // No occlusion system or scene-culling extension exists on this platform.
    // Culling-group events reach scripts, which may destroy the camera or add renderers: they
    // run before the scene's arrays are handed to the culling jobs.
    GetLightingServices().CullCullingGroups(results.sceneCullingParameters, id);
    if (!CameraStillExists(id, this))
        return;
    // Must come before CullScene, which stores raw pointers to the scene's arrays and their
    // counts. Applying pending changes afterwards could leave those out of date.
    UpdateChangedRenderers();
    CullScene(params, results);

    // A shader passed in the options wins over the camera's own, and with neither the fields are
    // cleared, so reused results carry nothing over from an earlier cull. The options hold a tag
    // id already, whereas the camera's own tag is converted here. This has to precede the shadow
    // setup, which reads the chosen shader from results.
    if (options.replacementShader != nullptr)
    {
        results.replacementShader = options.replacementShader;
        results.replacementTag = options.replacementTag;
    }
    else if (Shader* own = dynamic_instanceID_cast<Shader>(m_ReplacementShader))
    {
        results.replacementShader = own;
        results.replacementTag = GetShaderTagID(m_ReplacementTag);
    }
    else
    {
        results.replacementShader = nullptr;
        results.replacementTag = 0;
    }

    if ((options.flags & kCullShadows) != 0)
    {
        const QualitySettings* quality = GetQualitySettings();
        // Shadows reach no further than the far plane: a far clip of 1000 and a quality distance
        // of 150 give 150. Without quality settings the distance is 0.
        const float qualityDistance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
        const bool stableFit = quality != nullptr && quality->GetCurrent().shadowProjection == 1;
        results.shadowCullData = TOLVA_NEW(ShadowCullData, kMemTempJobAlloc)();
        SetupShadowCullData(params, results.replacementShader, results.replacementTag, stableFit,
                            std::min(m_FarClip, qualityDistance), *results.shadowCullData);
    }
    FinishCulling(params, results);
    // A receiver of "OnWillRenderObject" may have destroyed the camera: nothing is rendered.
    if (!CameraStillExists(id, this))
        return;
    // Reached when the camera outlived all callbacks, so its members may be written again.
    results.culled = true;
    m_IsCulling = false;
}

// The scene is stored as a handle and looked up on each call, so no pointer to it is kept. Handle
// 0 means that no scene was set, and the result is then null.
RuntimeScene* Camera::GetCullingScene() const
{
    RuntimeSceneManager* scenes = m_CullingScene != 0 ? GetRuntimeSceneManagerPtr() : nullptr;
    return scenes != nullptr ? scenes->GetSceneByHandle(m_CullingScene) : nullptr;
}

void Camera::SetCullingScene(const RuntimeScene* scene) { m_CullingScene = scene != nullptr ? scene->GetHandle() : 0; }

// Without a culling scene the default mask applies.
uint64_t Camera::GetSceneCullingMask() const
{
    const RuntimeScene* scene = GetCullingScene();
    return scene != nullptr ? scene->GetSceneCullingMask() : CullingParameters::kDefaultSceneMask;
}

// Fills the parameters that the culling groups, the LOD selection and the jobs read later, so it
// runs before all of them. The light flags are reset for the new cull.
void Camera::PrepareCullingParameters(const CullingOptions& options, int32_t renderingPath, CullResults& results)
{
    SceneCullingParameters& parameters = results.sceneCullingParameters;
    results.hasLights = false;
    results.hasShadowCastingMainLight = false;
    CalculateCullingParameters(parameters);
    parameters.sceneMask = GetSceneCullingMask();
    // Has to follow CalculateCullingParameters, because it copies the normal of a plane from the
    // parameters computed there.
    parameters.layerCullNormal = parameters.cullingPlanes[5].normal;
    parameters.occlusionData = nullptr;
    parameters.extraOcclusionData = options.extraOcclusionData;
    parameters.shadows = (options.flags & kCullShadows) != 0;
    parameters.stereo = (options.flags & kCullStereo) != 0;
    // In shadowmask mode 0 (also without quality settings) the mask alone shadows lightmapped
    // objects from mixed lights: their casters are left out.
    const QualitySettings* quality = GetQualitySettings();
    parameters.shadowMask = (quality == nullptr || quality->GetCurrent().shadowmaskMode == 0) &&
                            GetLightingServices().UsesShadowmaskLightmaps();
    parameters.renderingPath = renderingPath;
    results.extraValue = options.extraValue;
    results.occlusionActive = false;
}

// Describes the five source lists by pointer and count without copying them. The scene's arrays
// must therefore stay in place until the culling jobs have finished.
void Camera::CullScene(const CameraRenderingParams&, CullResults& results)
{
    SceneCullingParameters& parameters = results.sceneCullingParameters;
    RendererScene& scene = GetRendererScene();
    parameters.sources[kCullStaticRenderers] = {scene.GetStaticBoundingBoxes(), scene.GetStaticSceneNodes(),
                                                scene.GetStaticObjectCount()};
    parameters.sources[kCullDynamicRenderers] = {scene.GetDynamicBoundingBoxes(), scene.GetDynamicSceneNodes(),
                                                 scene.GetDynamicObjectCount()};
    IntermediateRenderers& global = scene.GetIntermediateRenderers();
    parameters.sources[kCullSceneIntermediateRenderers] = {global.GetBoundingBoxes(), global.GetSceneNodes(),
                                                           int32_t(global.GetRendererCount())};
    // Starts as an empty source, since this camera may have no intermediate renderers of its own.
    parameters.sources[kCullCameraIntermediateRenderers] = CullingSource();
    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
        if (IntermediateRenderers* own = perCamera->GetRenderers(GetInstanceID()))
            parameters.sources[kCullCameraIntermediateRenderers] = {own->GetBoundingBoxes(), own->GetSceneNodes(),
                                                                    int32_t(own->GetRendererCount())};
    parameters.sources[kCullExtensionRenderers] = CullingSource();
    // Runs after all sources are set, because each visible list is sized from the count of its
    // source.
    for (int32_t list = 0; list < kCullSourceListCount; ++list)
        results.AllocateVisible(list, parameters.sources[list].count);
    CullLODGroups(results);
}

// Stores one LOD result per manager at the manager's own index. A null manager gets a default
// result instead of being skipped, which keeps later indices aligned.
void Camera::CullLODGroups(CullResults& results)
{
    std::vector<LODGroupManager*> managers;
    CollectLODGroupManagers(managers);
    results.lodData.resize_initialized(managers.size());
    const TimeManager* time = GetTimeManager();
    // Without a time manager no time passes for the LOD selection.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        LODGroupManager* manager = managers[i];
        if (manager == nullptr)
        {
            results.lodData[i] = LODSelectionResult();
            continue;
        }
        // Changed groups are brought up to date before the masks are calculated from them, and
        // camera states are collected only after this camera's selection is done.
        manager->UpdateChangedLODGroups();
        results.lodData[i] = manager->CalculatePerCameraLODMasks(GetInstanceID(), results.sceneCullingParameters.lodParameters,
                                                                 deltaTime);
        manager->GarbageCollectCameraStates();
    }
    // Points into results.lodData, so that array must not be resized while the parameters are in
    // use. It was given its final size before the loop.
    results.sceneCullingParameters.lodData = results.lodData.empty() ? nullptr : results.lodData.data();
    results.sceneCullingParameters.lodDataCount = int32_t(results.lodData.size());
}

// Schedules the jobs, waits for them, and then calls the receivers on this thread. The camera may
// be destroyed by a receiver, so the caller has to check for it again afterwards.
void Camera::FinishCulling(const CameraRenderingParams& params, CullResults& results)
{
    ScheduleRendererCullingJobs(results, JobWaitHandle());
    ScheduleCullingCallbackJobs(results);
    // Light culling is scheduled before the wait below, and is left out when the options did not
    // ask for shadows.
    if (results.sceneCullingParameters.shadows)
        ScheduleLightCulling(results.sceneCullingParameters, results);
    WaitForJobCompletion(results.sceneCullingFence);
    // The callback jobs read the renderers, which the culling-finished receivers may destroy:
    // they finish first.
    WaitForJobCompletion(results.callbackFence);
    // Taken before the first receiver runs, for the check that follows them.
    const int32_t id = GetInstanceID();
    // The lists point into the renderer scene: it keeps its slots until the receivers are done.
    RendererScene& scene = GetRendererScene();
    // Every way out from here has to set this back to false, including the early return for a
    // destroyed camera.
    scene.SetCallbackDepth(true);
    InvokeCullingFinishedCallbacks(results);
    SendOnWillRenderObject(results.willRenderObject.data(), int32_t(results.willRenderObject.size()));
    // Receivers may have moved renderers.
    UpdateChangedRenderers();
    if (!CameraStillExists(id, this))
    {
        // The scene is not owned by the camera, so it can still be reset here.
        scene.SetCallbackDepth(false);
        return;
    }
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    // The list is rebuilt for each type just before its callback, so renderers destroyed by an
    // earlier callback are filtered out. A type with no live renderers gets no call. The loop
    // reads params and results but none of the camera's members.
    for (int32_t type = 0; type < kRendererTypeCulledCount; ++type)
    {
        renderers.clear();
        for (const SceneNode* node : results.rendererTypeCulled[type])
            if (IsLiveSceneNode(*node))
                renderers.push_back(node->renderer);
        if (!renderers.empty())
            callbacks.rendererTypeCulled[type].Invoke(renderers.data(), int32_t(renderers.size()), params, params.worldToCamera);
    }
    scene.SetCallbackDepth(false);
}
