#pragma once
// BuildSettings: what was built into the player (manager-table entry 10, class ID 141): the
// scenes in build-index order and their level file names, the build flags rendering, input
// and analytics consult, the class and script hashes the data was built against, the
// graphics APIs in order of preference and the version of the engine that wrote the data.
// Loaded once from the global managers file; read-only afterwards.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/handles/Identifiers.h"
#include "core/hash/Hash128.h"
#include "core/strings/String.h"
#include "objects/managers/GameManager.h"

struct RuntimeTypeInfo;

inline constexpr int32_t kBuildSettingsClassID = 141;

// Data older than this cannot be read by this engine.
inline constexpr const char* kOldestReadableBuildVersion = "5.0.0a1";

class BuildSettings : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
public:
    // One runtime class the data was built against; a null type stands for class ID -1.
    struct ClassHash
    {
        const RuntimeTypeInfo* type = nullptr;
        Hash128 hash;

        static const char* GetTypeString();
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    // The defaults of a new object: no scenes or lists, the flag defaults, version "1.6.0".
    void Reset() override;
    // Rebuilds the level file names from the scenes, whatever the mode.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    bool SkipReferenceScan() const override { return true; }
    // "Incompatible build settings." once a read met data older than 5.0.0a1; the load of
    // the global managers then fails with it.
    const char* GetLoadFailure() const override;

    // "level%d" of the build index, or "" for an index outside the levels.
    core::string GetLevelPathName(int32_t index) const;
    // The build index of a scene name or path, or -1: a name without '/' is matched against
    // the scenes' file names without extension, a path against the full paths and then the
    // short paths; ASCII case-insensitive, first match.
    int32_t GetSceneBuildIndex(const core::string& name) const;

    const std::vector<core::string>& GetScenes() const { return m_Scenes; }
    void SetScenes(const std::vector<core::string>& scenes) { m_Scenes = scenes; }
    const std::vector<core::string>& GetLevels() const { return m_Levels; }
    std::vector<core::string>& GetEnabledVRDevices() { return m_EnabledVRDevices; }
    std::vector<core::string>& GetPreloadedPlugins() { return m_PreloadedPlugins; }
    std::vector<core::string>& GetBuildTags() { return m_BuildTags; }
    GUID& GetBuildGUID() { return m_BuildGUID; }
    std::vector<ClassHash>& GetRuntimeClassHashes() { return m_RuntimeClassHashes; }
    std::vector<std::pair<Hash128, Hash128>>& GetScriptHashes() { return m_ScriptHashes; }
    const core::string& GetVersion() const { return m_Version; }
    void SetVersion(const char* version) { m_Version = version; }
    dynamic_array<int32_t>& GetGraphicsAPIs() { return m_GraphicsAPIs; }

    bool enableDynamicBatching;
    bool isEmbedded;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RebuildLevels();
    // Sorts the class hashes by type record address, then the hash's two words (unsigned).
    void SortRuntimeClassHashes();

    std::vector<core::string> m_Scenes;
    std::vector<core::string> m_Levels; // not serialized
    std::vector<core::string> m_PreloadedPlugins;
    std::vector<core::string> m_EnabledVRDevices;
    std::vector<core::string> m_BuildTags;
    GUID m_BuildGUID;
    std::vector<ClassHash> m_RuntimeClassHashes;
    std::vector<std::pair<Hash128, Hash128>> m_ScriptHashes;
    // Fields carried in their serialized places; the player does not use them.
    bool m_Reserved[6];
    core::string m_ReservedText;
    core::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;
    bool m_Incompatible;
};

// Entry 10 of the manager table; null before the global managers are loaded.
BuildSettings* GetBuildSettings();

// The full project path of a scene name: "Assets/" in front and ".tolva" at the end unless
// there already (ASCII case-insensitive).
core::string CompleteScenePath(const core::string& name);
// The path without its extension and, when it begins with "Assets/", without that folder.
core::string GetShortScenePath(const core::string& path);
