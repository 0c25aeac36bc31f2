#pragma once
// Game managers: project-wide (GlobalGameManager, loaded from the global managers file) and
// per-scene (LevelGameManager) settings and services, each reached through a fixed slot of
// a 28-entry table rather than by searching.
//
// The table is main-thread state: set during start-up and scene loads, read afterwards.
#include <string>

#include "objects/base/Object.h"

enum ManagerContext : int
{
    kPlayerSettingsIndex = 0,
    kInputManagerIndex = 1,
    kTagManagerIndex = 2,
    kAudioManagerIndex = 3,
    kScriptMapperIndex = 4,
    kScriptManagerIndex = 5, // "MonoManager"
    kGraphicsSettingsIndex = 6,
    kTimeManagerIndex = 7,
    kDelayedCallManagerIndex = 8,
    kPhysicsManagerIndex = 9,
    kBuildSettingsIndex = 10,
    kQualitySettingsIndex = 11,
    kResourceManagerIndex = 12,
    kNetworkManagerIndex = 13,
    kMasterServerInterfaceIndex = 14,
    kNavMeshProjectSettingsIndex = 15,
    kPhysics2DSettingsIndex = 16,
    kClusterInputManagerIndex = 17,
    kRuntimeInitializeOnLoadManagerIndex = 18,
    kCloudWebServicesManagerIndex = 19,
    kTolvaAnalyticsManagerIndex = 20,
    kTolvaConnectSettingsIndex = 21,
    kCrashReportManagerIndex = 22,
    kPerformanceReportingManagerIndex = 23,
    kGlobalManagerCount = 24,
    kOcclusionCullingSettingsIndex = 24,
    kRenderSettingsIndex = 25,
    kLightmapSettingsIndex = 26,
    kNavMeshSettingsIndex = 27,
    kManagerCount = 28,
};

class GameManager : public Object
{
    TOLVA_DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    // Clears every table entry that points at this manager.
    void MainThreadCleanup() override;

    // Slots after Object's.
    virtual bool IsGameManagerObject() const { return true; }
    // Networking hooks, called on entries 13 and 14; only the networking managers act.
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
    // The error text of a read that refused the stored data (the manager is then unusable
    // and loading the global managers fails with it); null when the data was accepted.
    virtual const char* GetLoadFailure() const { return nullptr; }
};

class GlobalGameManager : public GameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetType()->className; }
};

class LevelGameManager : public GameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetType()->className; }
};

struct GameManagerTable
{
    GameManager* managers[kManagerCount];
    const RuntimeTypeInfo* managerTypes[kManagerCount];
};

GameManagerTable& GetGameManagerTable();
GameManager* GetGameManagerByIndex(int index);
bool IsGameManagerLoaded(int index);
void SetGameManagerByIndex(int index, GameManager* manager);
// The class name each slot expects ("PlayerSettings", "InputManager", ...).
const char* GetGameManagerSlotName(int index);

// Fills the expected class of each slot by exact name lookup; called once the runtime type
// table is built. Slots whose class is not registered keep a null type.
void InitializeGameManagerTypes();

// The two start-up steps that load the global managers. Each returns an error text, empty
// on success.
std::string LoadEarlyGlobalGameManagers(const char* path);
std::string LoadRemainingGlobalGameManagers(const char* path, const char* assetsPath, uint32_t slotMask);

class PreloadData;
