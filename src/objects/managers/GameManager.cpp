#include "objects/managers/GameManager.h"

#include <cstdio>

#include "core/logging/Log.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"

namespace
{
constinit GameManagerTable gManagerTable = {};

const char* const kManagerSlotNames[kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface",
    "NavMeshProjectSettings", "Physics2DSettings", "ClusterInputManager", "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager", "TolvaAnalyticsManager", "TolvaConnectSettings", "CrashReportManager",
    "PerformanceReportingManager", "OcclusionCullingSettings", "RenderSettings", "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidIndex(int index) { return index >= 0 && index < kManagerCount; }

std::string FormatMissingManager(int index)
{
    char buffer[512];
    snprintf(buffer, sizeof(buffer),
             "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.",
             kManagerSlotNames[index], index);
    return buffer;
}

Object* DereferenceLocalIdentifier(PersistentManagerServices* services, const char* path, int64_t localIdentifier)
{
    if (services == nullptr)
        return nullptr;
    return PPtrToObject(services->GetInstanceIDFromPathAndLocalIdentifier(path, localIdentifier));
}
}

void GameManager::RegisterClass()
{
    RegisterObjectClass<GameManager>(ObjectClassDescription{"GameManager", "", 9, true, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GameManager)
void GlobalGameManager::RegisterClass()
{
    RegisterObjectClass<GlobalGameManager>(ObjectClassDescription{"GlobalGameManager", "", 6, true, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GlobalGameManager)
void LevelGameManager::RegisterClass()
{
    RegisterObjectClass<LevelGameManager>(ObjectClassDescription{"LevelGameManager", "", 3, true, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(LevelGameManager)

void GameManager::MainThreadCleanup()
{
    for (GameManager*& slot : gManagerTable.managers)
        if (slot == this)
            slot = nullptr;
}

GameManagerTable& GetGameManagerTable() { return gManagerTable; }

GameManager* GetGameManagerByIndex(int index)
{
    return IsValidIndex(index) ? gManagerTable.managers[index] : nullptr;
}

bool IsGameManagerLoaded(int index) { return GetGameManagerByIndex(index) != nullptr; }

void SetGameManagerByIndex(int index, GameManager* manager)
{
    if (!IsValidIndex(index))
    {
        ErrorStringMsg("Game manager index %d is outside the manager table.", index);
        return;
    }
    gManagerTable.managers[index] = manager;
}

const char* GetGameManagerSlotName(int index)
{
    return IsValidIndex(index) ? kManagerSlotNames[index] : "";
}

void InitializeGameManagerTypes()
{
    for (int i = 0; i < kManagerCount; ++i)
        gManagerTable.managerTypes[i] = FindTypeByName(kManagerSlotNames[i], false);
}

std::string LoadEarlyGlobalGameManagers(const char* path)
{
    static const int kEarlySlots[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex,
                                      kGraphicsSettingsIndex, kQualitySettingsIndex, kRuntimeInitializeOnLoadManagerIndex};
    PersistentManagerServices* services = GetPersistentManagerServices();
    for (int index : kEarlySlots)
    {
        Object* object = DereferenceLocalIdentifier(services, path, index + 1);
        if (object == nullptr || !object->Is<Object>())
        {
            gManagerTable.managers[index] = nullptr;
            return FormatMissingManager(index);
        }
        const RuntimeTypeInfo* expected = gManagerTable.managerTypes[index];
        // A slot only ever holds a manager: an object of another class family is refused
        // here rather than stored under a GameManager pointer.
        if (!object->Is<GameManager>())
        {
            gManagerTable.managers[index] = nullptr;
            return FormatMissingManager(index);
        }
        GameManager* manager = static_cast<GameManager*>(object);
        gManagerTable.managers[index] = manager;
        if (expected == nullptr || !object->IsDerivedFrom(expected))
            return FormatMissingManager(index);
        if (const char* failure = manager->GetLoadFailure())
            return failure;
    }
    return std::string();
}

std::string LoadRemainingGlobalGameManagers(const char* path, const char* assetsPath, uint32_t slotMask)
{
    PersistentManagerServices* services = GetPersistentManagerServices();
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        if ((slotMask & (1u << i)) == 0)
            continue;
        const RuntimeTypeInfo* expected = gManagerTable.managerTypes[i];
        if (expected == nullptr)
            continue;
        Object* object = DereferenceLocalIdentifier(services, path, i + 1);
        gManagerTable.managers[i] = (object != nullptr && object->IsDerivedFrom(expected) && object->Is<GameManager>())
                                        ? static_cast<GameManager*>(object)
                                        : nullptr;
    }

    Object* preload = DereferenceLocalIdentifier(services, assetsPath, 1);
    if (preload == nullptr || !preload->Is<PreloadData>())
        return "PreloadData is missing. It should always be there.";

    services->LoadPreloadDataObjects(preload);
    if (!services->LoadAndIntegrateAllObjects(assetsPath))
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}
