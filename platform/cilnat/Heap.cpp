// Allocation and collection over the Boehm-Demers-Weiser collector: the collector's start
// and settings, objects, boxes, strings and arrays, GC handles, finalizers run at safe
// points on the main thread, and the threads the collector must know about.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/MultiArray.h"
#include "cilnat/ThreadState.h"
#include "core/logging/Log.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace cilnat
{
std::atomic<bool> gFinalizersPending{false};

namespace
{
std::mutex gSettingsMutex;
CollectorSettings gSettings;
bool gCollectorStarted = false;
std::once_flag gGcInitOnce;
bool gGcStress = false;

// Largest string length the runtime accepts, as the class library's limit.
constexpr int64_t kMaxStringLength = 0x3FFFFFDF;
// Largest array payload in bytes.
constexpr uint64_t kMaxArrayBytes = 0x7FFFFFC7ull;

void GC_CALLBACK RunFinalizer(void* object, void*)
{
    System::Object* managed = static_cast<System::Object*>(object);
    const char* className = managed->GetClass() ? managed->GetClass()->fullName.c_str() : "?";
    try
    {
        managed->Finalize();
    }
    catch (const CilnatExceptionWrapper& wrapper)
    {
        System::Exception* exception = wrapper.GetException();
        std::string message;
        if (exception != nullptr && exception->_message.Get() != nullptr)
            message = exception->_message->ToUtf8();
        ErrorStringMsg("An exception was thrown by the finalizer of '%s': %s: %s", className,
                       exception && exception->GetClass() ? exception->GetClass()->fullName.c_str() : "?",
                       message.c_str());
    }
    catch (const std::exception& e)
    {
        ErrorStringMsg("An exception was thrown by the finalizer of '%s': %s", className, e.what());
    }
    catch (...)
    {
        ErrorStringMsg("An exception was thrown by the finalizer of '%s'.", className);
    }
}

// The collector found objects waiting for their finalizers (at most once per collection).
void GC_CALLBACK OnFinalizersReady()
{
    gFinalizersPending.store(true, std::memory_order_relaxed);
}

void GC_CALLBACK IgnoreWarning(char*, GC_word) {}

// Word 0 is the vtable, word 8 the class; every interface part of the object gets its own
// vtable pointer too, so interface calls work on objects no constructor has run on.
inline void WriteHeader(void* memory, ClassInfo* klass)
{
    std::memcpy(memory, &klass->vtable, sizeof(void*));
    SetObjectClass(static_cast<System::Object*>(memory), klass);
    for (const VTableWord& word : klass->extraVTables)
        std::memcpy(static_cast<char*>(memory) + word.offset, &word.vtable, sizeof(void*));
}

// The exception raised when the collector has no memory left. Built from the collector
// directly: even a failing allocation of it leaves the wrapper carrying null.
[[noreturn]] void RaiseOutOfMemory()
{
    System::Exception* exception = nullptr;
    ClassInfo* klass = ClassSlot<System::OutOfMemoryException>();
    if (klass != nullptr)
    {
        void* memory = GC_MALLOC(size_t(klass->instanceSize));
        if (memory != nullptr)
        {
            WriteHeader(memory, klass);
            exception = static_cast<System::Exception*>(static_cast<System::Object*>(memory));
            static const char kText[] = "Insufficient memory to continue the execution of the program.";
            const int32_t length = int32_t(sizeof(kText) - 1);
            void* textMemory = GC_MALLOC_ATOMIC(20 + 2 * (size_t(length) + 1));
            if (textMemory != nullptr && ClassSlot<System::String>() != nullptr)
            {
                WriteHeader(textMemory, ClassSlot<System::String>());
                System::String* text = static_cast<System::String*>(static_cast<System::Object*>(textMemory));
                text->m_Length = length;
                for (int32_t i = 0; i <= length; ++i)
                    text->Chars()[i] = char16_t(static_cast<unsigned char>(kText[i]));
                exception->_message = text;
            }
        }
    }
    Raise(exception);
}

[[noreturn]] void RaiseCannotCreate(ClassInfo* klass)
{
    if (klass == nullptr)
        RaiseNew<System::InvalidOperationException>("The class of the object to create is not registered.");
    RaiseFormat<System::MissingMethodException>("Cannot create an instance of '%s'.", klass->fullName.c_str());
}
} // namespace

void SetObjectClass(System::Object* object, ClassInfo* klass)
{
    object->m_Class = klass;
}

bool SetCollectorSettings(const CollectorSettings& settings)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    if (gCollectorStarted)
    {
        ErrorStringMsg("The collector has already started; its settings can no longer change.");
        return false;
    }
    gSettings = settings;
    return true;
}

void GcEnsureInitialized()
{
    std::call_once(gGcInitOnce, [] {
        std::lock_guard<std::mutex> lock(gSettingsMutex);
        // Each collection wakes every marker thread: more than a few only pay off on heaps
        // far larger than scripts use.
        if (gSettings.markerThreads > 0)
            GC_set_markers_count(gSettings.markerThreads);
        GC_INIT();
        GC_allow_register_threads();
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(&OnFinalizersReady);
        GC_set_warn_proc(&IgnoreWarning);
        // Starting from the collector's own minimal heap makes the first megabytes of
        // allocation collect hundreds of times.
        size_t heap = GC_get_heap_size();
        if (gSettings.initialHeapBytes > heap)
            GC_expand_hp(gSettings.initialHeapBytes - heap);
        const char* stress = std::getenv("CILNAT_GC_STRESS");
        gGcStress = stress != nullptr && stress[0] != '\0' && std::strcmp(stress, "0") != 0;
        gCollectorStarted = true;
    });
}

bool GcStressEnabled() { return gGcStress; }
void SetGcStress(bool enabled) { gGcStress = enabled; }

namespace
{
// Every managed allocation comes through here: scanned memory is zeroed by the collector,
// atomic memory (no references in it) is neither scanned nor zeroed.
inline void* Allocate(size_t bytes, bool scanned)
{
    if (gGcStress)
        GC_gcollect();
    if (bytes == 0)
        bytes = 1;
    void* memory = scanned ? GC_MALLOC(bytes) : GC_MALLOC_ATOMIC(bytes);
    if (memory == nullptr)
        RaiseOutOfMemory();
    return memory;
}
} // namespace

void* AllocateScanned(size_t bytes)
{
    return Allocate(bytes, true);
}

void* AllocateAtomic(size_t bytes)
{
    return Allocate(bytes, false);
}

System::Object* AllocateObject(ClassInfo* klass)
{
    // One test on the common path: the class can have objects and its class constructor ran.
    if (klass == nullptr || !klass->instantiable || klass->initState.load(std::memory_order_acquire) != kClassInitDone)
    {
        if (klass == nullptr || !klass->instantiable)
            RaiseCannotCreate(klass);
        if (!EnsureClassInitialized(klass))
            RaiseTypeInitializationException(klass);
    }
    void* memory = Allocate(size_t(klass->instanceSize), true);
    WriteHeader(memory, klass);
    if (klass->hasFinalizer)
        GC_REGISTER_FINALIZER_NO_ORDER(memory, &RunFinalizer, nullptr, nullptr, nullptr);
    return static_cast<System::Object*>(memory);
}

System::Object* BoxValue(ClassInfo* klass, const void* value)
{
    if (klass == nullptr)
        RaiseNew<System::InvalidOperationException>("The class of the value to box is not registered.");
    if (!klass->isValueType)
        return value ? *static_cast<System::Object* const*>(value) : nullptr;
    // Boxes of numbers and of value types without references are not scanned.
    void* memory = Allocate(size_t(klass->instanceSize), klass->hasReferences);
    WriteHeader(memory, klass);
    if (value != nullptr)
        std::memcpy(static_cast<char*>(memory) + 16, value, size_t(klass->valueSize));
    else
        std::memset(static_cast<char*>(memory) + 16, 0, size_t(klass->valueSize));
    return static_cast<System::Object*>(memory);
}

System::String* AllocateString(int32_t length)
{
    if (length < 0 || length > kMaxStringLength)
        RaiseOutOfMemory();
    size_t size = 20 + 2 * (size_t(length) + 1);
    void* memory = AllocateAtomic(size);
    std::memset(memory, 0, 24);
    WriteHeader(memory, ClassSlot<System::String>());
    System::String* string = static_cast<System::String*>(static_cast<System::Object*>(memory));
    string->m_Length = length;
    string->Chars()[length] = 0;
    return string;
}

System::Array* AllocateArray(ClassInfo* arrayClass, int64_t length) { return AllocateArray(arrayClass, length, 0); }

System::Array* AllocateArray(ClassInfo* arrayClass, int64_t length, int32_t tailBytes)
{
    if (arrayClass == nullptr || arrayClass->elementClass == nullptr)
        RaiseNew<System::InvalidOperationException>("The element class of the array is not registered.");
    if (length < 0)
        RaiseNew<System::OverflowException>("Arithmetic operation resulted in an overflow.");
    ClassInfo* element = arrayClass->elementClass;
    int32_t elementSize = ElementSizeForTypeCode(element->byvalType.typeCode, element);
    if (elementSize <= 0)
        RaiseFormat<System::ExecutionEngineException>("Cannot create an array of '%s'.", element->fullName.c_str());
    uint64_t bytes = uint64_t(length) * uint64_t(elementSize);
    if (bytes > kMaxArrayBytes)
        RaiseOutOfMemory();
    size_t size = 32 + size_t(bytes) + size_t(tailBytes);
    // Arrays of numbers, enums and value types without references are not scanned.
    void* memory;
    if (element->isValueType && !element->hasReferences)
    {
        memory = AllocateAtomic(size);
        std::memset(memory, 0, size);
    }
    else
        memory = AllocateScanned(size);
    WriteHeader(memory, arrayClass);
    System::Array* array = static_cast<System::Array*>(static_cast<System::Object*>(memory));
    array->m_Bounds = nullptr;
    array->m_Length = int32_t(length);
    return array;
}

System::Object* CloneObject(const System::Object* source)
{
    if (source == nullptr)
        RaiseNew<System::NullReferenceException>();
    ClassInfo* klass = source->GetClass();
    const char* from = reinterpret_cast<const char*>(source);
    if (klass->isValueType)
        return BoxValue(klass, from + 16);
    if (klass == ClassSlot<System::String>())
    {
        const System::String* text = static_cast<const System::String*>(source);
        System::String* copy = AllocateString(text->Length());
        std::memcpy(copy->Chars(), text->Chars(), size_t(text->Length()) * sizeof(char16_t));
        return copy;
    }
    if (klass->isArray)
    {
        const System::Array* array = static_cast<const System::Array*>(source);
        System::Array* copy = AllocateArray(klass, array->Length());
        ClassInfo* element = klass->elementClass;
        size_t elementSize = size_t(ElementSizeForTypeCode(element->byvalType.typeCode, element));
        std::memcpy(copy->Data(), array->Data(), size_t(array->Length()) * elementSize);
        return copy;
    }
    // The source exists, so its class can have objects and its class constructor has run.
    void* memory = Allocate(size_t(klass->instanceSize), true);
    WriteHeader(memory, klass);
    std::memcpy(static_cast<char*>(memory) + 16, from + 16, size_t(klass->instanceSize) - 16);
    if (klass->hasFinalizer)
        GC_REGISTER_FINALIZER_NO_ORDER(memory, &RunFinalizer, nullptr, nullptr, nullptr);
    return static_cast<System::Object*>(memory);
}

// ---- GC handles ---------------------------------------------------------------------
// Handle value: slot index * 2 + 1 for weak handles, + 0 for strong ones. Slots live in
// chunks that never move, so disappearing links stay registered where they were made.
namespace
{
constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kMaxSlots = 1u << 30;

struct HandleTable
{
    bool weak = false;
    std::mutex mutex;
    std::vector<void**> chunks;
    std::vector<uint8_t> used;
    std::vector<uint32_t> freeSlots;
};

HandleTable& StrongTable()
{
    static HandleTable* table = new HandleTable();
    return *table;
}
HandleTable& WeakTable()
{
    static HandleTable* table = [] {
        HandleTable* t = new HandleTable();
        t->weak = true;
        return t;
    }();
    return *table;
}

void** SlotAddress(HandleTable& table, uint32_t index)
{
    return &table.chunks[index / kChunkSlots][index % kChunkSlots];
}

// Returns the slot index, or UINT32_MAX when no slot could be made.
uint32_t TakeSlot(HandleTable& table)
{
    if (!table.freeSlots.empty())
    {
        uint32_t index = table.freeSlots.back();
        table.freeSlots.pop_back();
        table.used[index] = 1;
        return index;
    }
    uint32_t index = uint32_t(table.used.size());
    if (index >= kMaxSlots)
        return UINT32_MAX;
    if (index % kChunkSlots == 0)
    {
        // Strong slots are collector roots; weak slots must not be scanned.
        size_t bytes = kChunkSlots * sizeof(void*);
        void** chunk = static_cast<void**>(table.weak ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes));
        if (chunk == nullptr)
            return UINT32_MAX;
        std::memset(chunk, 0, bytes);
        table.chunks.push_back(chunk);
    }
    table.used.push_back(1);
    return index;
}

void* GC_CALLBACK ReadWeakSlot(void* slot)
{
    return *static_cast<void**>(slot);
}
} // namespace

uint32_t NewStrongHandle(System::Object* object)
{
    GcEnsureInitialized();
    HandleTable& table = StrongTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index = TakeSlot(table);
    if (index == UINT32_MAX)
        return UINT32_MAX;
    *SlotAddress(table, index) = object;
    return index * 2;
}

uint32_t NewWeakHandle(System::Object* object)
{
    GcEnsureInitialized();
    HandleTable& table = WeakTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index = TakeSlot(table);
    if (index == UINT32_MAX)
        return UINT32_MAX;
    void** slot = SlotAddress(table, index);
    *slot = object;
    if (object != nullptr)
        GC_general_register_disappearing_link(slot, object);
    return index * 2 + 1;
}

void SetWeakHandleTarget(uint32_t handle, System::Object* object)
{
    if ((handle & 1) == 0)
        return;
    HandleTable& table = WeakTable();
    uint32_t index = handle / 2;
    std::lock_guard<std::mutex> lock(table.mutex);
    if (index >= table.used.size() || !table.used[index])
        return;
    void** slot = SlotAddress(table, index);
    GC_unregister_disappearing_link(slot);
    *slot = object;
    if (object != nullptr)
        GC_general_register_disappearing_link(slot, object);
}

System::Object* HandleTarget(uint32_t handle)
{
    HandleTable& table = (handle & 1) ? WeakTable() : StrongTable();
    uint32_t index = handle / 2;
    void** slot;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        if (index >= table.used.size() || !table.used[index])
            return nullptr;
        slot = SlotAddress(table, index);
    }
    if (!table.weak)
        return static_cast<System::Object*>(*slot);
    // Under the collector's lock, so the target cannot be reclaimed between the read and
    // the moment the pointer sits on this thread's stack.
    return static_cast<System::Object*>(GC_call_with_alloc_lock(&ReadWeakSlot, slot));
}

void FreeHandle(uint32_t handle)
{
    HandleTable& table = (handle & 1) ? WeakTable() : StrongTable();
    uint32_t index = handle / 2;
    std::lock_guard<std::mutex> lock(table.mutex);
    if (index >= table.used.size() || !table.used[index])
        return;
    void** slot = SlotAddress(table, index);
    if (table.weak)
        GC_unregister_disappearing_link(slot);
    *slot = nullptr;
    table.used[index] = 0;
    table.freeSlots.push_back(index);
}

// ---- Finalizers, collection, threads ----------------------------------------------
namespace
{
struct ThreadRecord
{
    cilnat::ThreadInfo info;
    bool attached = false;
    ~ThreadRecord()
    {
        // A thread that ends attached leaves the collector's thread list here.
        if (attached && info.registeredWithCollector)
            GC_unregister_my_thread();
    }
};
thread_local ThreadRecord tThread;
} // namespace

void RunFinalizersAtSafePoint()
{
    ThreadState& thread = CurrentThreadState();
    if (!thread.isMainThread || thread.invokeDepth > 0 || thread.runningFinalizers)
        return;
    thread.runningFinalizers = true;
    gFinalizersPending.store(false, std::memory_order_relaxed);
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
    thread.runningFinalizers = false;
}

__attribute__((noinline)) void ClearDeadStack()
{
    constexpr size_t kBytes = size_t(256) << 10;
    char slots[kBytes];
    std::memset(slots, 0, kBytes);
    // Keeps the stores: the compiler may not drop writes to memory it thinks is read here.
    asm volatile("" : : "r"(slots) : "memory");
}

void CollectUntilNoFinalizers(int maxRounds)
{
    GcEnsureInitialized();
    for (int round = 0; round < maxRounds; ++round)
    {
        ClearDeadStack();
        GC_gcollect();
        if (!GC_should_invoke_finalizers())
            return;
        RunFinalizersAtSafePoint();
    }
}

bool OnMainThread()
{
    return CurrentThreadState().isMainThread;
}

void RegisterMainThread()
{
    GcEnsureInitialized();
    CurrentThreadState().isMainThread = true;
    // The collector registered this thread itself when it started.
    tThread.attached = true;
    tThread.info.registeredWithCollector = false;
    tThread.info.domain = RuntimeApiDomainGet();
}
} // namespace cilnat

using namespace cilnat;

uint32_t RuntimeApiGcHandleNew(RuntimeObject* object, bool)
{
    return NewStrongHandle(object);
}

uint32_t RuntimeApiGcHandleNewWeak(RuntimeObject* object, bool)
{
    return NewWeakHandle(object);
}

RuntimeObject* RuntimeApiGcHandleGetTarget(uint32_t handle)
{
    return HandleTarget(handle);
}

void RuntimeApiGcHandleFree(uint32_t handle)
{
    FreeHandle(handle);
}

void RuntimeApiGcCollect(int)
{
    GcEnsureInitialized();
    GC_gcollect();
    RunFinalizersAtSafePoint();
}

void RuntimeApiRunFinalizers()
{
    RunFinalizersAtSafePoint();
}

RuntimeThread* RuntimeApiThreadCurrent()
{
    return tThread.attached ? &tThread.info : nullptr;
}

RuntimeThread* RuntimeApiThreadAttach(RuntimeDomain* domain)
{
    if (tThread.attached)
        return &tThread.info;
    GcEnsureInitialized();
    GC_stack_base base;
    bool registered = false;
    if (GC_get_stack_base(&base) == GC_SUCCESS)
        registered = GC_register_my_thread(&base) == GC_SUCCESS;
    tThread.info.domain = domain;
    tThread.info.registeredWithCollector = registered;
    tThread.attached = true;
    return &tThread.info;
}

void RuntimeApiThreadDetach(RuntimeThread* thread)
{
    // Only the calling thread can leave; its own record is the only one it can end.
    if (thread == nullptr || thread != &tThread.info || !tThread.attached)
        return;
    if (tThread.info.registeredWithCollector)
        GC_unregister_my_thread();
    tThread.info.registeredWithCollector = false;
    tThread.attached = false;
}
