/*
 * Finds built-in assets through a vector sorted by path and then class ID. Registration turns the
 * fixed rows into entries, obtains an instance ID for each and sorts once at the end; lookups then
 * do a binary search with the same ordering. An ID becomes an object only when GetResource asks
 * for it. Registration appends without clearing, and DestroyAllResources is what empties the
 * table. The manager itself is created by the first call that asks for it.
 */
#include "player/resources/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/persistent/PersistentManager.h"
#include "objects/base/Object.h"
#include "objects/type/TypeManager.h"

namespace
{
// The path alone is no key: "Arial.ttf" names a Material, a Font and a Texture2D, each with its
// own local identifier. Path and class together select the row.
struct BuiltinRow
{
    int64_t localIdentifier;
    const char* path;
    const char* className;
};

// The engine's assets in the built-in resources file.
const BuiltinRow kBuiltinRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {10101, "Font.shader", "Shader"},
    // The sprite renderer's default shader and material: the game's scenes and graphics
    // settings name them as built-in assets, so they live in the same file.
    {10760, "Sprites-Default.shader", "Shader"},
    {10761, "Sprites-Default.mat", "Material"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10200, "Sphere.fbx", "Mesh"},
    {10202, "Cube.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10403, "TolvaSplash-cube.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {15000, "VR/TolvaSplash-HolographicTrackingLoss.png", "Texture2D"},
    {10404, "TolvaSplash-cube.png", "Sprite"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11981, "VisualContainerAsset", "MonoScript"},
    {11982, "IMGUIContainerAsset", "MonoScript"},
    {11983, "ButtonAsset", "MonoScript"},
    {11984, "ImageAsset", "MonoScript"},
    {11985, "LabelAsset", "MonoScript"},
    {11986, "PanelAsset", "MonoScript"},
    {11987, "RepeatButtonAsset", "MonoScript"},
    {11988, "ScrollerAsset", "MonoScript"},
    {11989, "ScrollerButtonAsset", "MonoScript"},
    {11990, "ScrollViewAsset", "MonoScript"},
    {11991, "SliderAsset", "MonoScript"},
    {11992, "TextFieldAsset", "MonoScript"},
    {11993, "ToggleAsset", "MonoScript"},
    {11994, "TemplateAsset", "MonoScript"},
    {11996, "VisualTreeAsset", "MonoScript"},
    {11997, "StyleSheet", "MonoScript"},
    {11998, "DeveloperConsole", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
    {13312, "Tile", "MonoScript"},
    {13313, "TileBase", "MonoScript"},
    // The compute-shader class is not part of this program: the row never gives an object.
    {17000, "internalskinning.compute", "ComputeShader"},
};

// The path looked up before registration: the render settings ask for it that early.
const char kEarlyPath[] = "Soft.psd";

// A class that is not registered sorts before every class.
int64_t ClassIDOf(const RuntimeTypeInfo* type) { return type != nullptr ? int64_t(type->persistentTypeID) : -1; }

// By path (unsigned bytes), then class ID.
bool EntryLess(const char* pathA, int64_t classA, const char* pathB, int64_t classB)
{
    const int order = std::strcmp(pathA, pathB);
    if (order != 0)
        return order < 0;
    // Without this step the rows sharing a path would have no fixed order by class, and a search
    // for the "Arial.ttf" Font could stop at the Material and report nothing found.
    return classA < classB;
}

BuiltinResourceManager* gBuiltinResourceManager = nullptr;

// The first callback creates the manager simply by asking for it; the second frees it.
RegisterRuntimeInitializeAndCleanup gBuiltinResourceManagerStatic([](void*) { GetBuiltinResourceManager(); },
                                                                  [](void*) { ReleaseBuiltinResourceManager(); }, 0);
} // namespace

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // The test takes no lock, so it relies on callers staying on one thread.
    if (gBuiltinResourceManager == nullptr)
        gBuiltinResourceManager = TOLVA_NEW(BuiltinResourceManager, kMemResource)();
    return *gBuiltinResourceManager;
}

void ReleaseBuiltinResourceManager()
{
    TOLVA_DELETE(gBuiltinResourceManager, kMemResource);
    // Without the reset, the next request would hand out the freed manager. With it, a new one is
    // made, which has no entries and refuses access until RegisterResources runs.
    gBuiltinResourceManager = nullptr;
}

BuiltinResourceManager::BuiltinResourceManager() : m_ResourcePath(kMemResource), m_AllowResourceAccess(false) {}

void BuiltinResourceManager::RegisterResources()
{
    // Has to be set before the loop, because RegisterResource combines this path with the local
    // identifier to get each instance ID.
    m_ResourcePath = kBuiltinResourcesPath;
    // DestroyAllResources does not turn this off, so a lookup after it passes the access check,
    // finds no row and ends in the logged error.
    m_AllowResourceAccess = true;
    for (const BuiltinRow& row : kBuiltinRows)
        RegisterResource(row.localIdentifier, row.path, row.className);
    // Sorted once after the last row rather than on each insertion. Classes that are not
    // registered all count as -1, so two such rows with the same path compare equal; the stable
    // sort keeps them in table order.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) {
        return EntryLess(a.path, ClassIDOf(a.type), b.path, ClassIDOf(b.type));
    });
}

// Appends at the end without sorting, so a caller that adds a row on its own must restore the
// order before the next lookup.
void BuiltinResourceManager::RegisterResource(int64_t localIdentifier, const char* path, const char* className)
{
    PathNamePersistentManager* persistent = GetPersistentManagerPtr();
    // Without a persistent manager the row is still added, with ID 0, which a lookup cannot tell
    // from a missing row.
    const int32_t instanceID =
        persistent != nullptr ? persistent->GetInstanceIDFromPathAndLocalID(m_ResourcePath.c_str(), localIdentifier) : 0;
    // The entry keeps the path pointer, not a copy of the text, so the string must outlive the
    // entry; the literals of the table do. An unknown class name is stored as a null type.
    m_Entries.push_back(BuiltinResourceEntry{path, FindTypeByName(className), localIdentifier, instanceID});
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const RuntimeTypeInfo* type, const char* path) const
{
    if (path == nullptr)
        return 0;
    // A null type becomes -1 and so matches a row whose class is not registered. GetResource still
    // gives no object for it, as it insists on a type.
    const int64_t classID = ClassIDOf(type);
    // The 0 is a placeholder that the comparison ignores; the real key, path and class ID, is
    // captured by the lambda.
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), 0, [&](const BuiltinResourceEntry& entry, int) {
        return EntryLess(entry.path, ClassIDOf(entry.type), path, classID);
    });
    // The search gives the first entry not below the key, which need not be a match: asking for
    // "Cone.fbx" lands on "Cube.fbx", and the path comparison turns that into 0.
    if (it == m_Entries.end() || std::strcmp(it->path, path) != 0 || ClassIDOf(it->type) != classID)
        return 0;
    return it->instanceID;
}

Object* BuiltinResourceManager::GetResource(const RuntimeTypeInfo* type, const char* path) const
{
    if (path == nullptr)
        return nullptr;
    if (!m_AllowResourceAccess && std::strcmp(path, kEarlyPath) != 0)
        return nullptr;
    Object* object = PPtrToObject(GetResourceInstanceID(type, path));
    // The row's class comes from the table, not from the object that was loaded, so the object's
    // own type is checked before it is returned.
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorStringMsg("The resource %s could not be loaded from the resource file!", path);
    return nullptr;
}

void BuiltinResourceManager::DestroyAllResources()
{
    // Looks only for objects already in memory, so an asset nobody asked for is not loaded just to
    // be destroyed.
    for (const BuiltinResourceEntry& entry : m_Entries)
        if (Object* object = InstanceIDToLoadedObject(entry.instanceID))
            DestroySingleObject(object);
    // If the entries stayed, the next RegisterResources would add a second copy of each row.
    m_Entries.clear();
}
