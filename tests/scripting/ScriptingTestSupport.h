#pragma once
// The scripting tests' world: native engine classes (a widget, a child of it without a
// managed class of its own, a 2D body of another module, a class whose managed namesake
// is no engine object, a class without any), the managed classes of the engine's script
// API the bridge finds by name (with their names, layouts and methods), a few classes the
// lookup and call tests aim at, and a MonoManager loaded over the test images. Managed
// fixture methods record what they saw in ManagedLog().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"
#include "core/logging/Log.h"
#include "objects/base/NamedObject.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingTypes.h"
#include "support/ManagedEngineBases.h"

// ---- Native classes ----------------------------------------------------------------------
class TestWidget : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TestWidget, NamedObject)
public:
    TestWidget(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
class TestWidgetChild : public TestWidget
{
    TOLVA_DECLARE_OBJECT_CLASS(TestWidgetChild, TestWidget)
public:
    TestWidgetChild(MemLabelId label, ObjectCreationMode mode) : TestWidget(label, mode) {}
};
class TestBody2D : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TestBody2D, NamedObject)
public:
    TestBody2D(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
class TestPlainNative : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TestPlainNative, NamedObject)
public:
    TestPlainNative(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
class TestUnmapped : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestUnmapped, EditorExtension)
public:
    TestUnmapped(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// Makes its own managed object (as script components do).
class TestSelfWrapping : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TestSelfWrapping, NamedObject)
public:
    TestSelfWrapping(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    bool HasOwnScriptInstance() const override { return true; }
};

template<class T>
T* MakeNative()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// ---- Managed classes -----------------------------------------------------------------------
namespace TolvaEngine
{
using cilnat::Ref;

// The managed side of TestWidget (and, through it, of TestWidgetChild).
class TestWidget : public Object
{
    CIL_CLASS(TestWidget, Object)
public:
    TestWidget() { constructed = 1; }
    CIL_FIELD(public, int32_t, constructed);
};

// Named like a native type but no engine object: it wraps nothing.
class TestPlainNative : public System::Object
{
    CIL_CLASS(TestPlainNative, System::Object)
public:
    TestPlainNative() {}
};

class StackTraceUtility : public System::Object
{
    CIL_CLASS(StackTraceUtility, System::Object)
public:
    StackTraceUtility() {}
    CIL_STATIC_METHOD(public, Ref<System::String>, ExtractStackTrace, ());
    CIL_STATIC_METHOD(public, Ref<System::String>, PostprocessStacktrace, (Ref<System::String> trace, bool strip));
    CIL_STATIC_METHOD(public, void, ExtractStringFromExceptionInternal,
                      (Ref<System::Object> exception, Ref<System::String>& message, Ref<System::String>& stackTrace));
    CIL_STATIC_METHOD(public, void, SetProjectFolder, (Ref<System::String> folder));
};

class ClassLibraryInitializer : public System::Object
{
    CIL_CLASS(ClassLibraryInitializer, System::Object)
public:
    ClassLibraryInitializer() {}
    CIL_STATIC_METHOD(public, void, Init, ());
};

class TolvaSynchronizationContext : public System::Object
{
    CIL_CLASS(TolvaSynchronizationContext, System::Object)
public:
    TolvaSynchronizationContext() {}
    CIL_STATIC_METHOD(public, void, InitializeSynchronizationContext, ());
    CIL_STATIC_METHOD(public, void, ExecuteTasks, ());
};

class UnhandledExceptionHandler : public System::Object
{
    CIL_CLASS(UnhandledExceptionHandler, System::Object)
public:
    UnhandledExceptionHandler() {}
    CIL_STATIC_METHOD(public, void, RegisterUECatcher, ());
};

class TolvaException : public System::Exception
{
    CIL_CLASS(TolvaException, System::Exception)
public:
    TolvaException() {}
};

class Collision2D : public System::Object
{
    CIL_CLASS(Collision2D, System::Object)
public:
    Collision2D() {}
};

namespace U2D
{
class TestBody2D : public Object
{
    CIL_CLASS(TestBody2D, Object)
public:
    TestBody2D() {}
};
} // namespace U2D
} // namespace TolvaEngine

namespace ScriptingTests
{
using cilnat::Ref;

// The managed atlas request of the graphics calls' tests ("TolvaEngine.U2D.SpriteAtlasManager"
// in the core module): answers as RequestAnswer says (0 listened, 1 nobody listening, 2 a
// listener raising) and notes the tags asked.
class AtlasRequests : public System::Object
{
    CIL_CLASS(AtlasRequests, System::Object)
public:
    AtlasRequests() {}
    CIL_STATIC_METHOD(internal, bool, RequestAtlas, (Ref<System::String> tag));
    static inline int requestAnswer = 0;
    static inline std::vector<std::string> tagsAsked;
};

// A render pipeline asset's script: "GetDefault2DMaterial" answers the object in
// `material2D`, "GetDefaultMaterial" raises, the other default-material methods are absent.
class PipelineAssetScript : public TolvaEngine::Object
{
    CIL_CLASS(PipelineAssetScript, TolvaEngine::Object)
public:
    PipelineAssetScript() {}
    CIL_METHOD(public, Ref<System::Object>, GetDefault2DMaterial, ());
    CIL_METHOD(public, Ref<System::Object>, GetDefaultMaterial, ());
    static inline ScriptingObjectPtr material2D = nullptr;
};

// The managed render pipeline manager of the pipeline entry's tests
// ("TolvaEngine.Experimental.Rendering.RenderPipelineManager" in the core module): its loop
// notes the camera count, runs onRenderLoop with the native context, and raises when asked.
class RenderPipelineManager : public System::Object
{
    CIL_CLASS(RenderPipelineManager, System::Object)
public:
    RenderPipelineManager() {}
    CIL_STATIC_METHOD(internal, void, DoRenderLoop_Internal,
                      (Ref<System::Object> asset, Ref<System::Array> cameras, void* context));
    static inline std::vector<int32_t> cameraCounts;
    static inline bool raise = false;
    static inline void (*onRenderLoop)(void* context) = nullptr;
};
// The managed camera class the pipeline's camera arrays are made of.
class ManagedCamera : public TolvaEngine::Object
{
    CIL_CLASS(ManagedCamera, TolvaEngine::Object)
public:
    ManagedCamera() {}
};

// Targets of the call tests.
class CallTargets : public System::Object
{
    CIL_CLASS(CallTargets, System::Object)
public:
    CallTargets() {}
    CIL_FIELD(public, int32_t, value);
    CIL_STATIC_METHOD(public, void, Empty, ());
    CIL_STATIC_METHOD(public, void, Raise, ());
    CIL_STATIC_METHOD(public, bool, RaiseBool, ());
    CIL_STATIC_METHOD(public, int32_t, RaiseInt, ());
    CIL_STATIC_METHOD(public, bool, True, ());
    CIL_STATIC_METHOD(public, int32_t, FortyTwo, ());
    CIL_STATIC_METHOD(public, int32_t, Sum, (int32_t a, int32_t b));
    CIL_STATIC_METHOD(public, Ref<System::String>, Echo, (Ref<System::String> text));
    CIL_STATIC_METHOD(public, int32_t, SumTwelve,
                      (int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i,
                       int32_t j, int32_t k, int32_t l));
    // Raise what a native binding raises, with the text given.
    CIL_STATIC_METHOD(public, void, BindingRaises, (int32_t which, Ref<System::String> text));
    // The built-in asset of TestWidget's native class at that path (the resources binding).
    CIL_STATIC_METHOD(public, Ref<System::Object>, BuiltinWidget, (Ref<System::String> path));
    CIL_METHOD(public, int32_t, Add, (int32_t amount)) { return value += amount; }
};

// Method lookup: the base and the derived class both declare "Act".
class LookupBase : public System::Object
{
    CIL_CLASS(LookupBase, System::Object)
public:
    LookupBase() {}
    CIL_METHOD(public, void, Act, ());
    CIL_STATIC_METHOD(public, void, OnlyInBase, ());
    CIL_METHOD(public, void, Generic, ());
};
class LookupDerived : public LookupBase
{
    CIL_CLASS(LookupDerived, LookupBase)
public:
    LookupDerived() {}
    CIL_STATIC_METHOD(public, void, Act, (int32_t times));
    CIL_METHOD(public, void, Act, (int32_t times, int32_t speed));
};

class Outer : public System::Object
{
    CIL_CLASS(Outer, System::Object)
public:
    Outer() {}
    class Inner : public System::Object
    {
        CIL_CLASS(Inner, System::Object)
    public:
        Inner() {}
    };
};

// Only in the far module image, to show how far the main assembly's fallback reaches.
class FarAway : public System::Object
{
    CIL_CLASS(FarAway, System::Object)
public:
    FarAway() {}
};
} // namespace ScriptingTests

// ---- The test world ------------------------------------------------------------------------
// What managed fixtures and test hooks recorded, in order.
std::vector<std::string>& ManagedLog();
// Fixture switches: which fixtures raise, and whether stack-trace extraction is recorded.
struct FixtureSwitches
{
    bool recordStackTraces = false;
    bool synchronizationContext = false;
    bool catcher = false;
    bool projectFolder = false;
    bool extractString = false;
    bool postprocess = false;
};
FixtureSwitches& Switches();

// The assembly names the environment's MonoManager loads.
std::vector<core::string> DefaultAssemblyNames();
MonoManager* LoadedMonoManager();
ScriptingClassPtr ManagedClassOf(const char* namespaze, const char* name);
ScriptingMethodPtr ManagedMethod(ScriptingClassPtr klass, const char* name, int parameterCount = -1);

// Swaps a fresh MonoManager with the given assembly names into table slot 5 for a scope.
class ScopedMonoManager
{
public:
    explicit ScopedMonoManager(const std::vector<core::string>& names, bool awake = false);
    ~ScopedMonoManager();
    MonoManager* Get() const { return m_Manager; }

private:
    MonoManager* m_Manager;
    GameManager* m_Previous;
};

// Captures the log entries handed to the log callbacks.
class LogEntryCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        std::string rawStackTrace;
        std::string file;
        int32_t line;
        int32_t mode;
        int32_t instanceID;
    };
    LogEntryCapture();
    ~LogEntryCapture();
    LogEntryCapture(const LogEntryCapture&) = delete;
    LogEntryCapture& operator=(const LogEntryCapture&) = delete;
    const std::vector<Entry>& Entries() const { return m_Entries; }

private:
    static void Record(const void* self, const LogEntry& entry, LogType type, bool mainThread);
    std::vector<Entry> m_Entries;
};
