#include "TestClasses.h"
#include "ModelTestClasses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/threads/ThreadId.h"

namespace TestNs
{
Ref<Node> Statics::root;
int32_t Counted::runs = 0;
Pair Statics::pair;

Ref<System::String> Shape::Speak()
{
    return System::String::New("shape");
}

Ref<System::String> Square::Speak()
{
    return System::String::New("square");
}

Ref<System::String> Shape::Describe(Ref<System::String> prefix, int32_t count)
{
    return System::String::New(prefix->ToUtf8() + ":" + std::to_string(count * sides));
}

void Shape::Boom()
{
    cilnat::RaiseSystemException("InvalidOperationException", "boom %d", sides);
}

void Shape::Outer()
{
    System::Exception* exception = nullptr;
    RuntimeApiInvoke(FindMethod(StaticClass(), "Boom"), this, nullptr, &exception);
    cilnat::Raise(exception);
}

void Shape::ThrowBadAlloc()
{
    throw std::bad_alloc();
}

void Shape::ThrowStd()
{
    throw std::runtime_error("native failure");
}

void Shape::ThrowInt()
{
    throw 42;
}

Ref<Shape> Shape::Make(int32_t sides)
{
    return cilnat::NewObject<Shape>(sides);
}

namespace
{
void* gUnresolvedSlot = nullptr;
void* gResolvedSlot = nullptr;
}

int NativeTwice(int32_t x)
{
    return x * 2;
}

std::string MessageOf(System::Exception* e)
{
    return e && e->_message.Get() ? e->_message->ToUtf8() : std::string("<none>");
}

int32_t Shape::CallUnresolved(int32_t x)
{
    auto fn = reinterpret_cast<int (*)(int32_t)>(
        cilnat::ResolveInternalCallOrRaise(&gUnresolvedSlot, "TestNs.Shape::NeverRegistered(System.Int32)"));
    return fn(x);
}

int32_t Shape::CallResolved(int32_t x)
{
    auto fn = reinterpret_cast<int (*)(int32_t)>(
        cilnat::ResolveInternalCallOrRaise(&gResolvedSlot, "TestNs.Shape::Twice(System.Int32)"));
    return fn(x);
}

int32_t Shape::InvokeDepthInside()
{
    return cilnat::InvokeDepth();
}

int gWatchedFinalizerId = 0;

int32_t Shape::CollectInside()
{
    RuntimeApiGcCollect(0);
    RuntimeApiGcCollect(0);
    RuntimeApiRunFinalizers();
    return FinalizerRecordFor(gWatchedFinalizerId).count.load();
}

std::mutex gRecordMutex;
// Records never move once made: finalizers keep references to them.
std::map<int, std::unique_ptr<FinalizerRecord>>& Records()
{
    static std::map<int, std::unique_ptr<FinalizerRecord>> records;
    return records;
}

FinalizerRecord& FinalizerRecordFor(int id)
{
    std::lock_guard<std::mutex> lock(gRecordMutex);
    std::unique_ptr<FinalizerRecord>& r = Records()[id];
    if (r == nullptr)
        r = std::make_unique<FinalizerRecord>();
    return *r;
}

void Finalizable::Finalize()
{
    FinalizerRecord& r = FinalizerRecordFor(id);
    r.count++;
    r.onMainThread = CurrentThreadIsMainThread();
    r.invokeDepth = cilnat::InvokeDepth();
}

void ThrowingFinalizer::Finalize()
{
    cilnat::RaiseSystemException("InvalidOperationException", "finalizer failed");
}

void Broken::ClassConstructor()
{
    cilnat::RaiseSystemException("InvalidOperationException", "static constructor failed");
}

namespace
{
cilnat::ImageInfo* gTestImage = nullptr;
}

void RegisterTestImage()
{
    if (gTestImage != nullptr)
        return;
    cilnat::RegisterCorlib();
    cilnat::ImageBuilder image("CilnatTests.dll");
    gTestImage = image.Image();
    using namespace cilnat;
    image.Class<BaseMarkAttribute>("TestNs", "BaseMarkAttribute");
    image.Class<DerivedMarkAttribute>("TestNs", "DerivedMarkAttribute");
    image.Interface<IDrawable>("TestNs", "IDrawable");
    image.Interface<ISized>("TestNs", "ISized");
    ClassSlot<ISized>()->interfaces.push_back(ClassSlot<IDrawable>());
    image.ValueType<Vec3>("TestNs", "Vec3").Field("x", &Vec3::x).Field("y", &Vec3::y).Field("z", &Vec3::z);
    image.ValueType<Pair>("TestNs", "Pair").Field("a", &Pair::a).Field("label", &Pair::label);
    image.Enum<Tint>("TestNs", "Tint");
    image.Class<Shape>("TestNs", "Shape", kTypeAttrPublic | kTypeAttrSerializable)
        .Attribute<DerivedMarkAttribute>()
        .Constructor<int32_t>()
        .Field("sides", &Shape::sides)
        .FieldAttribute<DerivedMarkAttribute>()
        .Field("scale", &Shape::scale)
        .Field("name", &Shape::name, kFieldAttrPrivate)
        .Method<&Shape::GetSides>("GetSides")
        .MethodAttribute<BaseMarkAttribute>()
        .Method<&Shape::SetScale>("SetScale")
        .Method<&Shape::Speak>("Speak", kMethodAttrPublic | kMethodAttrVirtual)
        .Method<&Shape::Describe>("Describe")
        .Method<&Shape::Boom>("Boom")
        .Method<&Shape::Outer>("Outer")
        .Method<&Shape::ThrowBadAlloc>("ThrowBadAlloc")
        .Method<&Shape::ThrowStd>("ThrowStd")
        .Method<&Shape::ThrowInt>("ThrowInt")
        .Method<&Shape::Nothing>("Nothing")
        .Method<&Shape::Add>("Add")
        .Method<&Shape::Scale>("Scale")
        .Method<&Shape::Increment>("Increment")
        .Method<&Shape::Make>("Make")
        .Method<&Shape::CallUnresolved>("CallUnresolved")
        .Method<&Shape::CallResolved>("CallResolved")
        .Method<&Shape::InvokeDepthInside>("InvokeDepthInside")
        .Method<&Shape::CollectInside>("CollectInside")
        .Property("Sides", "GetSides", nullptr);
    image.Class<Shape::Inner>("TestNs", "Inner", kTypeAttrNestedPublic).NestedIn<Shape>().Field("depth", &Shape::Inner::depth);
    image.Class<Square>("TestNs", "Square")
        .Implements<ISized>()
        .Field("side", &Square::side)
        .Method<&Square::Speak>("Speak", kMethodAttrPublic | kMethodAttrVirtual);
    image.Class<EngineWrapper>("TestNs", "EngineWrapper")
        .Field("m_CachedPtr", &EngineWrapper::m_CachedPtr)
        .Field("extra", &EngineWrapper::extra);
    image.Class<Node>("TestNs", "Node")
        .Field("next", &Node::next)
        .Field("value", &Node::value)
        .Field("pair", &Node::pair)
        .Field("items", &Node::items)
        .StaticField("root", &Statics::root)
        .StaticField("pair", &Statics::pair);
    image.Class<Finalizable>("TestNs", "Finalizable").Field("id", &Finalizable::id);
    image.Class<ThrowingFinalizer>("TestNs", "ThrowingFinalizer");
    image.Class<Broken>("TestNs", "Broken").ClassConstructor(&Broken::ClassConstructor).Method<&Broken::Value>("Value");
    image.Class<Counted>("TestNs", "Counted")
        .ClassConstructor(&Counted::ClassConstructor)
        .Method<&Counted::Runs>("Runs")
        .StaticField("runs", &Counted::runs);
    image.Class<AbstractThing>("TestNs", "AbstractThing");
    ModelTests::RegisterModelTestClasses();
}

cilnat::ImageInfo* TestImage()
{
    return gTestImage;
}

const cilnat::MethodInfo* FindMethod(cilnat::ClassInfo* klass, const char* name)
{
    for (const cilnat::MethodInfo* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

std::string MakeTempDir()
{
    char pattern[] = "/tmp/cilnat_testXXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? std::string(dir) : std::string("/tmp");
}

std::string& DataDirStorage()
{
    static std::string dir;
    return dir;
}

std::string TestDataDir()
{
    return DataDirStorage();
}

void OnTemporaryThread(const std::function<void()>& f)
{
    std::thread thread([&] {
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        f();
        RuntimeApiThreadDetach(self);
    });
    thread.join();
}

namespace
{
// Registers the classes and internal calls, writes the metadata file for them and starts
// the runtime once for the whole test program, on the main thread.
class RuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeApiRegisterInternalCall("TestNs.Shape::Twice", reinterpret_cast<void*>(&NativeTwice));
        RegisterTestImage();
        DataDirStorage() = MakeTempDir();
        ASSERT_TRUE(cilnat::WriteMetadataFile((DataDirStorage() + "/global-metadata.dat").c_str()));
        RuntimeApiSetDataDir(DataDirStorage().c_str());
        ASSERT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(DataDirStorage(), ignored);
    }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new RuntimeEnvironment());
} // namespace
} // namespace TestNs
