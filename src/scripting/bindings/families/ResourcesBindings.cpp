// TolvaEngine.Resources: assets by path from the build's resources, the engine's built-in
// assets, and the unload of unused assets. A path may use backslashes and any letter case.
// A game-object resource asked for as a component type gives that game object's component.
//
// Producing a resource can run script code (a loaded script asset's Awake) that changes the
// resource manager, so each load first copies the entries it will visit.
#include <set>
#include <vector>

#include "core/logging/Log.h"
#include "core/paths/PathNameUtility.h"
#include "files/persistent/PersistentManager.h"
#include "files/preload/AsyncOperation.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "objects/gameobject/GameObject.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/resources/ResourceManager.h"
#include "scripting/bindings/AsyncOperationWrapper.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/player/ScriptingPlayerCalls.h"
#include "scripting/queries/ComponentQuery.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
PathString ResourcePath(ScriptingObjectPtr path)
{
    PathString text = ScriptingStringToUtf8(path);
    ConvertBackslashesToSlashesInString(text);
    return text;
}

std::vector<int32_t> InstanceIDs(ResourceManager::range entries)
{
    std::vector<int32_t> ids;
    for (auto it = entries.first; it != entries.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

// The resource itself when its managed class is the requested one (or derives from it or
// implements it), else a game object's first component of the requested type, inactive
// ones included; null when neither. Dependencies are preloaded for every produced resource.
Object* MatchResource(int32_t instanceID, ScriptingObjectPtr type, ScriptingClassPtr klass)
{
    Object* object = PPtrToObject(instanceID);
    if (object == nullptr)
        return nullptr;
    if (ResourceManager* resources = GetResourceManager())
        resources->PreloadDependencies(instanceID);
    // Preloading can load scripts that destroy things: look the resource up again.
    object = InstanceIDToLoadedObject(instanceID);
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return object;
    if (!object->Is<GameObject>())
        return nullptr;
    ComponentQueryType queryType;
    ResolveComponentQueryType(type, queryType);
    Tolva::Component* component = nullptr;
    FindFirstComponentInObject(*static_cast<GameObject*>(object), true, queryType, component);
    return component;
}

// A listed resource whose file is missing or was refused cannot come back however often it is
// asked for: said once a run, naming the resource and the file, and the run counts as one
// that met damaged data.
void ReportUnreadableResources(const char* path, const std::vector<int32_t>& ids)
{
    static std::set<int32_t> reported;
    PathNamePersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return;
    for (int32_t id : ids)
    {
        const core::string file = PathNameOfObject(id);
        const core::string error = file.empty() ? core::string() : persistent->GetFileLoadError(file.c_str());
        if (error.empty() || !reported.insert(id).second)
            continue;
        NoteUnreadableDataFile();
        ErrorStringMsg("The resource '%s' could not be loaded: %s", path, error.c_str());
    }
}

// Procedural materials the load woke finish their work before the objects are handed out.
void WaitForProceduralMaterials()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForProcessing();
}

ScriptingObjectPtr Load(ScriptingObjectPtr path, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(CheckArgumentNotNull(type));
    const PathString resourcePath = ResourcePath(path);
    const ResourceManager* resources = GetResourceManager();
    const std::vector<int32_t> ids =
        resources != nullptr ? InstanceIDs(resources->FindResources(resourcePath.c_str())) : std::vector<int32_t>();
    int32_t matchID = 0;
    for (int32_t id : ids)
        if (Object* match = MatchResource(id, type, klass))
        {
            matchID = match->GetInstanceID();
            break;
        }
    // Found or not, the procedural materials the search woke finish first. Waiting runs the
    // system's integration: the object is looked up again after it.
    WaitForProceduralMaterials();
    if (matchID == 0)
    {
        ReportUnreadableResources(resourcePath.c_str(), ids);
        return nullptr;
    }
    Object* loaded = PPtrToObject(matchID);
    return loaded != nullptr ? GetScriptingWrapper(loaded) : nullptr;
}

ScriptingArrayPtr LoadAll(ScriptingObjectPtr path, ScriptingObjectPtr type)
{
    if (path == nullptr)
        RaiseArgumentException("Input path is null.");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(CheckArgumentNotNull(type));
    const PathString folder = ResourcePath(path);

    std::vector<int32_t> inFolder;
    if (const ResourceManager* resources = GetResourceManager())
    {
        const ResourceManager::range all = resources->GetAllResources();
        for (auto it = all.first; it != all.second; ++it)
            if (ResourcePathIsInFolder(it->first.c_str(), folder.c_str()))
                inFolder.push_back(it->second.GetInstanceID());
    }
    std::vector<int32_t> found;
    for (int32_t id : inFolder)
        if (Object* match = MatchResource(id, type, klass))
            found.push_back(match->GetInstanceID());
    WaitForProceduralMaterials();

    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingClassPtr objectClass = core != nullptr ? core->GetClass(CoreModuleClass::kObject) : nullptr;
    if (objectClass == nullptr)
        return nullptr;
    ScriptingArrayPtr result = ScriptingArrayNew(objectClass, sizeof(ScriptingObjectPtr), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetObject(result, uint32_t(i), GetScriptingWrapper(PPtrToObject(found[i])));
    return result;
}

ScriptingObjectPtr GetBuiltinResource(ScriptingObjectPtr type, ScriptingObjectPtr path)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(CheckArgumentNotNull(type));
    return GetBuiltinResourceManager().GetResourceFromScript(klass, ScriptingStringToUtf8(path).c_str());
}

// The collection also walks the managed heap (include-scripts), as a script asked for it.
ScriptingObjectPtr UnloadUnusedAssets()
{
    return WrapAsyncOperationForScripts(UnloadUnusedAssetsOperation::UnloadUnusedAssets(true));
}
} // namespace

void RegisterResourcesBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Resources::Load", &Load);
    registrar.Add("TolvaEngine.Resources::LoadAll", &LoadAll);
    registrar.Add("TolvaEngine.Resources::GetBuiltinResource", &GetBuiltinResource);
    registrar.Add("TolvaEngine.Resources::UnloadUnusedAssets", &UnloadUnusedAssets);
}
