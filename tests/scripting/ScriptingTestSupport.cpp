/*
 * Builds one small scripting world before the first test and takes it down after the last. A
 * global test environment registers native classes and managed images, writes the runtime's
 * metadata to a temporary directory, starts the runtime and loads a MonoManager into the script
 * manager slot. The managed fixtures are then found by their registered names, and their bodies
 * note calls in ManagedLog() or raise when Switches() says so. Log and switches are shared by the
 * whole process, so a test that changes them has to reset them. ScopedMonoManager swaps the
 * manager for a scope, and LogEntryCapture collects log entries while it lives.
 */
#include "camera/camera/Camera.h"
#include "ScriptingTestSupport.h"

#include "ScriptTestClasses.h"
#include "ServiceTestClasses.h"

#include <cstdlib>
#include <filesystem>

#include "bindings/BindingTestSupport.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "audio/init/RegisterAudioClasses.h"
#include "camera/settings/GraphicsSettings.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/Renderer.h"
#include "shaders/material/Material.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/resources/BuiltinResourceManager.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/player/ScriptingPlayerCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"

using cilnat::Ref;

// The list is built on first use, so it can be reached during static initialization too. Entries
// stay until a test clears them.
std::vector<std::string>& ManagedLog()
{
    static std::vector<std::string> log;
    return log;
}

FixtureSwitches& Switches()
{
    static FixtureSwitches faults;
    return faults;
}

// ---- Native class registration ------------------------------------------------------------
#define TEST_NATIVE_CLASS(klass, id, moduleName)                                                          \
    void klass::RegisterClass()                                                                       \
    {                                                                                                 \
        ObjectClassDescription description{#klass, "", id, false, false, nullptr, nullptr, nullptr}; \
        description.module = moduleName;                                                                \
        RegisterObjectClass<klass>(description);                                                      \
    }                                                                                                 \
    TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)
// The macro turns the class token into the registered name, so the C++ name is also the native
// class name. The last argument is the module: TestBody2D is in "Physics2D", and its managed class
// is registered in the Physics2D module's image to match.
TEST_NATIVE_CLASS(TestWidget, 99001, "Core")
TEST_NATIVE_CLASS(TestWidgetChild, 99002, "Core")
TEST_NATIVE_CLASS(TestBody2D, 99003, "Physics2D")
TEST_NATIVE_CLASS(TestPlainNative, 99004, "Core")
TEST_NATIVE_CLASS(TestUnmapped, 99005, "Core")
TEST_NATIVE_CLASS(TestSelfWrapping, 99006, "Core")
#undef TEST_NATIVE_CLASS

// ---- Managed fixtures ------------------------------------------------------------------------
namespace TolvaEngine
{
Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    // Noted only on request, so that logged errors don't put extra entries between those a test
    // compares.
    if (Switches().recordStackTraces)
        ManagedLog().push_back("extract stack trace");
    return System::String::New(cilnat::CurrentManagedStackTrace());
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> trace, bool strip)
{
    // The text shows that this step ran and which strip flag it got: "a" becomes "post[a]" with
    // strip and "post[a]unstripped" without it.
    if (Switches().postprocess)
        cilnat::RaiseNew<System::InvalidOperationException>("postprocess failed");
    return System::String::New("post[" + trace->ToUtf8() + (strip ? "]" : "]unstripped"));
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    // Raises before either reference is written, so the caller's message and stack trace stay as
    // they were.
    if (Switches().extractString)
        cilnat::RaiseNew<System::ArgumentException>("cannot read it");
    Ref<System::Exception> e = cilnat::Cast<System::Exception>(exception);
    // The message is the class name, a colon and the exception's own message. The stack trace is a
    // fixed text with the class name, so a test can tell it from a real trace.
    message = System::String::New(std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8());
    stackTrace = System::String::New("raw trace of " + std::string(e->GetClass()->name));
}

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    // Noted before the possible raise, so a refused folder still shows in the log. The last word
    // tells whether the common classes were already filled in when this call came, which pins the
    // order of the start-up steps.
    ManagedLog().push_back("project folder " + folder->ToUtf8() + " common " +
                           (GetCommonScriptingClasses().string != nullptr ? "set" : "empty"));
    if (Switches().projectFolder)
        cilnat::RaiseNew<System::InvalidOperationException>("folder refused");
}

void TolvaSynchronizationContext::InitializeSynchronizationContext()
{
    // Counts the images that are loaded at the moment of this call. Assembly names without an
    // image can leave null entries, which are skipped: {A, null, B} is logged as 2. Without a
    // manager the count is 0.
    size_t loaded = 0;
    if (MonoManager* manager = GetMonoManager())
        for (ScriptingImagePtr image : manager->GetImages())
            loaded += image != nullptr ? 1 : 0;
    ManagedLog().push_back("synchronization context images " + std::to_string(loaded));
    if (Switches().synchronizationContext)
        cilnat::RaiseNew<System::InvalidOperationException>("no context");
}

void TolvaSynchronizationContext::ExecuteTasks() { ManagedLog().push_back("tasks"); }

void ClassLibraryInitializer::Init()
{
    ManagedLog().push_back("console");
    if (Switches().console)
        cilnat::RaiseNew<System::InvalidOperationException>("no console");
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    ManagedLog().push_back("catcher");
    if (Switches().catcher)
        cilnat::RaiseNew<System::InvalidOperationException>("no catcher");
}
} // namespace TolvaEngine

namespace ScriptingTests
{
void CallTargets::Empty() {}
bool AtlasRequests::RequestAtlas(Ref<System::String> tag)
{
    // The tag is stored before the answer is chosen, because the raising case is also checked for
    // the tag it was asked. A null tag is stored as an empty string.
    tagsAsked.push_back(tag.Get() != nullptr ? tag->ToUtf8() : std::string());
    if (requestAnswer == 2)
        cilnat::RaiseNew<System::InvalidOperationException>("listener failed");
    return requestAnswer == 0;
}
void RenderPipelineManager::DoRenderLoop_Internal(Ref<System::Object>, Ref<System::Array> cameras, void* context)
{
    // A null array is noted as -1 to keep it apart from an empty one, which gives 0. The count
    // comes first, so a loop that raises is still counted.
    cameraCounts.push_back(cameras.Get() != nullptr ? cameras->Length() : -1);
    if (onRenderLoop != nullptr)
        onRenderLoop(context);
    if (raise)
        cilnat::RaiseNew<System::InvalidOperationException>("pipeline failed");
}
void RenderPipelineManager::CleanupRenderPipeline() { ++cleanups; }
Ref<System::Object> PipelineAssetScript::GetDefault2DMaterial()
{
    // The cast only changes the handle's type. The object in material2D is passed on as it is, so
    // a test can make this method answer a string or null.
    return Ref<System::Object>(reinterpret_cast<System::Object*>(material2D));
}
Ref<System::Object> PipelineAssetScript::GetDefaultMaterial()
{
    cilnat::RaiseNew<System::InvalidOperationException>("no default");
}
void CallTargets::Raise() { cilnat::RaiseNew<System::InvalidOperationException>("boom"); }
// RaiseNew leaves by exception, so the raising targets with a result type need no return
// statement.
bool CallTargets::RaiseBool() { cilnat::RaiseNew<System::InvalidOperationException>("no bool"); }
int32_t CallTargets::RaiseInt() { cilnat::RaiseNew<System::InvalidOperationException>("no int"); }
bool CallTargets::True() { return true; }
int32_t CallTargets::FortyTwo() { return 42; }
int32_t CallTargets::Sum(int32_t a, int32_t b) { return a + b; }
Ref<System::String> CallTargets::Echo(Ref<System::String> text) { return text; }
int32_t CallTargets::SumTwelve(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                               int32_t i, int32_t j, int32_t k, int32_t l)
{
    // Twelve arguments make a long argument list for the call path. A lost or garbled one changes
    // the sum: 1 through 12 give 78.
    return a + b + c + d + e + f + g + h + i + j + k + l;
}

Ref<System::Object> CallTargets::BuiltinWidget(Ref<System::String> path)
{
    const std::string text = path->ToUtf8();
    // The class is looked up in the core module's image by name, and the resource manager gets it
    // together with the path. The local string keeps the characters alive during the call.
    ScriptingClassPtr widget = FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", "TestWidget");
    return Ref<System::Object>(reinterpret_cast<System::Object*>(GetBuiltinResourceManager().GetResourceFromScript(widget, text.c_str())));
}

// What native bindings do when they refuse their arguments.
void CallTargets::BindingRaises(int32_t which, Ref<System::String> text)
{
    const std::string t = text->ToUtf8();
    // The cases have no break because each call is expected to raise and not come back. The text
    // goes through "%s", so a percent sign in it is not read as a format. Case 3 passes the text
    // as the argument's name, while case 5 and the default ignore it; the default covers values
    // outside 0 to 5, such as 6 or -1.
    switch (which)
    {
        case 0: RaiseNullReferenceException("%s", t.c_str());
        case 1: RaiseArgumentException("%s", t.c_str());
        case 2: RaiseInvalidOperationException("%s", t.c_str());
        case 3: RaiseArgumentNullException(t.c_str());
        case 4: RaiseTolvaException("%s", t.c_str());
        case 5: RaiseNullReferenceExceptionForSelf(nullptr);
        default: CheckArgumentNotNull<void*>(nullptr);
    }
}

void LookupBase::Act() {}
void LookupBase::OnlyInBase() {}
void LookupBase::Generic() {}
// "Act" exists with no parameters in the base and with one and two here, the first of these static
// and the second not. A lookup has to tell them apart by class, parameter count and kind.
void LookupDerived::Act(int32_t) {}
void LookupDerived::Act(int32_t, int32_t) {}
} // namespace ScriptingTests

// ---- Images and start-up -------------------------------------------------------------------------
namespace
{
// Lookups use the name strings given here, not the C++ names: AtlasRequests is found as
// "SpriteAtlasManager" and ManagedCamera as "Camera". Each builder has its own block, so it is
// destroyed before the next image begins.
void RegisterTestImages()
{
    using namespace cilnat;
    RegisterCorlib();
    {
        ImageBuilder image("TolvaEngine.dll");
        image.Class<TolvaEngine::UnhandledExceptionHandler>("TolvaEngine", "UnhandledExceptionHandler");
    }
    {
        ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.Class<TolvaEngine::Object>("TolvaEngine", "Object");
        // TestWidgetChild, TestUnmapped and TestSelfWrapping get no managed class of their own in
        // these images, and tests of classes without a direct counterpart depend on that.
        image.Class<TolvaEngine::TestWidget>("TolvaEngine", "TestWidget");
        image.Class<TolvaEngine::TestPlainNative>("TolvaEngine", "TestPlainNative");
        image.Class<TolvaEngine::StackTraceUtility>("TolvaEngine", "StackTraceUtility");
        image.Class<TolvaEngine::TolvaSynchronizationContext>("TolvaEngine", "TolvaSynchronizationContext");
        image.Class<TolvaEngine::ClassLibraryInitializer>("TolvaEngine", "ClassLibraryInitializer");
        image.Class<TolvaEngine::TolvaException>("TolvaEngine", "TolvaException");
        image.Class<ScriptingTests::CallTargets>("TolvaEngine", "CallTargets");
        image.Class<ScriptingTests::AtlasRequests>("TolvaEngine.U2D", "SpriteAtlasManager");
        image.Class<ScriptingTests::PipelineAssetScript>("TolvaEngine", "PipelineAssetScript");
        image.Class<ScriptingTests::RenderPipelineManager>("TolvaEngine.Experimental.Rendering", "RenderPipelineManager");
        image.Class<ScriptingTests::ManagedCamera>("TolvaEngine", "Camera");
        image.Class<ScriptingTests::LookupBase>("TolvaEngine", "LookupBase");
        image.Class<ScriptingTests::LookupDerived>("TolvaEngine", "LookupDerived");
        image.Class<ScriptingTests::Outer>("TolvaEngine", "Outer");
        // Inner is tied to Outer explicitly, by the nested-public attribute and NestedIn.
        image.Class<ScriptingTests::Outer::Inner>("TolvaEngine", "Inner", kTypeAttrNestedPublic).NestedIn<ScriptingTests::Outer>();
    }
    {
        ImageBuilder image("TolvaEngine.Physics2DModule.dll");
        image.Class<TolvaEngine::U2D::TestBody2D>("TolvaEngine.U2D", "TestBody2D");
        image.Class<TolvaEngine::Collision2D>("TolvaEngine", "Collision2D");
    }
    {
        // This image is registered, but DefaultAssemblyNames() doesn't list it. Adding it there
        // would defeat the fixture, which needs a class outside the manager's assemblies.
        ImageBuilder image("TolvaEngine.FarModule.dll");
        image.Class<ScriptingTests::FarAway>("TolvaEngine", "FarAway");
    }
    RegisterScriptTestClasses();
    RegisterBindingTestClasses();
}

// Handed to InitializeObjectModel as a callback. MakeNative produces objects by their registered
// type, so a new native fixture needs a call here besides its macro line above.
void RegisterNativeTestClasses()
{
    RegisterFilesClasses();
    RegisterAudioClasses();
    RegisterScriptingClasses();
    // Meshes, mesh filters, sprites and renderers, for their natives.
    Mesh::RegisterClass();
    MeshFilter::RegisterClass();
    Renderer::RegisterClass();
    // The renderer material natives make and store materials; procedural materials for theirs.
    Material::RegisterClass();
    ProceduralMaterial::RegisterClass();
    // Cameras, for the render manager's camera listing; the graphics settings, for the render
    // pipeline asset.
    Camera::RegisterClass();
    GraphicsSettings::RegisterClass();
    RegisterSpriteClasses();
    SpriteRenderer::RegisterClass();
    // Textures, for the built-in texture natives.
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RegisterBindingTestNativeClasses();
    TestWidget::RegisterClass();
    TestWidgetChild::RegisterClass();
    TestBody2D::RegisterClass();
    TestPlainNative::RegisterClass();
    TestUnmapped::RegisterClass();
    TestSelfWrapping::RegisterClass();
    RegisterServiceNativeClasses();
}

// Marks the lookup fixture's "Generic" as an open generic method definition.
void MakeOpenGenericMethod()
{
    ScriptingClassPtr klass = ManagedClassOf("TolvaEngine", "LookupBase");
    // The flag is set in place on the runtime's own method record, hence the const_cast. It holds
    // for the rest of the run and for every test that looks up "Generic".
    const_cast<cilnat::MethodInfo*>(ManagedMethod(klass, "Generic"))->isGeneric = true;
}

std::string gDataDir;
// Owned by the environment below: set in SetUp, destroyed and set to null in TearDown.
// LoadedMonoManager() lends it out, so callers must not destroy it.
MonoManager* gManager = nullptr;

class ScriptingEnvironment : public testing::Environment
{
public:
    // The order matters: the images are registered before the metadata file is written, and the
    // file exists before the runtime starts on that directory. A failed assertion returns at once
    // and leaves the later steps undone.
    void SetUp() override
    {
        InitializeObjectModel(&RegisterNativeTestClasses);
        CreateFileSystem();
        RegisterTestImages();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tolva-scripting-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        gDataDir = pattern;
        ASSERT_TRUE(cilnat::WriteMetadataFile((gDataDir + "/global-metadata.dat").c_str()));
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(gDataDir.c_str(), gDataDir.c_str(), 1, arguments));
        gManager = MakeNative<MonoManager>();
        // The second array runs parallel to the names, one zero for each, so its size is taken
        // from the same list.
        gManager->SetAssemblyNames(DefaultAssemblyNames(), dynamic_array<int32_t>(DefaultAssemblyNames().size(), 0, kMemScriptManager));
        SetGameManagerByIndex(kScriptManagerIndex, gManager);
        // The manager already has its names and its slot at this point, so code that runs during
        // the awake finds it through GetMonoManager().
        gManager->AwakeAfterLoad(kDidLoadFromDisk);
        // Comes last because it finds its class through the scripting lookup, which needs the
        // loaded world.
        MakeOpenGenericMethod();
    }
    void TearDown() override
    {
        // Taken down in reverse: the manager goes while runtime and object model still exist, and
        // the directory is deleted once the runtime has shut down. The error code overload keeps a
        // failed deletion from throwing.
        DestroySingleObject(gManager);
        gManager = nullptr;
        ShutdownScriptingRuntime();
        std::error_code ignored;
        std::filesystem::remove_all(gDataDir, ignored);
        CleanupObjectModel();
    }
};
// The initializer runs before main, which registers the environment in time for the test run.
// GoogleTest takes ownership and deletes it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ScriptingEnvironment());
} // namespace

std::vector<core::string> DefaultAssemblyNames()
{
    // The empty name and the missing module are there on purpose, so that loading has to cope with
    // entries that have no image.
    return {"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.Physics2DModule.dll", "", "TolvaEngine.MissingModule.dll",
            "TestScripts.dll"};
}

MonoManager* LoadedMonoManager() { return gManager; }

ScriptingClassPtr ManagedClassOf(const char* namespaze, const char* name)
{
    // The main assembly is named even for classes registered in the core module, such as
    // TestWidget, so this relies on the lookup falling back from the main assembly to other
    // modules.
    return FindClassInAssembly("TolvaEngine.dll", namespaze, name);
}

ScriptingMethodPtr ManagedMethod(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    // Restricted to the class itself: asking LookupDerived for "OnlyInBase" finds nothing,
    // although its base declares it.
    return ScriptingFindMethodByName(klass, name, parameterCount, kScriptingMethodThisClassOnly);
}

// The previous manager is read in the initializer list, before the body overwrites the slot. With
// awake the new manager goes through its full load; otherwise only its assembly images are loaded.
ScopedMonoManager::ScopedMonoManager(const std::vector<core::string>& names, bool awake)
    : m_Manager(MakeNative<MonoManager>()), m_Previous(GetGameManagerByIndex(kScriptManagerIndex))
{
    m_Manager->SetAssemblyNames(names, dynamic_array<int32_t>(names.size(), 0, kMemScriptManager));
    SetGameManagerByIndex(kScriptManagerIndex, m_Manager);
    if (awake)
        m_Manager->AwakeAfterLoad(kDidLoadFromDisk);
    else
        m_Manager->LoadAssemblyImages();
}

ScopedMonoManager::~ScopedMonoManager()
{
    DestroySingleObject(m_Manager);
    SetGameManagerByIndex(kScriptManagerIndex, m_Previous);
    // The tables the previous manager's world had: built again over its images.
    if (m_Previous != nullptr)
        static_cast<MonoManager*>(m_Previous)->AwakeAfterLoad(kDidLoadFromDisk);
}

// The object registers its own address, so it must stay in place until the destructor unregisters
// the same function and address pair.
LogEntryCapture::LogEntryCapture() { GlobalCallbacks::Get().logMessage.Register(&LogEntryCapture::Record, this); }
LogEntryCapture::~LogEntryCapture() { GlobalCallbacks::Get().logMessage.Unregister(&LogEntryCapture::Record, this); }

void LogEntryCapture::Record(const void* self, const LogEntry& entry, LogType, bool)
{
    // The callback hands the address back as const, but a non-const object was registered, so
    // casting that away is allowed.
    auto* capture = static_cast<LogEntryCapture*>(const_cast<void*>(self));
    // The texts are copied, so entries stay readable after the callback returns, and null texts
    // become empty strings. The initializers follow the order of Entry's fields:
    // strippedStackTrace goes into the third one, rawStackTrace.
    capture->m_Entries.push_back(Entry{entry.message ? entry.message : "", entry.stackTrace ? entry.stackTrace : "",
                                       entry.strippedStackTrace ? entry.strippedStackTrace : "",
                                       entry.file ? entry.file : "", entry.line, entry.mode, entry.instanceID});
}
