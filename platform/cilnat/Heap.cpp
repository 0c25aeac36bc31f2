// Allocation and collection over the Boehm-Demers-Weiser collector: objects, strings and
// arrays, GC handles, finalizers run at safe points on the main thread, and the threads
// the collector must know about.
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
#include "core/logging/Log.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace cilnat
{
namespace
{
std::once_flag gGcInitOnce;
bool gGcStress = false;
pthread_t gRuntimeMainThread;
bool gHasRuntimeMainThread = false;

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

void GC_CALLBACK IgnoreWarning(char*, GC_word) {}

void WriteHeader(void* memory, ClassInfo* klass)
{
    std::memcpy(memory, &klass->vtable, sizeof(void*));
    SetObjectClass(static_cast<System::Object*>(memory), klass);
}

[[noreturn]] void RaiseOutOfMemory();
} // namespace

void SetObjectClass(System::Object* object, ClassInfo* klass)
{
    object->m_Class = klass;
}

void GcEnsureInitialized()
{
    std::call_once(gGcInitOnce, [] {
        GC_INIT();
        GC_allow_register_threads();
        GC_set_finalize_on_demand(1);
        GC_set_warn_proc(&IgnoreWarning);
        const char* stress = std::getenv("CILNAT_GC_STRESS");
        gGcStress = stress != nullptr && stress[0] != '\0' && std::strcmp(stress, "0") != 0;
    });
}

bool GcStressEnabled() { return gGcStress; }
void SetGcStress(bool enabled) { gGcStress = enabled; }

namespace
{
void* GcAllocate(size_t size, bool scanned)
{
    GcEnsureInitialized();
    if (gGcStress)
        GC_gcollect();
    return scanned ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
}

void RaiseOutOfMemory()
{
    System::Exception* exception = nullptr;
    ClassInfo* klass = ClassSlot<System::OutOfMemoryException>();
    if (klass != nullptr)
    {
        // The exception object is small; when even that fails the wrapper still carries null.
        void* memory = GC_MALLOC(size_t(klass->instanceSize));
        if (memory != nullptr)
        {
            WriteHeader(memory, klass);
            exception = static_cast<System::Exception*>(static_cast<System::Object*>(memory));
            System::String* text = nullptr;
            static const char kText[] = "Insufficient memory to continue the execution of the program.";
            const int32_t length = int32_t(sizeof(kText) - 1);
            void* textMemory = GC_MALLOC_ATOMIC(20 + 2 * (size_t(length) + 1));
            if (textMemory != nullptr && ClassSlot<System::String>() != nullptr)
            {
                WriteHeader(textMemory, ClassSlot<System::String>());
                text = static_cast<System::String*>(static_cast<System::Object*>(textMemory));
                text->m_Length = length;
                for (int32_t i = 0; i <= length; ++i)
                    text->Chars()[i] = char16_t(static_cast<unsigned char>(kText[i]));
            }
            exception->_message = text;
        }
    }
    Raise(exception);
}
} // namespace

bool EnsureClassInitialized(ClassInfo* klass)
{
    int32_t state = klass->initState.load(std::memory_order_acquire);
    if (state == kClassInitDone)
        return true;
    if (state == kClassInitFailed)
        return false;
    if (klass->parent != nullptr && !EnsureClassInitialized(klass->parent))
    {
        klass->initState.store(kClassInitFailed, std::memory_order_release);
        return false;
    }
    if (klass->classConstructor == nullptr)
    {
        klass->initState.store(kClassInitDone, std::memory_order_release);
        return true;
    }
    int32_t expected = kClassInitNotRun;
    if (!klass->initState.compare_exchange_strong(expected, kClassInitRunning))
    {
        // Another caller runs it (or this thread re-entered from inside it): managed code
        // sees the class as initialised in that case.
        return expected != kClassInitFailed;
    }
    bool ok = true;
    try
    {
        klass->classConstructor();
    }
    catch (const CilnatExceptionWrapper&)
    {
        ok = false;
    }
    catch (...)
    {
        ok = false;
    }
    klass->initState.store(ok ? kClassInitDone : kClassInitFailed, std::memory_order_release);
    return ok;
}

System::Object* AllocateObject(ClassInfo* klass)
{
    if (klass == nullptr)
        RaiseSystemException("InvalidOperationException", "The class of the object to create is not registered.");
    if ((klass->flags & (kTypeAttrAbstract | kTypeAttrInterface)) != 0 || klass->vtable == nullptr || klass->isArray ||
        klass->fullName == "System.String")
        RaiseSystemException("MissingMethodException", "Cannot create an instance of '%s'.", klass->fullName.c_str());
    if (!EnsureClassInitialized(klass))
        RaiseTypeInitializationException(klass);
    void* memory = GcAllocate(size_t(klass->instanceSize), true);
    if (memory == nullptr)
        RaiseOutOfMemory();
    WriteHeader(memory, klass);
    if (klass->hasFinalizer)
        GC_REGISTER_FINALIZER_NO_ORDER(memory, &RunFinalizer, nullptr, nullptr, nullptr);
    return static_cast<System::Object*>(memory);
}

System::Object* BoxValue(ClassInfo* klass, const void* value)
{
    if (klass == nullptr)
        RaiseSystemException("InvalidOperationException", "The class of the value to box is not registered.");
    if (!klass->isValueType)
        return value ? *static_cast<System::Object* const*>(value) : nullptr;
    void* memory = GcAllocate(size_t(klass->instanceSize), true);
    if (memory == nullptr)
        RaiseOutOfMemory();
    WriteHeader(memory, klass);
    if (value != nullptr)
        std::memcpy(static_cast<char*>(memory) + 16, value, size_t(klass->valueSize));
    return static_cast<System::Object*>(memory);
}

System::String* AllocateString(int32_t length)
{
    ClassInfo* klass = ClassSlot<System::String>();
    if (length < 0 || length > kMaxStringLength)
        RaiseOutOfMemory();
    size_t size = 20 + 2 * (size_t(length) + 1);
    void* memory = GcAllocate(size, false);
    if (memory == nullptr)
        RaiseOutOfMemory();
    std::memset(memory, 0, 24);
    WriteHeader(memory, klass);
    System::String* string = static_cast<System::String*>(static_cast<System::Object*>(memory));
    string->m_Length = length;
    string->Chars()[length] = 0;
    return string;
}

System::Array* AllocateArray(ClassInfo* arrayClass, int64_t length)
{
    if (arrayClass == nullptr || arrayClass->elementClass == nullptr)
        RaiseSystemException("InvalidOperationException", "The element class of the array is not registered.");
    if (length < 0)
        RaiseSystemException("OverflowException", "Arithmetic operation resulted in an overflow.");
    ClassInfo* element = arrayClass->elementClass;
    int32_t elementSize = ElementSizeForTypeCode(element->byvalType.typeCode, element);
    if (elementSize <= 0)
        RaiseSystemException("ExecutionEngineException", "Cannot create an array of '%s'.", element->fullName.c_str());
    uint64_t bytes = uint64_t(length) * uint64_t(elementSize);
    if (bytes > kMaxArrayBytes)
        RaiseOutOfMemory();
    size_t size = 32 + size_t(bytes);
    // Arrays of primitives and enums hold no references: the collector need not scan them.
    uint8_t code = element->byvalType.typeCode;
    bool primitive = (code >= kTypeBoolean && code <= kTypeR8) || element->isEnum;
    void* memory = GcAllocate(size, !primitive);
    if (memory == nullptr)
        RaiseOutOfMemory();
    if (primitive)
        std::memset(memory, 0, size);
    WriteHeader(memory, arrayClass);
    System::Array* array = static_cast<System::Array*>(static_cast<System::Object*>(memory));
    array->m_Bounds = nullptr;
    array->m_Length = int32_t(length);
    return array;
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
thread_local bool tRunningFinalizers = false;

bool OnRuntimeMainThread()
{
    return gHasRuntimeMainThread && pthread_equal(gRuntimeMainThread, pthread_self());
}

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
    if (!OnRuntimeMainThread() || InvokeDepth() > 0 || tRunningFinalizers)
        return;
    tRunningFinalizers = true;
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
    tRunningFinalizers = false;
}

void RegisterMainThread()
{
    GcEnsureInitialized();
    gRuntimeMainThread = pthread_self();
    gHasRuntimeMainThread = true;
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
