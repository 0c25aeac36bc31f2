#pragma once
// SaveKitIdentifier: an identifier text ("saves/game.dat?tag=coins&encrypt=true") parsed into
// the folder, file name, extension and tag it names, with the full path a storage opens.
// Options after the '?' go to the settings that parse it.
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;
class SaveKitSettings;

struct SaveKitIdentifier
{
    CIL_VALUE_TYPE(SaveKitIdentifier)
    CIL_FIELD(public, Ref<System::String>, rawIdentifier);
    CIL_FIELD(public, Ref<System::String>, baseFolder);     // empty for an absolute path
    CIL_FIELD(public, Ref<System::String>, folder);
    CIL_FIELD(public, Ref<System::String>, filename);       // without extension; empty for a folder
    CIL_FIELD(public, Ref<System::String>, extension);      // with its dot, or empty
    CIL_FIELD(public, Ref<System::String>, tag);
    CIL_FIELD(public, Ref<System::String>, relativePath);
    CIL_FIELD(public, Ref<System::String>, fullPath);
    CIL_FIELD(public, int32_t, pathType);                   // 0 file, 1 folder, 2 URL
    CIL_FIELD(public, bool, isAbsolute);

    static constexpr int32_t kFile = 0;
    static constexpr int32_t kFolder = 1;
    static constexpr int32_t kURL = 2;

    // Unparsed: every text absent.
    SaveKitIdentifier() = default;
    // A fresh identifier, then Parse.
    SaveKitIdentifier(Ref<System::String> identifier, SaveKitSettings& settings, bool parseOptions);
    // Before parsing: the texts empty, the paths the default folder, a folder path.
    static SaveKitIdentifier Fresh();

    // Never fails: problems are logged and parsing goes on.
    void Parse(Ref<System::String> identifier, SaveKitSettings& settings, bool parseOptions);
    // One option onto the identifier (the tag) or onto the settings.
    void ParseOption(Ref<System::String> key, Ref<System::String> value, SaveKitSettings& settings);

    bool HasTag() const { return !System::String::IsNullOrEmpty(tag); }
    bool IsURL() const { return pathType == kURL; }
    bool IsFolder() const { return pathType == kFolder; }
    bool IsFile() const { return pathType == kFile; }
    // Kind 0 the relative path, 1 the full path, other kinds empty; a URL is always its full path.
    Ref<System::String> GetPath(int32_t kind) const;
    Ref<System::String> GetFolderPath() const;
    // The path of the resource, without extension and leading slashes.
    Ref<System::String> GetResourcePath() const;

    static int32_t GetPathType(Ref<System::String> path);
    static bool IsURL(Ref<System::String> path);
    static bool IsAbsolutePath(Ref<System::String> path);
    static bool EndsWithSlash(Ref<System::String> path);
    static Ref<System::String> GetDefaultFolder();
};

// The process-wide cache of the engine's persistent data path, empty until first needed.
class SaveKitIdentifierCache : public System::Object
{
    CIL_CLASS(SaveKitIdentifierCache, System::Object)
    CIL_CLASS_CONSTRUCTOR();
    CIL_STATIC_FIELD(public, Ref<System::String>, persistentDataPath);
};
} // namespace savekit
