// The runtime layer: in-place layouts against real runtime objects, string conversion,
// wrappers of native objects, handle holders and thread attachment.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "ScriptingTestSupport.h"
#include "cilnat/System/Array.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "objects/type/TypeManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingThreadStorage.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
ScriptingClassPtr WidgetClass() { return ManagedClassOf("TolvaEngine", "TestWidget"); }

// A string of n units: 'a' repeated, then whatever the caller appends.
ScriptingStringPtr Units(const std::u16string& text)
{
    // The length comes from the view given, so unpaired surrogates reach the runtime as they are.
    // The string tests need this, because well-formed UTF-8 has no way to write them.
    return FromRuntimeObject(System::String::NewUtf16(text.data(), int32_t(text.size())).Get());
}
} // namespace

// Each layout is checked from two sides: the raw bytes at a fixed offset, and the accessor that
// engine code calls. An offset that moves on one side alone makes the two disagree here.
TEST(ScriptingLayouts, EngineCodeReadsRuntimeObjectsInPlace)
{
    // A wrapper's native pointer at 16.
    TestWidget* native = MakeNative<TestWidget>();
    ScriptingObjectPtr wrapper = GetScriptingWrapper(native);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(*reinterpret_cast<void**>(ScriptingObjectBytes(wrapper) + 16), native);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), native);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), native->GetInstanceID());

    // A string: length at 16, UTF-16 units from 20.
    ScriptingStringPtr s = ScriptingStringNew("héllo");
    int32_t length;
    memcpy(&length, ScriptingObjectBytes(s) + 16, 4);
    // Five UTF-16 units, although the literal is six bytes of UTF-8: é takes two bytes there but a
    // single unit here.
    EXPECT_EQ(length, 5);
    EXPECT_EQ(ScriptingStringLength(s), 5);
    EXPECT_EQ(reinterpret_cast<char*>(ScriptingStringChars(s)), ScriptingObjectBytes(s) + 20);
    EXPECT_EQ(ScriptingStringChars(s)[1], u'é');

    // An array: count at 24, elements from 32.
    ScriptingClassPtr int32Class = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32");
    // The arguments are the element size, 4 bytes, and then the count, 3.
    ScriptingArrayPtr numbers = ScriptingArrayNew(int32Class, 4, 3);
    int32_t count;
    memcpy(&count, ScriptingObjectBytes(numbers) + 24, 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ScriptingArrayLength(numbers), 3u);
    *static_cast<int32_t*>(ScriptingArrayElementPtr(numbers, 2, 4)) = 77;
    // The element was written through the engine's pointer and is read back through the runtime's
    // own array type, so both must agree on where index 2 lies.
    EXPECT_EQ((*reinterpret_cast<cilnat::Array<int32_t>*>(numbers))[2], 77);
    // Index 2 with 4-byte elements lies 8 bytes past the first element, 40 bytes from the start of
    // the object.
    EXPECT_EQ(ScriptingArrayElementPtr(numbers, 2, 4), ScriptingObjectBytes(numbers) + 32 + 8);

    ScriptingClassPtr objectClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Object");
    ScriptingArrayPtr refs = ScriptingArrayNew(objectClass, 8, 2);
    ScriptingArraySetObject(refs, 1, s);
    // References take 8 bytes, so index 1 is at 32 + 8 = 40.
    EXPECT_EQ(*reinterpret_cast<ScriptingObjectPtr*>(ScriptingObjectBytes(refs) + 40), s);
    // A null array counts as empty, so a loop bounded by this length does nothing.
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0u);

    // A boxed value at 16.
    int32_t seven = 7;
    ScriptingObjectPtr boxed = FromRuntimeObject(RuntimeApiValueBox(int32Class, &seven));
    // Boxing copied the value into a new object, so the unboxed pointer leads into that object and
    // not to the local variable.
    EXPECT_EQ(ScriptingObjectUnbox(boxed), ScriptingObjectBytes(boxed) + 16);
    DestroySingleObject(native);
}

TEST(ScriptingStrings, NullShortLongAndInvalidText)
{
    // Null text gives an empty string that still carries the string memory label, the same label a
    // converted string has further down.
    core::string empty = ScriptingStringToUtf8(nullptr);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(empty.get_memory_label(), kMemString);

    // The two lengths sit on either side of the switch from the stack buffer to a temporary block:
    // 499 units is the longest text that needs no block.
    const std::u16string short499(499, u'a');
    const std::u16string long500(500, u'b');
    ScriptingStringPtr s499 = Units(short499);
    ScriptingStringPtr s500 = Units(long500);
    // A fresh thread has a fresh temporary stack, so its counters show this conversion only.
    struct Use
    {
        size_t peak;
        size_t allocated;
        int allocations;
    };
    // Converts on a thread of its own and returns that thread's allocator counters. Both the text
    // and the counters are written by the worker and read after the join, so they need no lock.
    auto measure = [](ScriptingStringPtr s, core::string& out) {
        Use use{};
        std::thread worker([&] {
            // The thread's temporary allocator has to be set up before it is asked for, and the
            // conversion of long text draws on it.
            GetMemoryManager().ThreadInitialize(64 * 1024);
            StackAllocator* stack = GetMemoryManager().GetTempAllocator()->GetThreadAllocator();
            out = ScriptingStringToUtf8(s);
            // The counters are read before the cleanup, while the thread's allocator still exists.
            // The peak keeps its highest value after a block is freed, which is how a block that
            // is already gone can still be seen.
            use = Use{stack->GetPeakAllocatedMemorySize(), stack->GetAllocatedMemorySize(), stack->GetNumberOfAllocations()};
            GetMemoryManager().ThreadCleanup();
        });
        worker.join();
        return use;
    };
    core::string text;
    Use use = measure(s499, text);
    EXPECT_EQ(text.size(), 499u);
    EXPECT_EQ(use.peak, 0u) << "499 units convert on the stack";
    use = measure(s500, text);
    EXPECT_EQ(text, std::string(500, 'b'));
    // The text outlives the worker and its temporary stack, so the result must not be left in
    // temporary memory.
    EXPECT_EQ(text.get_memory_label(), kMemString);
    // 2000 bytes is four for each of the 500 units. The check is a lower bound, so a larger block
    // or extra bookkeeping also passes.
    EXPECT_GE(use.peak, 2000u) << "500 units take one temporary block";
    EXPECT_EQ(use.allocated, 0u) << "and free it";
    EXPECT_EQ(use.allocations, 0);

    // An unpaired surrogate ends the text; what came before it stands.
    EXPECT_EQ(ScriptingStringToUtf8(Units(u"ab\xD800" u"cd")), "ab");
    // A low surrogate with no high one before it ends the text as well.
    EXPECT_EQ(ScriptingStringToUtf8(Units(u"ab\xDC00")), "ab");
    // Here the high surrogate is the last unit, so the converter must not look for its partner
    // past the end.
    EXPECT_EQ(ScriptingStringToUtf8(Units(u"ab\xD800")), "ab");
    // A proper pair is two units and becomes one four-byte sequence; the text after it carries on.
    EXPECT_EQ(ScriptingStringToUtf8(Units(u"\U0001F600!")), "\xF0\x9F\x98\x80!");
    EXPECT_EQ(ScriptingStringArgToUtf8(ScriptingStringArg{Units(u"arg")}), "arg");
    EXPECT_EQ(ScriptingStringArgToUtf8(ScriptingStringArg{nullptr}), "");
    EXPECT_EQ(ScriptingStringArg{nullptr}.Length(), 0);
}

TEST(ScriptingWrappers, OneWrapperPerObjectFromTheNearestMappedType)
{
    TestWidget* widget = MakeNative<TestWidget>();
    ScriptingObjectPtr first = GetScriptingWrapper(widget);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(first), WidgetClass());
    // Asking again must give the same managed object, since scripts compare references.
    EXPECT_EQ(GetScriptingWrapper(widget), first);
    EXPECT_EQ(InstanceIDToScriptingObject(widget->GetInstanceID()), first);
    // Instance ID 0 stands for no object, just as a null native pointer does.
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
    EXPECT_EQ(GetScriptingWrapper(nullptr), nullptr);

    // No managed class of its own: its base's.
    TestWidgetChild* child = MakeNative<TestWidgetChild>();
    ScriptingObjectPtr childWrapper = GetScriptingWrapper(child);
    ASSERT_NE(childWrapper, nullptr);
    // The wrapper's class is the base's, so managed code sees a TestWidget although the native
    // object is a TestWidgetChild.
    EXPECT_EQ(ScriptingObjectGetClass(childWrapper), WidgetClass());

    // Another module's class, in one of the engine namespaces.
    TestBody2D* body = MakeNative<TestBody2D>();
    ScriptingObjectPtr bodyWrapper = GetScriptingWrapper(body);
    ASSERT_NE(bodyWrapper, nullptr);
    EXPECT_STREQ(ScriptingClassGetNamespace(ScriptingObjectGetClass(bodyWrapper)), "TolvaEngine.U2D");

    // Types without a managed class of their own, nor a mapped base below the root, take the
    // root's: a managed namesake that is no engine object does not count.
    TestUnmapped* unmapped = MakeNative<TestUnmapped>();
    ScriptingClassPtr engineObject = ManagedClassOf("TolvaEngine", "Object");
    EXPECT_EQ(ScriptingObjectGetClass(GetScriptingWrapper(unmapped)), engineObject);
    TestPlainNative* plain = MakeNative<TestPlainNative>();
    EXPECT_EQ(ScriptingObjectGetClass(GetScriptingWrapper(plain)), engineObject);
    // Objects that make their own managed object get none here.
    TestSelfWrapping* self = MakeNative<TestSelfWrapping>();
    EXPECT_EQ(GetScriptingWrapper(self), nullptr);
    // The refusal must leave no trace: a handle left behind would make the object look as if it
    // already had a wrapper.
    EXPECT_FALSE(self->HasScriptingHandle());

    for (Object* o : std::initializer_list<Object*>{widget, child, body, unmapped, plain, self})
        DestroySingleObject(o);
}

TEST(ScriptingWrappers, NoClassForTheTypeOrItsBasesGivesNoWrapper)
{
    // Without the core module nothing is mapped, the root included.
    ScopedMonoManager withoutCore({"TolvaEngine.dll", "TolvaEngine.Physics2DModule.dll"});
    // The type maps are built from the loaded assemblies, so they are rebuilt for the shorter list
    // before a wrapper is asked for.
    withoutCore.Get()->RebuildNativeTypeToScriptingClassMaps();
    TestUnmapped* unmapped = MakeNative<TestUnmapped>();
    EXPECT_EQ(GetScriptingWrapper(unmapped), nullptr);
    // A failed lookup takes no handle, so the object stays as it was.
    EXPECT_FALSE(unmapped->HasScriptingHandle());
    TestBody2D* body = MakeNative<TestBody2D>();
    EXPECT_EQ(GetScriptingWrapper(body), nullptr) << "a class counts only when it derives from the engine's Object";
    DestroySingleObject(unmapped);
    DestroySingleObject(body);
}

// Binding returns the wrapper that holds the object, which need not be the one passed in. Callers
// have to go on with the returned object and drop their own.
TEST(ScriptingWrappers, ASecondBoundObjectYieldsTheFirst)
{
    TestWidget* widget = MakeNative<TestWidget>();
    ScriptingObjectPtr first = ScriptingObjectNew(WidgetClass());
    ScriptingObjectPtr second = ScriptingObjectNew(WidgetClass());
    EXPECT_EQ(BindScriptingWrapper(first, widget), first);
    EXPECT_EQ(BindScriptingWrapper(second, widget), first);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(second), nullptr) << "the loser stays unbound";
    EXPECT_EQ(GetScriptingWrapper(widget), first);
    DestroySingleObject(widget);
}

// The threaded form of the test before it. Which thread wins is left open; what counts is that
// both get the same wrapper and that later lookups find it too.
TEST(ScriptingWrappers, TwoRacingThreadsEndWithOneWrapper)
{
    for (int round = 0; round < 20; ++round)
    {
        TestWidget* widget = MakeNative<TestWidget>();
        std::atomic<int> ready{0};
        ScriptingObjectPtr results[2] = {};
        auto race = [&](int i) {
            // A thread must be attached to the runtime before it creates managed objects.
            AttachScriptingThreadIfNeeded(ScriptingDomainGet());
            ScriptingObjectPtr mine = ScriptingObjectNew(WidgetClass());
            ready.fetch_add(1);
            // Each thread waits here until both have made their object, so the two bind calls
            // start as close together as possible. Without the wait one thread could often finish
            // before the other began.
            while (ready.load() < 2)
            {
            }
            results[i] = BindScriptingWrapper(mine, widget);
        };
        std::thread a(race, 0);
        std::thread b(race, 1);
        a.join();
        b.join();
        ASSERT_NE(results[0], nullptr);
        EXPECT_EQ(results[0], results[1]);
        // Both threads have been joined, so this reads the settled state of the object.
        EXPECT_EQ(GetScriptingWrapper(widget), results[0]);
        DestroySingleObject(widget);
    }
}

TEST(ScriptingWrappers, DestroyingTheNativeObjectClearsItsWrapper)
{
    TestWidget* widget = MakeNative<TestWidget>();
    ScriptingObjectPtr wrapper = GetScriptingWrapper(widget);
    ASSERT_NE(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    // The managed object outlives the native one, so its pointer must be cleared or scripts would
    // reach freed memory through it.
    DestroySingleObject(widget);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    // The ID reads 0 once the native object is gone, the same answer a null wrapper gives.
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceID(nullptr), 0);
}

TEST(ScriptingWrappers, TheConstructorRunsAfterBinding)
{
    TestWidget* widget = MakeNative<TestWidget>();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingWrapperWithConstructor(WidgetClass(), widget, &exception);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(exception, nullptr);
    // The value 1 shows that the constructor ran on this very wrapper, and ran once.
    EXPECT_EQ(reinterpret_cast<TolvaEngine::TestWidget*>(wrapper)->constructed, 1);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), widget);
    DestroySingleObject(widget);
}

namespace
{
// Counts the handle calls that reach the runtime.
class CountingHandles : public ScriptingHandleServices
{
public:
    // The inner services are borrowed, not owned, and must outlive this object.
    explicit CountingHandles(ScriptingHandleServices* inner) : m_Inner(inner) {}
    uint64_t NewStrongHandle(MonoObject* o) override { ++calls; return m_Inner->NewStrongHandle(o); }
    uint64_t NewWeakHandle(MonoObject* o) override { ++calls; return m_Inner->NewWeakHandle(o); }
    MonoObject* GetHandleTarget(uint64_t h) override { ++calls; return m_Inner->GetHandleTarget(h); }
    // A free adds to both counters, so frees is a part of calls and not a separate total.
    void FreeHandle(uint64_t h) override { ++calls; ++frees; m_Inner->FreeHandle(h); }
    // Passed on without counting, because it works on the object and not on a handle.
    void ClearCachedNativePointer(MonoObject* o) override { m_Inner->ClearCachedNativePointer(o); }
    int calls = 0;
    int frees = 0;

private:
    ScriptingHandleServices* m_Inner;
};

// Installs the counting services for the length of a scope and puts the former ones back at its
// end. The global setting points into this object, so it must not be copied or moved while
// installed.
struct CountingScope
{
    CountingScope() : previous(GetScriptingHandleServices()), counting(previous) { SetScriptingHandleServices(&counting); }
    ~CountingScope() { SetScriptingHandleServices(previous); }
    // Must stay declared before counting: members are initialised in declaration order, and
    // counting is built from this pointer.
    ScriptingHandleServices* previous;
    CountingHandles counting;
};
} // namespace

TEST(ScriptingGCHandles, AcquireReleaseAndRead)
{
    // Declared before the holder and so destroyed after it, which keeps the counting services
    // installed for the holder's whole life.
    CountingScope scope;
    ScriptingGCHandle holder;
    holder.Release();
    EXPECT_EQ(scope.counting.calls, 0) << "an empty holder makes no runtime call";

    holder.Acquire(nullptr, kScriptingHandleNone);
    // Acquiring null leaves the holder as empty as it was, whatever kind is asked for.
    EXPECT_EQ(holder.handle, kNoScriptingHandle);
    EXPECT_EQ(holder.cachedObject, nullptr);
    EXPECT_EQ(scope.counting.calls, 0);

    ScriptingObjectPtr a = ScriptingStringNew("a");
    holder.AcquireStrong(a);
    EXPECT_EQ(holder.kind, kScriptingHandleStrong);
    EXPECT_EQ(holder.cachedObject, a);
    EXPECT_LE(holder.handle, 0xFFFFFFFFu) << "a 32-bit handle, zero-extended";
    // The count is compared with this snapshot, so the test does not depend on how many calls the
    // acquire itself made.
    const int callsBeforeRead = scope.counting.calls;
    EXPECT_EQ(holder.Resolve(), a);
    EXPECT_EQ(scope.counting.calls, callsBeforeRead) << "strong reads use the cache";

    // Acquiring again lets go of the handle held before.
    ScriptingObjectPtr b = ScriptingStringNew("b");
    holder.AcquireWeak(b);
    EXPECT_EQ(scope.counting.frees, 1);
    EXPECT_EQ(holder.kind, kScriptingHandleWeak);
    // The target of a weak handle may be collected, so a cached pointer could be left dangling.
    // Weak reads go through the handle instead.
    EXPECT_EQ(holder.cachedObject, nullptr);
    EXPECT_EQ(holder.Resolve(), b);
    // Casting to 32 bits loses nothing as long as handles fit in that range, as checked above for
    // the strong one.
    EXPECT_EQ(ScriptingGCHandleGetTarget(uint32_t(holder.handle)), b);

    holder.Release();
    // One free for the strong handle that was replaced and one for the weak handle released here.
    EXPECT_EQ(scope.counting.frees, 2);
    EXPECT_EQ(holder.handle, kNoScriptingHandle);
    EXPECT_EQ(holder.kind, kScriptingHandleNone);
    EXPECT_EQ(holder.Resolve(), nullptr);
}

TEST(ScriptingGCHandles, HolderWrappersOfNativeRecords)
{
    EXPECT_EQ(GetOrCreateHolderWrapper(nullptr, WidgetClass()), nullptr);
    ScriptingGCHandle holder;
    ScriptingObjectPtr managed = GetOrCreateHolderWrapper(&holder, WidgetClass());
    ASSERT_NE(managed, nullptr);
    // The native pointer stored in the wrapper is the address of the holder itself, so the holder
    // must not move while the wrapper is in use.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(managed), &holder);
    EXPECT_EQ(holder.kind, kScriptingHandleStrong);
    // The second call finds the handle in the holder and returns its target without making another
    // object.
    EXPECT_EQ(GetOrCreateHolderWrapper(&holder, WidgetClass()), managed);
    holder.Release();
    // A class that cannot be instantiated leaves the holder empty.
    ScriptingClassPtr abstractClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "MulticastDelegate");
    ScriptingGCHandle other;
    EXPECT_EQ(GetOrCreateHolderWrapper(&other, abstractClass), nullptr);
    EXPECT_FALSE(other.HasHandle());
}

TEST(ScriptingThreads, AttachOnlyThreadsTheRuntimeDoesNotKnow)
{
    ScriptingThreadPtr main = ScriptingThreadCurrent();
    AttachScriptingThreadIfNeeded(ScriptingDomainGet());
    // The test's own thread is already known to the runtime, so the call must not give it a new
    // thread object.
    EXPECT_EQ(ScriptingThreadCurrent(), main);

    std::thread worker([] {
        EXPECT_FALSE(ScriptingThreadIsAttached());
        AttachScriptingThreadIfNeeded(ScriptingDomainGet());
        ScriptingThreadPtr attached = ScriptingThreadCurrent();
        EXPECT_NE(attached, nullptr);
        AttachScriptingThreadIfNeeded(ScriptingDomainGet());
        EXPECT_EQ(ScriptingThreadCurrent(), attached) << "an attached thread is left alone";
        DetachScriptingThreadIfNeeded();
        // The conditional detach leaves this thread attached, so the explicit detach below is what
        // removes it before the thread ends.
        EXPECT_TRUE(ScriptingThreadIsAttached());
        ScriptingThreadDetach(attached);
    });
    worker.join();
}

TEST(ScriptingThreadStorage, EachThreadSeesItsOwnValue)
{
    int mine = 1;
    SetScriptingThreadStorage(&mine);
    std::thread other([] {
        // A new thread starts with null even though the thread that started it has already stored
        // a value.
        EXPECT_EQ(GetScriptingThreadStorage(), nullptr);
        int theirs = 2;
        SetScriptingThreadStorage(&theirs);
        EXPECT_EQ(GetScriptingThreadStorage(), &theirs);
    });
    other.join();
    EXPECT_EQ(GetScriptingThreadStorage(), &mine);
    // The stored pointer leads to a local variable, so it is cleared before the test returns and
    // the variable goes away.
    SetScriptingThreadStorage(nullptr);
}

TEST(ScriptingRuntimeLayer, ClassQueriesForwardToTheRuntime)
{
    ScriptingClassPtr widget = WidgetClass();
    ScriptingClassPtr engineObject = ManagedClassOf("TolvaEngine", "Object");
    EXPECT_STREQ(ScriptingClassGetName(widget), "TestWidget");
    EXPECT_STREQ(ScriptingClassGetAssemblyName(widget), "TolvaEngine.CoreModule.dll");
    EXPECT_EQ(ScriptingClassGetParent(widget), engineObject);
    EXPECT_TRUE(ScriptingClassHasParent(widget, engineObject));
    // A class counts as a subclass of itself in this query.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(widget, widget));
    EXPECT_FALSE(ScriptingClassHasParent(engineObject, widget));
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(widget)), widget);
    // The runtime's size must match the C++ struct, because tests and engine code cast a managed
    // object to that struct and read its fields.
    EXPECT_EQ(ScriptingClassGetInstanceSize(widget), int32_t(sizeof(TolvaEngine::TestWidget)));
    EXPECT_EQ(ScriptingClassArrayElementSize(ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int16")), 2);
    // Arrays of a reference type hold pointers, so an element takes 8 bytes whatever the size of
    // the class; a value type such as Int16 takes its own 2.
    EXPECT_EQ(ScriptingClassArrayElementSize(widget), 8);

    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(widget, "m_CachedPtr");
    ASSERT_NE(field, nullptr) << "bases are searched too";
    EXPECT_EQ(ScriptingFieldGetOffset(field), 16u);
    // The field reports the class that declares it, not the class it was looked up from.
    EXPECT_EQ(ScriptingFieldGetParent(field), engineObject);

    ScriptingFieldVector fields(kMemTempAlloc);
    ScriptingClassGetFields(widget, fields);
    ASSERT_EQ(fields.size(), 1u) << "own fields only";
    EXPECT_STREQ(ScriptingFieldGetName(fields[0]), "constructed");
    ScriptingMethodPtr sum = ManagedMethod(ManagedClassOf("TolvaEngine", "CallTargets"), "Sum");
    EXPECT_EQ(ScriptingMethodGetParamCount(sum), 2);
    // Sum has parameters 0 and 1, so index 2 is the first one past the end and gives null.
    EXPECT_EQ(ScriptingMethodGetParamType(sum, 2), nullptr);
    EXPECT_FALSE(ScriptingMethodIsInstance(sum));
    char* name = ScriptingTypeGetName(ScriptingMethodGetReturnType(sum));
    EXPECT_STREQ(name, "System.Int32");
    // The name is allocated by the runtime and belongs to the caller, so it is freed here, after
    // its last use.
    RuntimeApiFree(name);
}
