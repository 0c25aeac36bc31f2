// Loads by path from the build's resources, the built-in assets, the unload of unused assets
// and the text assets' two readings.
#include <chrono>
#include <thread>
#include <vector>

#include "files/preload/AsyncOperation.h"
#include "files/preload/PreloadManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "player/resources/ResourceManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/textasset/TextAsset.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Registers text assets and a game object in a resource manager and loads them back through the
// script natives, singly and by folder. The fixture installs that manager for each test and
// removes it afterwards, and results are judged by the native objects behind the returned
// wrappers. The tests without the fixture cover the folder rule alone, the argument checks for
// built-in assets, the queued unload, which finishes only while the preload manager is updated,
// and text that contains zero bytes.
Ptr TypeOf(const char* name) { return ScriptingClassGetSystemType(ManagedClassOf("TolvaEngine", name)); }

class ResourceBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        GetCoreModuleClassTable(); // built before any capture: its lookups log
        m_Resources = MakeNative<ResourceManager>();
        m_Resources->Reset();
        // Makes this manager the current one under its index; the load natives get no manager
        // passed in, so it must be in place before they are called.
        SetGameManagerByIndex(kResourceManagerIndex, m_Resources);
        m_Hit = AddText("sounds/hit", "hit");
        m_Jump = AddText("sounds/jump", "jump");
        // The folder name begins with "sounds", so a plain prefix comparison would wrongly count
        // this asset as part of that folder.
        m_Whoosh = AddText("soundsextra/whoosh", "whoosh");
        m_Hero = CreateGameObjectWithComponents("Hero", true, {"Transform"});
        m_Objects.push_back(m_Hero->GetInstanceID());
        m_Resources->AddResource(core::string("prefabs/hero", kMemString), m_Hero->GetInstanceID());
    }
    // The index is cleared before the manager is destroyed, so it is not left pointing at a dead
    // object.
    void TearDown() override
    {
        SetGameManagerByIndex(kResourceManagerIndex, nullptr);
        DestroySingleObject(m_Resources);
        for (int32_t id : m_Objects)
            if (Object* o = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(o);
    }
    // Notes the asset's ID for the teardown and registers it under the path; the callers pass
    // lower case and forward slashes.
    TextAsset* AddText(const char* path, const char* text)
    {
        TextAsset* asset = MakeNative<TextAsset>();
        asset->SetScript(core::string(text, kMemString));
        m_Objects.push_back(asset->GetInstanceID());
        m_Resources->AddResource(core::string(path, kMemString), asset->GetInstanceID());
        return asset;
    }
    // Keeps the order of the array, so comparing with an expected list checks the sequence as well
    // as the objects.
    static std::vector<Object*> NativesOf(Ptr array)
    {
        std::vector<Object*> natives;
        for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
            natives.push_back(static_cast<Object*>(ScriptingObjectGetCachedPtr(*ScriptingArrayRefElementPtr(array, i))));
        return natives;
    }

    ResourceManager* m_Resources = nullptr;
    TextAsset* m_Hit = nullptr;
    TextAsset* m_Jump = nullptr;
    TextAsset* m_Whoosh = nullptr;
    GameObject* m_Hero = nullptr;
    // IDs rather than pointers: the teardown looks each one up and skips an object that is no
    // longer loaded.
    std::vector<int32_t> m_Objects;
};

using LoadFn = Ptr(Ptr, Ptr);
} // namespace

TEST_F(ResourceBindings, LoadFindsTheLowerCasePathAndFallsBackToAComponent)
{
    LoadFn* load = Binding<LoadFn>("TolvaEngine.Resources::Load(System.String,System.Type)");
    // Both the case and the backslash are evened out, so this finds "sounds/hit".
    EXPECT_EQ(ScriptingObjectGetCachedPtr(load(NewString("Sounds\\HIT"), TypeOf("Object"))), m_Hit);
    EXPECT_EQ(load(NewString("sounds/missing"), TypeOf("Object")), nullptr);
    EXPECT_EQ(load(NewString("sounds"), TypeOf("Object")), nullptr) << "a folder is not a resource";
    EXPECT_EQ(load(NewString("sounds/hit"), TypeOf("GameObject")), nullptr) << "a text asset is no game object";

    EXPECT_EQ(ScriptingObjectGetCachedPtr(load(NewString("prefabs\\Hero"), TypeOf("GameObject"))), m_Hero);
    // The path holds a game object, so asking for a component type gives that object's component
    // instead of null.
    Ptr transform = load(NewString("Prefabs/Hero"), TypeOf("Transform"));
    EXPECT_EQ(ScriptingObjectGetCachedPtr(transform), m_Hero->QueryTransform());
    EXPECT_EQ(load(NewString("prefabs/hero"), TypeOf("TestProbe")), nullptr) << "the game object has none";
    // Inactive game objects still give their components.
    m_Hero->Deactivate(kNormalDeactivate);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(load(NewString("prefabs/hero"), TypeOf("Transform"))), m_Hero->QueryTransform());

    // The path is a good one here, so it is the null type alone that raises.
    const Raised raised = Catch([&] { load(NewString("sounds/hit"), nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "(null)");
}

// Compares whole result lists, then checks which of two bad arguments is reported first.
TEST_F(ResourceBindings, LoadAllTakesTheFolderInAnyCaseButNotLongerFolderNames)
{
    auto loadAll = Binding<LoadFn>("TolvaEngine.Resources::LoadAll(System.String,System.Type)");
    struct Case
    {
        const char* path;
        const char* type;
        std::vector<Object*> expected;
    };
    // Results come in path order, not in the order of adding: the hero was added last but
    // "prefabs/hero" sorts before "sounds/hit". A full asset path counts as its own folder and
    // gives that one asset, while "sound" ends inside a name and gives none.
    const std::vector<Case> cases = {
        {"SOUNDS", "Object", {m_Hit, m_Jump}},
        {"sounds/", "Object", {m_Hit, m_Jump}},
        {"sounds\\hit", "Object", {m_Hit}},
        {"sound", "Object", {}},
        {"", "Object", {m_Hero, m_Hit, m_Jump, m_Whoosh}},
        {"", "Transform", {m_Hero->QueryTransform()}},
        {"", "GameObject", {m_Hero}},
    };
    for (const Case& c : cases)
    {
        Ptr result = loadAll(NewString(c.path), TypeOf(c.type));
        // No match gives an empty array, not null.
        ASSERT_NE(result, nullptr) << c.path;
        // The element class is Object whatever type was asked for, so even the Transform query
        // returns an array of Object.
        EXPECT_EQ(ScriptingObjectGetClass(result), ScriptingArrayClassGet(ManagedClassOf("TolvaEngine", "Object"), 1));
        EXPECT_EQ(NativesOf(result), c.expected) << "'" << c.path << "' as " << c.type;
    }
    // The path is tested before the type.
    for (Ptr type : {TypeOf("Object"), Ptr(nullptr)})
    {
        const Raised raised = Catch([&] { loadAll(nullptr, type); });
        EXPECT_EQ(raised.className, "System.ArgumentException");
        EXPECT_EQ(raised.message, "Input path is null.");
    }
    // The empty path is valid and means everything, so this call gets as far as the type and
    // raises for that.
    const Raised raised = Catch([&] { loadAll(NewString(""), nullptr); });
    EXPECT_EQ(raised.message, "(null)");
}

// Checks the rule behind LoadAll by itself, without a resource manager.
TEST(ResourcePaths, FolderMembership)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inFolder;
    };
    // After the folder's text the path must end or go on with a slash: "sounds" fits "sounds/hit",
    // but in "soundsextra/x" an "e" follows. With the slash written in the folder, "sounds" itself
    // is too short to be inside "sounds/".
    const Case cases[] = {
        {"sounds/hit", "", true},          {"sounds/hit", "Sounds", true},      {"sounds/hit", "sounds/", true},
        {"sounds/hit", "SOUNDS/HIT", true}, {"soundsextra/x", "sounds", false},  {"sounds", "sounds/", false},
        {"sound", "sounds", false},         {"soundsextra/x", "sounds/", false}, {"a/b/c", "a/b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourcePathIsInFolder(c.path, c.folder), c.inFolder) << c.path << " in " << c.folder;
}

// This native takes the type first and the path second, the reverse of Load.
TEST(BuiltinResourceBindings, AnEmptyPathAndANullTypeRaise)
{
    auto builtin = Binding<Ptr(Ptr, Ptr)>("TolvaEngine.Resources::GetBuiltinResource(System.Type,System.String)");
    Raised raised = Catch([&] { builtin(TypeOf("Object"), NewString("")); });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message, "Invalid path");
    raised = Catch([&] { builtin(TypeOf("Object"), nullptr); });
    EXPECT_EQ(raised.message, "Invalid path") << "a null path is the empty text";
    // A path that is not empty gets past the path check, so the null type is what raises.
    raised = Catch([&] { builtin(nullptr, NewString("Soft.psd")); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "(null)");
}

namespace
{
// The unload hook is a plain function pointer that can capture nothing, so the recorder leaves its
// findings in these globals. The count is reset by the test before use.
int gUnloadCalls = 0;
bool gUnloadIncludedScripts = false;
void RecordUnload(bool includeScripts)
{
    ++gUnloadCalls;
    gUnloadIncludedScripts = includeScripts;
}
} // namespace

TEST(UnloadBindings, UnloadUnusedAssetsQueuesACollectionOfTheManagedHeapToo)
{
    SetUnloadUnusedAssetsFunction(&RecordUnload);
    gUnloadCalls = 0;
    Ptr managed = Binding<Ptr()>("TolvaEngine.Resources::UnloadUnusedAssets()")();
    ASSERT_NE(managed, nullptr);
    AsyncOperation* operation = static_cast<AsyncOperation*>(ScriptingObjectGetCachedPtr(managed));
    ASSERT_NE(operation, nullptr);
    // Updates the manager as frames would, since the operation needs that to finish. The limit of
    // 2000 rounds with a 1 ms sleep turns an operation that never ends into a failed check instead
    // of a hang.
    for (int i = 0; i < 2000 && !operation->IsDone(); ++i)
    {
        GetPreloadManager().UpdatePreloadingPerFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(operation->IsDone());
    // Removed only after the wait, because the recorder must still be installed when the operation
    // gets to the unload.
    SetUnloadUnusedAssetsFunction(nullptr);
    EXPECT_EQ(gUnloadCalls, 1);
    EXPECT_TRUE(gUnloadIncludedScripts);
    // The finalizer's release.
    Binding<void(Ptr)>("TolvaEngine.AsyncOperation::InternalDestroy()")(managed);
    // The loading thread the operation started ends with the test, not with the process.
    GetPreloadManager().Stop();
}

// Stores three bytes with a zero in the middle, then an empty script, then reads through the
// wrapper of a destroyed asset.
TEST(TextAssetBindings, TextStopsAtTheFirstZeroByteAndBytesKeepAll)
{
    TextAsset* asset = MakeNative<TextAsset>();
    const char raw[] = {'a', '\0', 'b'};
    // The length is passed along; built as a C string, the text would already end after "a".
    asset->SetScript(core::string(raw, sizeof(raw), kMemString));
    Ptr wrapper = GetScriptingWrapper(asset);
    auto text = Binding<Ptr(Ptr)>("TolvaEngine.TextAsset::get_text()");
    auto bytes = Binding<Ptr(Ptr)>("TolvaEngine.TextAsset::get_bytes()");
    EXPECT_EQ(Text(text(wrapper)), "a");
    Ptr array = bytes(wrapper);
    ASSERT_EQ(ScriptingArrayLength(array), 3u);
    const char* data = static_cast<const char*>(ScriptingArrayElementPtr(array, 0, 1));
    // Both strings are built with a length of 3, so the zero and the "b" behind it are compared
    // too.
    EXPECT_EQ(std::string(data, 3), std::string(raw, 3));

    asset->SetScript(core::string());
    EXPECT_EQ(Text(text(wrapper)), "");
    Ptr none = bytes(wrapper);
    // An empty script still gives an array, of length 0, and not null.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(none), 0u);

    // The wrapper outlives its asset, and both readings must notice that. The message is empty
    // here, unlike the "(null)" of a null argument.
    DestroySingleObject(asset);
    for (const Raised& raised : {Catch([&] { text(wrapper); }), Catch([&] { bytes(wrapper); })})
    {
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
    }
}
