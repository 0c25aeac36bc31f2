#pragma once
// The player's start-up and shutdown, as the program's entry points drive them:
//   PlayerRuntimeStaticInitialize, (scripting runtime start), PlayerInitEngineNoGraphics,
//   (graphics device), PlayerInitEngineGraphics, PlayerStartFirstScene, frames,
//   PlayerCleanup, (device release), PlayerRuntimeStaticCleanup.
// A stage that fails prints one console line and returns false; the caller prints its own
// line and ends the process. Everything here runs on the main thread.
#include <cstdint>

class AsyncOperation;

// The class registration of the whole program (every library's engine classes), run by
// InitializeEngine when the object model is not up yet. Without one the player registers
// the files and player libraries' classes.
typedef void (*EngineClassRegistration)();
void SetEngineClassRegistration(EngineClassRegistration registration);
// The program's whole class list (the non-object types, then every engine class in the
// build's order); when set, InitializeEngine runs it instead of the object library's own
// classes and the registration above.
void SetEngineClassList(EngineClassRegistration classList);

// The core's static initialisation with the files and player libraries' runtime entries
// (the virtual file system first of all, the asset-reference storage, the component
// requirement tables). Both run once; the clean-up only after the initialisation.
void PlayerRuntimeStaticInitialize();
void PlayerRuntimeStaticCleanup();

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder);
bool InitializeEngine();
// The remap of the default resources to the file in the Data folder.
void LoadDefaultResources(const char* dataFolder);
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
// The job system of a player run: the engine's graphics initialisation starts it when no
// queue exists yet; this stops and frees the one it started (after every object is gone).
void StopPlayerJobSystem();
bool AreBuiltinResourcesReady();

// The first scene's load operation when async (the caller holds one reference), else null.
AsyncOperation* PlayerStartFirstScene(bool async);
AsyncOperation* PlayerLoadFirstScene(bool async);

// The request the first scene is loaded with.
struct FirstSceneRequest
{
    const char* levelName;        // "level0"
    const char* sharedAssetsName; // "sharedassets0.assets"
    int32_t priority;             // 0
    int32_t loadMode;             // 2
};
const FirstSceneRequest& GetFirstSceneRequest();

// False when the quit was refused (pause state back to 0, nothing shut down).
bool PlayerCleanup(bool force);
void ShutdownEngine();
void ShutdownEngineGraphics();
void DestroyAllObjectsAtShutdown();

// The scene loader's hooks around a single-mode load.
void DestroySceneObjectsForLoad();
void ResetAfterSceneLoad();

inline constexpr char kNoGlobalGameManagersMessage[] = "No GlobalGameManagers file was found at %s, quitting player!\n";
inline constexpr char kEarlySettingsFailedMessage[] = "PlayerInitEngineNoGraphics settings: %s\n";
inline constexpr char kInitializeEngineFailedMessage[] = "PlayerInitEngineNoGraphics: InitializeEngine failed\n";
inline constexpr char kInitializeEngineGraphicsFailedMessage[] = "PlayerInitEngineGraphics: InitializeEngineGraphics failed\n";
inline constexpr char kGPUNotSupportedMessage[] = "PlayerInitEngineGraphics: GPU not supported; %s\n";
inline constexpr char kRemainingSettingsFailedMessage[] = "PlayerInitEngineGraphics: %s\n";
inline constexpr char kEngineVersionMessage[] = "Initialize engine version: %s\n";
inline constexpr char kUnloadTimeMessage[] = "UnloadTime: %f ms\n";
