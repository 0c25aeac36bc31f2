#pragma once
// The one record of engine-wide notification points. Subsystems register with
// CallbackArray::Register; the owner of each point invokes it. The set and its order are
// fixed; a list that nothing raises is left out. The register-once idiom, for set-ups that
// may run more than once: `if (!list.IsRegistered(&f)) list.Register(&f);`.
#include <cstdint>

#include "core/callbacks/CallbackArray.h"
#include "core/logging/Log.h"

class BaseRenderer;
class Camera;
class GameObject;
class LoadedObjectQueues;
class UnusedAssetCollector;
struct CameraRenderingParams;
struct CullResults;
struct CullingParameters;
struct ExtraCulledLights;
struct LightCullingInput;
struct LightCullingJobData;
struct Matrix4x4f;

// What the script-class-cache listeners see of a newly built script message cache: its
// managed class and the two animation flag bytes they may set.
struct ScriptClassCacheMarks
{
    const void* scriptClass = nullptr;
    uint8_t isStateMachineBehaviour = 0;
    uint8_t sharedBetweenAnimators = 0;
};

// Renderer types with their own culled list.
constexpr int kRendererTypeCulledCount = 12;

struct GlobalCallbacks
{
    // Scene handles are the int32 handles of runtime scenes.
    // After a load that replaced the loaded scenes, once the new scene is integrated.
    CallbackArray afterReplacingSceneLoad;
    CallbackArrayWithArg<int32_t> sceneUnloaded;
    // After the replaced scenes' objects are destroyed.
    CallbackArray afterUnloadedSceneObjectsDestroyed;
    // On the preload thread, each time it wakes for work.
    CallbackArray preloadThreadWake;
    CallbackArray3<int32_t, LoadedObjectQueues&, int32_t> sceneLoadedBeforeAwake; // scene, awake queue, mode
    CallbackArray3<int32_t, LoadedObjectQueues&, int32_t> sceneLoadedAfterAwake;
    CallbackArrayWithArg<GameObject*> rootGameObjectAddedToScene;
    CallbackArrayWithArg<UnusedAssetCollector&> collectUnusedAssetRoots;
    // Every newly built script message cache; listeners may set its animation flags.
    CallbackArrayWithArg<ScriptClassCacheMarks&> scriptCacheBuilt;
    // At the end of a scene load, before the post-load updates.
    CallbackArray sceneIntegrationFinished;

    // Start-up of the player, in the order it is raised.
    // At the end of a successful PlayerInitEngineNoGraphics: the early settings are loaded.
    CallbackArray initializedEngineNoGraphics;
    // The graphics start-up invokes this just before the device is made.
    CallbackArray beforeGfxDeviceCreation;
    // At the end of the engine's graphics initialisation.
    CallbackArray engineGraphicsInitialized;
    // At the end of a successful PlayerInitEngineGraphics.
    CallbackArray initializedEngineGraphics;
    // Invoked once the device has filled the graphics capabilities.
    CallbackArray graphicsCapsInitialized;

    // The shutdown's object destruction: at its start, after the scene objects, at its end.
    CallbackArray beforeShutdownObjectDestruction;
    CallbackArray afterShutdownSceneObjectsDestroyed;
    CallbackArray afterShutdownObjectsDestroyed;

    // The MonoManager invokes this at the end of loading, when managed code is usable.
    CallbackArray scriptingManagersInitialized;
    // The audio manager applied a pending configuration change.
    CallbackArray audioConfigurationReset;
    // (state, session id, elapsed milliseconds) of the analytics session.
    CallbackArray3<int32_t, uint64_t, uint64_t> analyticsSessionStateChanged;
    CallbackArrayWithArg<bool> pauseStateChanged; // true when paused
    CallbackArray lowMemory;
    // At the start of PlayerCleanup once the quit goes ahead.
    CallbackArray playerQuitting;
    // Never raised by the player; its registrants clear state a play session leaves behind.
    CallbackArray exitPlayMode;
    // By PlayerStartFirstScene, before the first scene loads.
    CallbackArray beforeFirstSceneLoad;

    // Cameras and culling.
    CallbackArrayWithArg<Camera&> beforeCameraRender;
    CallbackArrayWithArg<Camera&> beforeStandaloneCameraRender;
    // After every camera and shadow-caster culling: (culling output, culling parameters).
    CallbackArray2<CullResults&, const CullingParameters&> cullingFinished;
    // Per renderer type: (renderers, count, camera rendering parameters, world-to-camera).
    // Culling collects a type's renderers only when its list is not empty.
    CallbackArray4<BaseRenderer* const*, int32_t, const CameraRenderingParams&, const Matrix4x4f&> rendererTypeCulled[kRendererTypeCulledCount];

    // Log callbacks: (entry, log type, called on the main thread); raised on the logging thread.
    CallbackArray3<const LogEntry&, LogType, bool> logMessage;
    CallbackArray2<int32_t, int32_t> activeSceneChanged; // previous, new
    CallbackArray2<int32_t, int32_t> scenesMerged;       // source, destination
    // Raised by the light culling twice, for spot lights (0) and point lights (2): (job data,
    // culling input, the list that takes extra culled lights, light type, count to add the
    // number of appended lights to). The culling runs when there are lights or this list is
    // not empty.
    CallbackArrayBase<const LightCullingJobData&, const LightCullingInput&, ExtraCulledLights&, int32_t, int32_t&>
        lightCullingExtension;
    // Whenever the light probe data changes.
    CallbackArray lightProbesChanged;
    // Repeatedly while a loaded scene is integrated or the preload thread is waited for:
    // (still busy).
    CallbackArrayWithArg<bool> loadingWaitTick;
    // The device's event dispatch, before native plug-ins get it: (event type; 0 initialises).
    CallbackArrayWithArg<int32_t> gfxDeviceEvent;

    // Managed class and method handles are about to become invalid (runtime shutdown):
    // caches keyed by them empty themselves here.
    CallbackArray scriptingDomainUnloading;

    static GlobalCallbacks& Get();
};
