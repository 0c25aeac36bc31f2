/*
 * Supplies the bodies of the managed test classes, the helpers tests use to observe them, and the
 * environment that starts the runtime. Control begins in SetUp, which registers the internal call
 * and the image, writes metadata to a temporary folder and then initialises the runtime; tests
 * call the classes after that. Finalizers and slow class constructors report through process-wide
 * records and atomics, because an object may be gone, or its code may have run on another thread,
 * when a test looks. The finalizer records are not cleared here, so tests need ids of their own.
 */
#include "TestClasses.h"
#include "ModelTestClasses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "cilnat/System/Text/Encoding.h"
#include "core/threads/ThreadId.h"

namespace TestNs
{

Ref<System::String> Shape::Speak()
{
    return System::String::New("shape");
}

Ref<System::String> Square::Speak()
{
    return System::String::New("square");
}

// The number is count times sides: prefix "n" and count 2 on a default Shape, which has 3 sides,
// give "n:6".
Ref<System::String> Shape::Describe(Ref<System::String> prefix, int32_t count)
{
    return System::String::New(prefix->ToUtf8() + ":" + std::to_string(count * sides));
}

void Shape::Boom()
{
    cilnat::RaiseFormat<System::InvalidOperationException>("boom %d", sides);
}

// Takes Boom's exception through the out-parameter of a nested invoke and raises the same object
// again, so a caller sees "boom 3" for three sides after it has crossed two levels.
void Shape::Outer()
{
    System::Exception* exception = nullptr;
    RuntimeApiInvoke(FindMethod(StaticClass(), "Boom"), this, nullptr, &exception);
    cilnat::Raise(exception);
}

// A plain C++ exception, not a managed one: Raised catches only CilnatExceptionWrapper, so a
// direct call made through Raised lets this escape. The same goes for ThrowStd and ThrowInt.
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

// Uses the int32_t constructor, so scale is 1.0 here, not the 1.5 of a default Shape.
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

// SetUp registers this call as "TestNs.Shape::Twice", without the parameter list used here, so the
// lookup has to match the two spellings. The cast must agree with NativeTwice; an x of 21 gives
// 42.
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

// Set gWatchedFinalizerId before calling: the result is the total run count of that id, and an id
// not seen before gives 0.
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

// The lock covers only the lookup and first insertion; callers update the record after it is
// released, which the atomic fields allow. A new id starts as a null pointer in the map and is
// filled here.
FinalizerRecord& FinalizerRecordFor(int id)
{
    std::lock_guard<std::mutex> lock(gRecordMutex);
    std::unique_ptr<FinalizerRecord>& r = Records()[id];
    if (r == nullptr)
        r = std::make_unique<FinalizerRecord>();
    return *r;
}

// The count accumulates over objects sharing an id, while the other two fields describe the latest
// run.
void Finalizable::Finalize()
{
    FinalizerRecord& r = FinalizerRecordFor(id);
    r.count++;
    r.onMainThread = CurrentThreadIsMainThread();
    r.invokeDepth = cilnat::InvokeDepth();
}

void ThrowingFinalizer::Finalize()
{
    cilnat::RaiseNew<System::InvalidOperationException>("finalizer failed");
}

// The click is counted before it is forwarded, and the receiver's own result is dropped. A chain
// of forwardTo links must end, since each link calls the next.
int32_t Button::HandlePointerClick(int32_t pointerId)
{
    lastPointer = pointerId;
    ++clicks;
    if (forwardTo != nullptr)
        forwardTo->HandlePointerClick(pointerId);
    return clicks;
}

// The qualified calls bypass virtual dispatch; an unqualified one would call this override again
// without end. The first click returns 2, and a forwardTo receiver gets two clicks.
int32_t RepeatButton::HandlePointerClick(int32_t pointerId)
{
    Button::HandlePointerClick(pointerId);
    return Button::HandlePointerClick(pointerId);
}

std::atomic<bool>& SlowConstructorEntered()
{
    static std::atomic<bool> entered{false};
    return entered;
}

std::atomic<int64_t>& SlowConstructorFinishedAt()
{
    static std::atomic<int64_t> at{0};
    return at;
}

namespace
{
int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The entered flag is raised before the sleep so that another thread can arrive mid-construction.
// The value is stored only after the sleep, so a reader that did not wait would miss the 42.
void SlowStatics::ClassConstructor()
{
    SlowConstructorEntered() = true;
    ++runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    value = 42;
    SlowConstructorFinishedAt() = NowNanoseconds();
}

void SlowBroken::ClassConstructor()
{
    SlowConstructorEntered() = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stamped before the raise, because nothing after RaiseNew would run.
    SlowConstructorFinishedAt() = NowNanoseconds();
    cilnat::RaiseNew<System::InvalidOperationException>("slow failure");
}

void Broken::ClassConstructor()
{
    cilnat::RaiseNew<System::InvalidOperationException>("static constructor failed");
}

namespace
{
cilnat::ImageInfo* gTestImage = nullptr;
}

CollectingWriter::CollectingWriter() : text(cilnat::NewObject<System::Text::StringBuilder>()) {}
cilnat::Ref<System::Text::Encoding> CollectingWriter::get_Encoding() { return System::Text::Encoding::UTF8(); }

void RegisterTestImage()
{
    // Makes repeated calls harmless: the classes are registered once.
    if (gTestImage != nullptr)
        return;
    cilnat::RegisterCorlib();
    cilnat::ImageBuilder image("CilnatTests.dll");
    gTestImage = image.Image();
    using namespace cilnat;
    image.Class<CollectingWriter>("TestNs", "CollectingWriter");
    image.Class<BaseMarkAttribute>("TestNs", "BaseMarkAttribute");
    image.Class<DerivedMarkAttribute>("TestNs", "DerivedMarkAttribute");
    image.Interface<IDrawable>("TestNs", "IDrawable");
    image.Interface<ISized>("TestNs", "ISized");
    image.ValueType<Vec3>("TestNs", "Vec3");
    image.ValueType<Pair>("TestNs", "Pair");
    image.Enum<Tint>("TestNs", "Tint");
    image.Class<Shape>("TestNs", "Shape", kTypeAttrPublic | kTypeAttrSerializable).Attribute<DerivedMarkAttribute>();
    image.Class<Shape::Inner>("TestNs", "Inner", kTypeAttrNestedPublic).NestedIn<Shape>();
    image.Class<Square>("TestNs", "Square");
    image.Class<EngineWrapper>("TestNs", "EngineWrapper");
    image.Class<Node>("TestNs", "Node");
    image.Class<Finalizable>("TestNs", "Finalizable");
    image.Class<ThrowingFinalizer>("TestNs", "ThrowingFinalizer");
    image.Class<Broken>("TestNs", "Broken");
    image.Class<Counted>("TestNs", "Counted");
    image.Class<StaticHolder>("TestNs", "StaticHolder");
    image.Class<AbstractThing>("TestNs", "AbstractThing");
    image.Interface<IEventReceiver>("TestNs", "IEventReceiver");
    image.Interface<IPointerEnterReceiver>("TestNs", "IPointerEnterReceiver");
    image.Interface<IPointerClickReceiver>("TestNs", "IPointerClickReceiver");
    image.Interface<ISubmitReceiver>("TestNs", "ISubmitReceiver");
    image.Class<Button>("TestNs", "Button");
    image.Class<RepeatButton>("TestNs", "RepeatButton");
    image.Class<SlowStatics>("TestNs", "SlowStatics");
    image.Class<SlowBroken>("TestNs", "SlowBroken");
    image.Class<DisposalCounter>();
    image.Class<Crate>("TestNs", "Crate");
    image.Class<Crate::Lid>("TestNs", "Lid", kTypeAttrNestedPublic).NestedIn<Crate>();
    image.Enum<Shade>();
    ModelTests::RegisterModelTestClasses();
}

cilnat::ImageInfo* TestImage()
{
    return gTestImage;
}

// Returns the first method with this name without comparing parameters, so overloads cannot be
// told apart; null when none matches.
const cilnat::MethodInfo* FindMethod(cilnat::ClassInfo* klass, const char* name)
{
    for (const cilnat::MethodInfo* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// className is left untouched when nothing is raised, so a reused string still holds the class
// from an earlier call.
std::string Raised(const std::function<void()>& f, std::string* className)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& w)
    {
        if (className)
            *className = w.GetException()->GetClass()->fullName;
        return w.GetException()->get_Message()->ToUtf8();
    }
    return "<nothing raised>";
}

// Empty when no folder could be made (a full disk): callers must not fall back to a shared
// folder, since they remove what they were given afterwards.
std::string MakeTempDir()
{
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/cilnat_testXXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? std::string(dir) : std::string();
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

namespace
{
// Registers the classes and internal calls, writes the metadata file for them and starts
// the runtime once for the whole test program, on the main thread.
class RuntimeEnvironment : public testing::Environment
{
public:
    // The order matters: the metadata describes registered classes, so registration comes first,
    // and the data folder is set before the runtime starts. A failed ASSERT returns at once and
    // skips the remaining steps.
    void SetUp() override
    {
        RuntimeApiRegisterInternalCall("TestNs.Shape::Twice", reinterpret_cast<void*>(&NativeTwice));
        RegisterTestImage();
        DataDirStorage() = MakeTempDir();
        ASSERT_FALSE(DataDirStorage().empty()) << "no temporary folder could be made";
        ASSERT_TRUE(cilnat::WriteMetadataFile((DataDirStorage() + "/global-metadata.dat").c_str()));
        RuntimeApiSetDataDir(DataDirStorage().c_str());
        ASSERT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    }
    void TearDown() override
    {
        // Passing an error code keeps a failed removal from throwing during shutdown.
        std::error_code ignored;
        if (!DataDirStorage().empty())
            std::filesystem::remove_all(DataDirStorage(), ignored);
    }
};
// Runs during static initialisation, so the environment is known before the tests start;
// googletest takes ownership and deletes it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new RuntimeEnvironment());
} // namespace
} // namespace TestNs
