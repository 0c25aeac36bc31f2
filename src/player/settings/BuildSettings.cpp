/*
 * Loads the settings a build was made with and answers the player's questions about them: scene
 * indices, level file names and feature flags. Reset supplies the defaults, Transfer fills the
 * members from stored data, and AwakeAfterLoad then derives the level names from the scene list.
 * When the stored version is too old, Transfer stops early and leaves a flag that GetLoadFailure
 * turns into a message. Registering the class also hands over the hooks that install and remove
 * the scene services and the mouse-event query.
 */
#include "player/settings/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/init/EngineVersion.h"
#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "objects/type/TypeManager.h"
#include "player/init/PlayerSceneServices.h"
#include "player/services/BuildSettingsQueries.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
const char kIncompatibleBuildSettings[] = "Incompatible build settings.";

// A runtime class in files: its persistent class ID, -1 for none.
struct SerializedClassID
{
    int32_t classID = -1;

    static const char* GetTypeString()
    {
        // Prefers the shared common string and falls back to the literal, so the name is never
        // null; the static keeps the first answer for later calls.
        static const char* const name = FindSerializeCommonString("Type*") != nullptr ? FindSerializeCommonString("Type*") : "Type*";
        return name;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBasicData(classID);
    }
};

// Turns a stored ID back into a type. Only -1 maps straight to null; an ID no registered class has
// goes to GetTypeForUnregisteredClassID, so its entry is not simply treated as "none".
const RuntimeTypeInfo* TypeOfClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    if (const RuntimeTypeInfo* type = FindTypeByClassID(classID))
        return type;
    return GetTypeForUnregisteredClassID(classID);
}

bool IsOlderThanReadable(const core::string& version)
{
    EngineVersion stored;
    stored.Parse(version.c_str());
    EngineVersion oldest;
    oldest.Parse(kOldestReadableBuildVersion);
    // Strictly less: data whose version equals the oldest readable one is still accepted.
    return stored < oldest;
}

// The text after the last '/', without its extension.
std::string_view FileNameWithoutExtension(const core::string& path)
{
    // The result is a view into the caller's string and must not outlive it. Only the last
    // extension goes: "Assets/Levels/Boss.v2.tolva" gives "Boss.v2".
    std::string_view view(path.c_str(), path.size());
    const size_t slash = view.rfind('/');
    if (slash != std::string_view::npos)
        view.remove_prefix(slash + 1);
    const size_t dot = view.rfind('.');
    if (dot != std::string_view::npos)
        view = view.substr(0, dot);
    return view;
}

// What the player loop asks of the loaded build settings; without any, no script uses
// mouse events.
class LoadedBuildSettingsQueries : public BuildSettingsQueries
{
public:
    bool UsesOnMouseEvents() override
    {
        // Looked up on each call rather than cached, so the answer follows the settings object as
        // it is loaded, replaced or removed.
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr && settings->usesOnMouseEvents;
    }
};
LoadedBuildSettingsQueries gQueries;

// The build settings own the scene list the scene loader resolves against and the flags the
// loop reads, so the class brings the player's scene services and loop queries with it.
void InitializeBuildSettingsClass()
{
    InstallPlayerSceneServices();
    SetBuildSettingsQueries(&gQueries);
}
void CleanupBuildSettingsClass()
{
    // Uninstalls only its own queries; an implementation that someone else has set since then
    // stays in place.
    if (&GetBuildSettingsQueries() == &gQueries)
        SetBuildSettingsQueries(nullptr);
    RemovePlayerSceneServices();
}
} // namespace

const char* BuildSettings::ClassHash::GetTypeString()
{
    static const char* const name = SerializeCommonString("pair");
    return name;
}

template<class TransferFunction>
void BuildSettings::ClassHash::Transfer(TransferFunction& transfer)
{
    SerializedClassID id;
    // A type pointer means nothing outside this process, so the persistent ID is written in its
    // place, with -1 for a null type.
    if constexpr (!TransferFunction::kIsReading)
        id.classID = type != nullptr ? type->persistentTypeID : -1;
    transfer.Transfer(id, "first");
    if constexpr (TransferFunction::kIsReading)
    {
        // A converting read may not find "first" in the data; the type then keeps its earlier
        // value instead of being overwritten from the default -1.
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            type = TypeOfClassID(id.classID);
    }
    transfer.Transfer(hash, "second");
}

void BuildSettings::RegisterClass()
{
    ObjectClassDescription description{"BuildSettings", "", kBuildSettingsClassID, false, true,
                                       &InitializeBuildSettingsClass, nullptr, &CleanupBuildSettingsClass};
    // Goes with the early return for remapping in Transfer: both rely on the class holding no
    // object references, so adding such a member means changing both.
    MarkHoldsNoReferences(description);
    RegisterObjectClass<BuildSettings>(description);
}

BuildSettings* GetBuildSettings()
{
    GameManager* manager = GetGameManagerByIndex(kBuildSettingsIndex);
    // The manager slot is addressed by index alone, so the type is checked before the downcast.
    // Callers get null while no build settings are there.
    return (manager != nullptr && manager->Is<BuildSettings>()) ? static_cast<BuildSettings*>(manager) : nullptr;
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_ReservedText(label), m_Version(label), m_GraphicsAPIs(label)
{
    Reset();
}

void BuildSettings::Reset()
{
    Super::Reset();
    m_Scenes.clear();
    m_Levels.clear();
    m_PreloadedPlugins.clear();
    m_EnabledVRDevices.clear();
    m_BuildTags.clear();
    m_BuildGUID = GUID();
    m_RuntimeClassHashes.clear();
    m_ScriptHashes.clear();
    enableDynamicBatching = true;
    isEmbedded = false;
    hasShadows = true;
    hasSoftShadows = true;
    hasLocalLightShadows = true;
    isDebugBuild = true;
    // An object that was reset but not loaded reports mouse events as used, whereas having no
    // settings object at all reports them as unused.
    usesOnMouseEvents = true;
    hasClusterRendering = false;
    std::fill(std::begin(m_Reserved), std::end(m_Reserved), false);
    m_ReservedText.clear();
    m_Version = "1.6.0";
    m_GraphicsAPIs.clear();
    m_Incompatible = false;
}

void BuildSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The level names are not part of the transferred data, so they have to be rebuilt whenever
    // the scene list has been loaded.
    RebuildLevels();
}

const char* BuildSettings::GetLoadFailure() const { return m_Incompatible ? kIncompatibleBuildSettings : nullptr; }

void BuildSettings::RebuildLevels()
{
    m_Levels.clear();
    m_Levels.reserve(m_Scenes.size());
    char name[32];
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        // The name depends on the position in the scene list, not on the scene's path: the first
        // scene is "level0", the thirteenth "level12". The buffer has room for "level" and any
        // 32-bit number.
        std::snprintf(name, sizeof(name), "level%d", int(i));
        m_Levels.emplace_back(name);
    }
}

core::string BuildSettings::GetLevelPathName(int32_t index) const
{
    // Also covers the -1 that GetSceneBuildIndex returns for an unknown scene: the result is an
    // empty string.
    if (index < 0 || size_t(index) >= m_Levels.size())
        return core::string();
    return m_Levels[size_t(index)];
}

int32_t BuildSettings::GetSceneBuildIndex(const core::string& name) const
{
    const std::string_view wanted(name.c_str(), name.size());
    // A name without a slash is compared with bare file names, ignoring case, and the first match
    // wins. "boss" finds "Assets/Levels/Boss.tolva", but "Boss.tolva" does not, because the
    // extension is cut from the stored side only.
    if (wanted.find('/') == std::string_view::npos)
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
            if (EqualsIgnoreCase(FileNameWithoutExtension(m_Scenes[i]), wanted))
                return int32_t(i);
        return -1;
    }
    // Full paths are tried over the whole list before any short path, so an exact path wins even
    // if an earlier scene matches in short form. "Levels/Boss" is found by the second loop.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (EqualsIgnoreCase(std::string_view(m_Scenes[i].c_str(), m_Scenes[i].size()), wanted))
            return int32_t(i);
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const core::string shortPath = GetShortScenePath(m_Scenes[i]);
        if (EqualsIgnoreCase(std::string_view(shortPath.c_str(), shortPath.size()), wanted))
            return int32_t(i);
    }
    return -1;
}

void BuildSettings::SortRuntimeClassHashes()
{
    // Orders by type address, then by hash. Addresses differ between runs, so the order holds only
    // within this process and has to be made anew after each read.
    std::stable_sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), [](const ClassHash& a, const ClassHash& b) {
        const uintptr_t ta = reinterpret_cast<uintptr_t>(a.type);
        const uintptr_t tb = reinterpret_cast<uintptr_t>(b.type);
        if (ta != tb)
            return ta < tb;
        return a.hash < b.hash;
    });
}

core::string CompleteScenePath(const core::string& name)
{
    core::string path(name);
    // Adds only what is lacking: "Levels/Boss" becomes "Assets/Levels/Boss.tolva", and a complete
    // path comes back unchanged.
    if (!StartsWithIgnoreCase(path.c_str(), "Assets/"))
        path = core::string("Assets/") + path;
    static const char kExtension[] = ".tolva";
    if (!EndsWithIgnoreCase(path.c_str(), path.size(), kExtension, sizeof(kExtension) - 1))
        path += kExtension;
    return path;
}

core::string GetShortScenePath(const core::string& path)
{
    std::string_view view(path.c_str(), path.size());
    const size_t dot = view.rfind('.');
    // A dot followed by a slash belongs to a folder name, not an extension: "Assets/v1.2/Boss"
    // keeps its dot and becomes "v1.2/Boss".
    if (dot != std::string_view::npos && view.find('/', dot) == std::string_view::npos)
        view = view.substr(0, dot);
    if (StartsWithIgnoreCase(path.c_str(), "Assets/"))
        view.remove_prefix(view.find('/') + 1);
    return core::string(view.data(), view.size());
}

// The scenes and lists first, the GUID, fourteen flag bytes (padded to 16), the version
// texts; the version decides whether the rest can be read at all.
template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Align();
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Align();
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    transfer.Align();
    transfer.Transfer(m_BuildTags, "buildTags");
    transfer.Align();
    transfer.Transfer(m_BuildGUID, "buildGUID");
    // The reserved flags hold their places among the flag bytes. Reads without conversion go by
    // position, so dropping or moving one would shift the flags after it.
    transfer.Transfer(m_Reserved[0], "reservedFlag0");
    transfer.Transfer(m_Reserved[1], "reservedFlag1");
    transfer.Transfer(m_Reserved[2], "reservedFlag2");
    transfer.Transfer(m_Reserved[3], "reservedFlag3");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(m_Reserved[4], "reservedFlag4");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_Reserved[5], "reservedFlag5");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_ReservedText, "reservedText");

    if constexpr (TransferFunction::kIsReading)
    {
        // Data this old has another layout after this point: refuse it without reading on,
        // and let the load of the global managers report it.
        m_Incompatible = IsOlderThanReadable(m_Version);
        if (m_Incompatible)
        {
            ErrorString(kIncompatibleBuildSettings);
            // Moves the reader to the end of this object's data, so the part left unread counts as
            // consumed. A converting read needs no such step.
            if constexpr (!TransferFunction::kIsConverting)
                transfer.GetCachedReader().SetPosition(transfer.GetCachedReader().GetWindowEnd());
            return;
        }
    }

    // Reached only by readable data; after a refusal the hashes and graphics APIs keep the values
    // they had before the read.
    TransferAsMap(transfer, m_RuntimeClassHashes, "runtimeClassHashes");
    if constexpr (TransferFunction::kIsReading)
        SortRuntimeClassHashes();
    TransferAsMap(transfer, m_ScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(BuildSettings)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(BuildSettings)
