#pragma once
// The engine's own assets in the built-in resources file, found by class and path: the
// error, clear and font shaders, the default font with its material and texture, the
// primitive meshes, the GUI skin and its textures, the script assets of the built-in UI and
// tile classes. Registration assigns instance IDs without reading the file; an asset is
// read when it is first asked for. Main thread.
#include <cstdint>
#include <vector>

#include "core/strings/String.h"

class Object;
struct MonoObject;
struct RuntimeTypeInfo;
namespace cilnat
{
struct ClassInfo;
}

// The name under which the persistent manager knows the built-in resources file.
inline constexpr const char* kBuiltinResourcesPath = "Library/tolva default resources";

struct BuiltinResourceEntry
{
    const char* path;
    const RuntimeTypeInfo* type; // null when the class is not part of this program
    int64_t localIdentifier;
    int32_t instanceID;
};

class BuiltinResourceManager
{
public:
    BuiltinResourceManager();

    // Registers the whole table (each graphics initialisation), then sorts it; from then
    // on every path may be asked for.
    void RegisterResources();
    // One row: the instance ID of (the built-in file, local identifier) is assigned now.
    void RegisterResource(int64_t localIdentifier, const char* path, const char* className);
    // The instance ID of the row with this path and class, 0 when there is none.
    int32_t GetResourceInstanceID(const RuntimeTypeInfo* type, const char* path) const;
    // The asset, loaded when needed. Before registration only "Soft.psd" is looked up (other
    // paths give null silently); a missing row, an object that cannot be loaded or one of
    // another class logs "The resource <path> could not be loaded from the resource file!".
    Object* GetResource(const RuntimeTypeInfo* type, const char* path) const;
    // The asset of the managed class's native class at that path, as its managed object: null
    // unless the object's managed class is the requested one or derives from it. An empty
    // path raises ArgumentException "Invalid path" into the managed caller. Defined with the
    // scripting layer (scripting/player), which alone can make managed objects.
    MonoObject* GetResourceFromScript(cilnat::ClassInfo* klass, const char* path) const;
    // Destroys the loaded assets and empties the table (graphics shutdown); lookups log until
    // the next registration.
    void DestroyAllResources();

    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }
    bool AllowsAccess() const { return m_AllowResourceAccess; }

private:
    std::vector<BuiltinResourceEntry> m_Entries;
    core::string m_ResourcePath;
    bool m_AllowResourceAccess;
};

BuiltinResourceManager& GetBuiltinResourceManager();
// Frees the manager (the engine's final static clean-up; tests).
void ReleaseBuiltinResourceManager();
