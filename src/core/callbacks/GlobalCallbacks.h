#pragma once
// The one record of engine-wide notification points. Subsystems register with
// CallbackArray::Register; the owner of each point invokes it.
#include <cstdint>

#include "core/callbacks/CallbackArray.h"
#include "core/logging/Log.h"

class GameObject;
class LoadedObjectQueues;
class UnusedAssetCollector;
struct MonoScriptCache;

struct GlobalCallbacks
{
    // Log callbacks: (entry, log type, called on the main thread).
    CallbackArray3<const LogEntry&, LogType, bool> logCallbacks;
    // The preload thread invokes this before each operation.
    CallbackArray loadingThreadTick;
    CallbackArray1<bool> loadingActivity;
    CallbackArray1<bool> pauseChanged;
    CallbackArray lowMemory;
    CallbackArray1<UnusedAssetCollector&> unusedAssetRoots;
    // Scene handles are the int32 handles of runtime scenes.
    CallbackArray1<int32_t> sceneUnloaded;
    CallbackArray2<int32_t, int32_t> activeSceneChanged; // previous, new
    CallbackArray1<GameObject*> sceneRootAdded;
    CallbackArray2<int32_t, int32_t> scenesMerged; // source, destination
    CallbackArray3<int32_t, LoadedObjectQueues&, int32_t> beforeAwakeOfSceneLoad; // scene, awake queue, mode
    CallbackArray3<int32_t, LoadedObjectQueues&, int32_t> afterAwakeOfSceneLoad;
    CallbackArray didLoadScene;
    // The graphics start-up invokes this just before the device is made.
    CallbackArray initializingGraphics;
    // Invoked once the device has filled the graphics capabilities.
    CallbackArray graphicsCapsReady;
    // Native plug-ins' device-event callbacks: (event type; 0 is the initialise event).
    CallbackArray1<int32_t> pluginDeviceEvents;
    // The MonoManager invokes this at the end of loading, when managed code is usable.
    CallbackArray domainReady;
    // Every newly built script message cache; listeners may set its animation flags.
    CallbackArray1<MonoScriptCache*> scriptCacheCreated;
    // Managed class and method handles are about to become invalid (runtime shutdown):
    // caches keyed by them empty themselves here.
    CallbackArray scriptingDomainUnloading;

    // Start-up and shutdown of the player, in the order they are raised.
    // At the end of a successful PlayerInitEngineNoGraphics: the early settings are loaded.
    CallbackArray initializedEngineNoGraphics;
    // At the end of the engine's graphics initialisation.
    CallbackArray engineGraphicsInitialized;
    // At the end of a successful PlayerInitEngineGraphics.
    CallbackArray initializedEngineGraphics;
    // By PlayerStartFirstScene, before the first scene loads.
    CallbackArray beforeFirstSceneLoad;
    // Never raised by the player; its registrants clear state a play session leaves behind.
    CallbackArray exitPlayMode;
    // At the start of PlayerCleanup once the quit goes ahead.
    CallbackArray playerQuitting;
    // The shutdown's object destruction: at its start, after the scene objects, at its end.
    CallbackArray beforeShutdownObjectDestruction;
    CallbackArray afterShutdownSceneObjectsDestroyed;
    CallbackArray afterShutdownObjectsDestroyed;
    // A single-mode scene load: after the replaced scenes' objects are destroyed, and when
    // the new scene is integrated (before the post-load resets).
    CallbackArray afterUnloadedSceneObjectsDestroyed;
    CallbackArray sceneIntegrationFinished;

    static GlobalCallbacks& Get();
};
