/*
 * Native functions registered under engine signatures answer the script API's calls from one
 * shared World, so a test arranges platform, preferences and resources there and reads the logged
 * errors back from it. Two global test environments set the stage once per program: the runtime,
 * which is handed the native and image registrations, and then the temporary folder. ResetWorld
 * puts the shared state back between tests and starts the kit's registry if it is not yet running.
 * The remaining helpers carry bytes between managed arrays, vectors, text and files.
 */
#include "SaveKitTestWorld.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "api/assets/TextAsset.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/RuntimeApi.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "support/RuntimeTestEnvironment.h"

namespace SaveKitTests
{
World& TheWorld()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are constructed.
    static World world;
    return world;
}

namespace
{
std::string Text(System::Object* s) { return Utf8(Ref<System::String>::FromObject(s)); }

int32_t PlatformNative() { return TheWorld().platform; }
System::Object* PersistentDataPathNative() { return S(TheWorld().persistentDataPath).Get(); }
void InternalLogNative(int32_t type, System::Object* text, System::Object*)
{
    // Other log types are dropped, which lets tests compare the exact size of errors.
    if (type == 0)   // LogType.Error
        TheWorld().errors.push_back(Text(text));
}
bool TrySetNative(System::Object* key, System::Object* value)
{
    TheWorld().prefs[Text(key)] = Text(value);
    return true;
}
System::Object* GetNative(System::Object* key, System::Object* defaultValue)
{
    auto it = TheWorld().prefs.find(Text(key));
    // Looking up with find adds no entry, so asking for an absent key does not make HasKeyNative
    // report it afterwards.
    return it != TheWorld().prefs.end() ? S(it->second).Get() : defaultValue;
}
bool HasKeyNative(System::Object* key) { return TheWorld().prefs.count(Text(key)) != 0; }
void DeleteKeyNative(System::Object* key) { TheWorld().prefs.erase(Text(key)); }
void DeleteAllNative() { TheWorld().prefs.clear(); }

// Resource handles are text assets bound to made-up engine addresses; the address indexes
// the path they were loaded by.
std::vector<std::string>& LoadedPaths()
{
    static std::vector<std::string> paths;
    return paths;
}
System::Object* LoadNative(System::Object* path, System::Object*)
{
    const std::string key = Text(path);
    if (TheWorld().resources.count(key) == 0)
        return nullptr;
    RuntimeObject* object = RuntimeObjectNewOrNull(reinterpret_cast<const RuntimeClass*>(cilnat::ClassOf<TolvaEngine::TextAsset>()));
    RuntimeApiGcHandleNew(object, false);
    auto* asset = reinterpret_cast<TolvaEngine::TextAsset*>(object);
    LoadedPaths().push_back(key);
    // The path is added first, so the size is at least 1 and the address is not null: the first
    // load gets 0x100, the second 0x200. Loading one path twice gives two addresses.
    asset->cachedPtr = reinterpret_cast<void*>(uintptr_t(LoadedPaths().size()) << 8);
    return reinterpret_cast<System::Object*>(object);
}
System::Object* TextAssetBytesNative(System::Object* self)
{
    auto* asset = reinterpret_cast<TolvaEngine::TextAsset*>(self);
    // Undoes the encoding of LoadNative: 0x200 >> 8 is 2, less one is index 1. The bytes are
    // looked up at the time of the read, so a resource changed after loading shows its new
    // content.
    const size_t index = (reinterpret_cast<uintptr_t>(asset->cachedPtr) >> 8) - 1;
    return MakeBytes(TheWorld().resources[LoadedPaths().at(index)]).Object();
}

// The cast erases the parameter and return types, so the compiler cannot tell whether a native
// agrees with its signature text; both have to be changed together.
template<class F>
void Register(const char* signature, F* function)
{
    RuntimeApiRegisterInternalCall(signature, reinterpret_cast<void*>(function));
}

void RegisterNatives()
{
    Register("TolvaEngine.Application::get_platform()", &PlatformNative);
    Register("TolvaEngine.Application::get_persistentDataPath()", &PersistentDataPathNative);
    Register("TolvaEngine.DebugLogHandler::Internal_Log", &InternalLogNative);
    Register("TolvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &TrySetNative);
    Register("TolvaEngine.PlayerPrefs::GetString(System.String,System.String)", &GetNative);
    Register("TolvaEngine.PlayerPrefs::HasKey(System.String)", &HasKeyNative);
    Register("TolvaEngine.PlayerPrefs::DeleteKey(System.String)", &DeleteKeyNative);
    Register("TolvaEngine.PlayerPrefs::DeleteAll()", &DeleteAllNative);
    Register("TolvaEngine.Resources::Load(System.String,System.Type)", &LoadNative);
    Register("TolvaEngine.TextAsset::get_bytes()", &TextAssetBytesNative);
}

void RegisterImages()
{
    api::RegisterScriptApiImages();
    savekit::RegisterSaveKitImage();
}

class PersistentFolder : public testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/tolva-savekit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        TheWorld().persistentDataPath = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(TheWorld().persistentDataPath, ignored);
    }
};

// Google Test sets environments up in the order they were added and tears them down in reverse, so
// the runtime starts before the folder is made and the folder is removed before the runtime's
// teardown. It also owns and deletes both objects.
testing::Environment* const gRuntime =
    testing::AddGlobalTestEnvironment(new RuntimeTestEnvironment(&RegisterNatives, &RegisterImages, "/tmp/tolva-savekit-data-XXXXXX"));
testing::Environment* const gFolder = testing::AddGlobalTestEnvironment(new PersistentFolder());
} // namespace

// The log is emptied before Init runs, so an error logged while the registry starts is seen by the
// first test. Later resets skip Init, and the registry carries over from test to test.
void ResetWorld()
{
    World& world = TheWorld();
    world.platform = 8;
    world.prefs.clear();
    world.resources.clear();
    world.errors.clear();
    std::error_code ignored;
    // Only the entries are removed; the folder itself is made once for the program and later tests
    // still need it.
    for (const auto& entry : std::filesystem::directory_iterator(world.persistentDataPath, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
    // The world has no engine resources: the registry starts by its static path.
    if (!savekit::SaveKitTypeRegistry::initialised)
        savekit::SaveKitInit::Init();
}

Ref<Bytes> MakeBytes(const std::vector<uint8_t>& bytes)
{
    Ref<Bytes> array = Bytes::New(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        (*array)[int32_t(i)] = bytes[i];
    return array;
}

// A null array comes out as an empty vector, so callers cannot tell the two apart by the result.
std::vector<uint8_t> ToVector(Ref<Bytes> bytes)
{
    if (bytes.Get() == nullptr)
        return {};
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Room for a space, two digits and the terminator. Only the first byte goes without the space:
    // 0x61 0x62 gives "61", then " 62".
    char digits[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(digits, sizeof(digits), text.empty() ? "%02x" : " %02x", b);
        text += digits;
    }
    return text;
}

// A file that cannot be opened gives an empty vector, the same as an empty file; use FileExists to
// tell them apart.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }
} // namespace SaveKitTests
