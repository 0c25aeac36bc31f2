// The programming-model pieces of the class library: collector buffers, identity equality
// and hashing, exception default messages, delegates, iterator enumerators, thread
// statics, the list core and the non-generic collections.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <unordered_map>

#include "cilnat/Coroutine.h"
#include "cilnat/Runtime.h"
#include "cilnat/Statics.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Number.h"
#include "cilnat/System/String.h"

namespace cilnat
{
namespace
{
// Collector memory obtained here is scanned for pointers, so objects referenced from it stay alive
// for as long as the block itself is reachable. In stress mode a full collection runs before each
// allocation, which makes an object held by no root disappear early instead of at some random
// later moment.
void* AllocateCollected(size_t bytes)
{
    GcEnsureInitialized();
    if (GcStressEnabled())
        GC_gcollect();
    // A request for zero bytes becomes one byte, so an empty buffer still has an address of its
    // own and a null result means only that memory ran out.
    void* memory = GC_MALLOC(bytes == 0 ? 1 : bytes);
    if (memory == nullptr)
        RaiseNew<System::OutOfMemoryException>();
    return memory;
}
} // namespace

// Returns zeroed memory, which Hashtable relies on: an all-zero bucket is an empty one. The limit
// is in bytes, not elements, and a larger request raises OutOfMemoryException before the collector
// is asked.
void* AllocateScannedBuffer(size_t bytes)
{
    if (bytes > 0x7FFFFFC7ull)
        RaiseNew<System::OutOfMemoryException>();
    void* memory = AllocateCollected(bytes);
    std::memset(memory, 0, bytes);
    return memory;
}

// The frame of a suspended iterator holds its locals, so it has to be scanned memory; from an
// ordinary heap, objects referenced only by those locals could be collected between two MoveNext
// calls.
void* AllocateCoroutineFrame(size_t size)
{
    return AllocateCollected(size);
}

// ---- Hash table sizes ------------------------------------------------------------------
namespace
{
const int32_t kPrimes[] = {3,     7,     11,    17,    23,    29,    37,    47,    59,    71,    89,    107,
                           131,   163,   197,   239,   293,   353,   431,   521,   631,   761,   919,   1103,
                           1327,  1597,  1931,  2333,  2801,  3371,  4049,  4861,  5839,  7013,  8419,  10103,
                           12143, 14591, 17519, 21023, 25229, 30293, 36353, 43627, 52361, 62851, 75431, 90523};

// Trial division by odd numbers up to the square root. HashPrime calls it only with odd values
// beyond the end of kPrimes.
bool IsPrime(int32_t candidate)
{
    if ((candidate & 1) == 0)
        return candidate == 2;
    int32_t limit = int32_t(std::sqrt(double(candidate)));
    for (int32_t divisor = 3; divisor <= limit; divisor += 2)
        if (candidate % divisor == 0)
            return false;
    return true;
}
} // namespace

// Gives the smallest listed prime that is at least min, so 100 gives 107. Above 90523 it searches
// upward instead. A negative min, which is what an overflowed size looks like, raises
// ArgumentException.
int32_t HashPrime(int32_t min)
{
    if (min < 0)
        RaiseNew<System::ArgumentException>("Capacity overflow.");
    for (int32_t p : kPrimes)
        if (p >= min)
            return p;
    // Setting the low bit starts the search on an odd number. Hashtable multiplies by 101 modulo
    // length - 1 to get its probe step, so lengths where 101 divides length - 1 are passed over:
    // multiplier and modulus would share a factor. If no prime turns up below INT32_MAX, min
    // itself is returned.
    for (int32_t i = min | 1; i < INT32_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0)
            return i;
    return min;
}

// Roughly doubles a table size and moves up to a prime: 3 becomes 6 and then 7, and 7 becomes 14
// and then 17. The halved comparison keeps the doubling from overflowing, and growth stops at the
// cap before going any further.
int32_t HashExpandPrime(int32_t oldSize)
{
    int32_t newSize = oldSize > INT32_MAX / 2 ? INT32_MAX : 2 * oldSize;
    if (newSize > 0x7FEFFFFD && oldSize < 0x7FEFFFFD)
        return 0x7FEFFFFD;
    return HashPrime(newSize);
}

// ---- Thread statics --------------------------------------------------------------------
namespace
{
// Each thread owns one of these, and its destructor runs when the thread ends. The cells must be
// freed by hand because the collector never reclaims uncollectable memory.
struct ThreadStaticCells
{
    std::unordered_map<const void*, void*> cells;
    ~ThreadStaticCells()
    {
        for (auto& entry : cells)
            GC_FREE(entry.second);
    }
};
thread_local ThreadStaticCells tThreadStatics;
} // namespace

// Finds or creates the calling thread's cell for a key, compared by address. The size counts only
// on the first call for that key in a thread; later calls return the same cell whatever size they
// pass.
void* ThreadStaticCell(const void* key, size_t size)
{
    // The lookup inserts a null entry when the key is new, and the reference lets the code below
    // fill that same entry without a second lookup.
    void*& cell = tThreadStatics.cells[key];
    if (cell == nullptr)
    {
        GcEnsureInitialized();
        // Uncollectable cells are roots: what they reference stays alive.
        cell = GC_MALLOC_UNCOLLECTABLE(size == 0 ? 1 : size);
        if (cell == nullptr)
            RaiseNew<System::OutOfMemoryException>();
        // A new thread must see the default value, zero or null, the first time it reads the
        // static.
        std::memset(cell, 0, size);
    }
    return cell;
}

// ---- Exception default messages ------------------------------------------------------
const char* DefaultExceptionMessage(const ClassInfo* klass)
{
    // Built once, on first use, and looked up by full class name. System.Exception is deliberately
    // without an entry, since the walk below ends there.
    static const std::map<std::string, const char*> kMessages = {
        {"System.SystemException", "System error."},
        {"System.ApplicationException", "Error in the application."},
        {"System.NullReferenceException", "Object reference not set to an instance of an object."},
        {"System.InvalidCastException", "Specified cast is not valid."},
        {"System.InvalidOperationException", "Operation is not valid due to the current state of the object."},
        {"System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {"System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."},
        {"System.ExecutionEngineException", "Internal error in the runtime."},
        {"System.ArithmeticException", "Overflow or underflow in the arithmetic operation."},
        {"System.DivideByZeroException", "Attempted to divide by zero."},
        {"System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {"System.MemberAccessException", "Cannot access member."},
        {"System.MissingMemberException", "Attempted to access a missing member."},
        {"System.MissingMethodException", "Attempted to access a missing method."},
        {"System.ArgumentException", "Value does not fall within the expected range."},
        {"System.ArgumentNullException", "Value cannot be null."},
        {"System.ArgumentOutOfRangeException", "Specified argument was out of the range of valid values."},
        {"System.FormatException", "One of the identified items was in an invalid format."},
        {"System.NotSupportedException", "Specified method is not supported."},
        {"System.NotImplementedException", "The method or operation is not implemented."},
        {"System.ObjectDisposedException", "Cannot access a disposed object."},
        {"System.TimeoutException", "The operation has timed out."},
        {"System.ArrayTypeMismatchException", "Attempted to access an element as a type incompatible with the array."},
        {"System.RankException", "Attempted to operate on an array with the incorrect number of dimensions."},
        {"System.InvalidProgramException", "Common Language Runtime detected an invalid program."},
        {"System.PlatformNotSupportedException", "Operation is not supported on this platform."},
        {"System.Collections.Generic.KeyNotFoundException", "The given key was not present in the dictionary."},
        {"System.IO.IOException", "I/O error occurred."},
        {"System.IO.EndOfStreamException", "Attempted to read past the end of the stream."},
        {"System.IO.FileNotFoundException", "Unable to find the specified file."},
        {"System.Reflection.TargetInvocationException", "Exception has been thrown by the target of an invocation."},
        {"System.Reflection.TargetParameterCountException", "Parameter count mismatch."},
        {"System.Reflection.TargetException", "Non-static method requires a target."},
        {"System.Reflection.AmbiguousMatchException", "Ambiguous match found."},
    };
    // Starts at the exact class and climbs through its parents, so the nearest listed ancestor
    // supplies the text. A class without an entry that derives from System.ArgumentException gets
    // "Value does not fall within the expected range." Null means that no class on the way had a
    // message.
    for (const ClassInfo* c = klass; c != nullptr && c->fullName != "System.Exception"; c = c->parent)
    {
        auto it = kMessages.find(c->fullName);
        if (it != kMessages.end())
            return it->second;
    }
    return nullptr;
}

// ---- Iterator enumerators ------------------------------------------------------------
Ref<System::Collections::IEnumerator> CoroutinePromise::get_return_object()
{
    Ref<CoroutineIterator> iterator = NewObject<CoroutineIterator>();
    // The iterator keeps only the raw frame address. MoveNext, the liveness walk and Finalize all
    // turn it back into what they need, and Finalize is where the frame is destroyed.
    iterator->m_Frame = std::coroutine_handle<CoroutinePromise>::from_promise(*this).address();
    return Ref<System::Collections::IEnumerator>(iterator.Get());
}

// Resumes the body up to its next yield, its end or an exception. Once finished, or once Finalize
// has cleared the frame, it keeps returning false without touching the frame, because resuming a
// coroutine at its end is undefined.
bool CoroutineIterator::MoveNext()
{
    if (m_State == kFinished || m_Frame == nullptr)
        return false;
    if (m_State == kRunning)
        RaiseNew<System::InvalidOperationException>("The enumerator is already running.");
    auto handle = std::coroutine_handle<CoroutinePromise>::from_address(m_Frame);
    // Set before resuming, so that a body which calls MoveNext on its own enumerator reaches the
    // exception above instead of resuming a coroutine that is already running.
    m_State = kRunning;
    ShadowFrame frame(nullptr);
    handle.resume();
    CoroutinePromise& promise = handle.promise();
    if (promise.exception)
    {
        // The exception moves to a local and the promise is cleared, so the frame does not hold on
        // to it. State and current value are settled before the rethrow because nothing after it
        // runs; the next MoveNext then returns false.
        std::exception_ptr raised = promise.exception;
        promise.exception = nullptr;
        m_State = kFinished;
        m_Current = nullptr;
        std::rethrow_exception(raised);
    }
    if (handle.done())
    {
        m_State = kFinished;
        // Dropping the last value keeps a finished enumerator from holding that object alive.
        m_Current = nullptr;
        return false;
    }
    m_Current = Ref<System::Object>(promise.current);
    m_State = kSuspended;
    return true;
}

void CoroutineIterator::Reset()
{
    RaiseNew<System::NotSupportedException>();
}

// Reports what a suspended body still refers to. A finished iterator is skipped, as nothing will
// resume its frame.
void CoroutineIterator::CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
{
    const CoroutineIterator* iterator = static_cast<const CoroutineIterator*>(self);
    if (iterator->m_Frame == nullptr || iterator->m_State == kFinished)
        return;
    // The frame is collector memory; its layout is the compiler's, so every word is looked at.
    void* base = GC_base(iterator->m_Frame);
    // The visit needs the start and full size of the collector block, and GC_base finds that start
    // from the stored address.
    if (base != nullptr)
        LivenessVisitWords(walk, base, GC_size(base));
}

// Runs the destructors of the frame's locals. The field is cleared first, so a second call does
// nothing. A frame in the running state is left alone, since destroying a coroutine that is not
// suspended is undefined.
void CoroutineIterator::Finalize()
{
    void* frame = m_Frame;
    m_Frame = nullptr;
    if (frame != nullptr && m_State != kRunning)
        std::coroutine_handle<CoroutinePromise>::from_address(frame).destroy();
}
} // namespace cilnat

namespace System
{
// ---- Object identity ----------------------------------------------------------------
bool Object::Equals(cilnat::Ref<Object> other)
{
    // Identity comes first and settles reference types: two distinct objects are equal here only
    // if both are boxed values of exactly the same class. A null argument gives false.
    Object* o = other.Get();
    if (o == this)
        return true;
    cilnat::ClassInfo* klass = GetClass();
    // Boxed values compare by class and bytes (floats by value, so NaN equals NaN).
    if (o != nullptr && klass != nullptr && klass->isValueType && o->GetClass() == klass)
    {
        // The value of a boxed object starts 16 bytes after the object's address, and GetHashCode
        // below reads from the same offset.
        const char* a = reinterpret_cast<const char*>(this) + 16;
        const char* b = reinterpret_cast<const char*>(o) + 16;
        // Floating-point types cannot use the byte comparison at the end, which would tell 0.0
        // from -0.0.
        if (klass->byvalType.typeCode == cilnat::kTypeR4)
            return Collections::Generic::EqualityComparer<float>::Equals(*reinterpret_cast<const float*>(a),
                                                                         *reinterpret_cast<const float*>(b));
        if (klass->byvalType.typeCode == cilnat::kTypeR8)
            return Collections::Generic::EqualityComparer<double>::Equals(*reinterpret_cast<const double*>(a),
                                                                          *reinterpret_cast<const double*>(b));
        return std::memcmp(a, b, size_t(klass->valueSize)) == 0;
    }
    return false;
}

// Boxed values hash by content and everything else by address, matching the two kinds of equality
// in Equals. A change to one method has to keep equal objects hashing alike in the other.
int32_t Object::GetHashCode()
{
    cilnat::ClassInfo* klass = GetClass();
    if (klass != nullptr && klass->isValueType)
    {
        const char* data = reinterpret_cast<const char*>(this) + 16;
        using namespace Collections::Generic;
        // An enum hashes as its underlying type, so a boxed enum stored as a 32-bit integer with
        // value 5 hashes to 5.
        uint8_t code = klass->isEnum && klass->elementClass ? klass->elementClass->byvalType.typeCode : klass->byvalType.typeCode;
        switch (code)
        {
            case cilnat::kTypeBoolean:
                return EqualityComparer<bool>::GetHashCode(*reinterpret_cast<const bool*>(data));
            case cilnat::kTypeChar:
                return EqualityComparer<char16_t>::GetHashCode(*reinterpret_cast<const char16_t*>(data));
            case cilnat::kTypeI1:
                return EqualityComparer<int8_t>::GetHashCode(*reinterpret_cast<const int8_t*>(data));
            case cilnat::kTypeU1:
                return *reinterpret_cast<const uint8_t*>(data);
            case cilnat::kTypeI2:
                return EqualityComparer<int16_t>::GetHashCode(*reinterpret_cast<const int16_t*>(data));
            case cilnat::kTypeU2:
                return *reinterpret_cast<const uint16_t*>(data);
            case cilnat::kTypeI4:
            case cilnat::kTypeU4:
                return *reinterpret_cast<const int32_t*>(data);
            case cilnat::kTypeI8:
            case cilnat::kTypeU8:
                return EqualityComparer<int64_t>::GetHashCode(*reinterpret_cast<const int64_t*>(data));
            case cilnat::kTypeR4:
                return EqualityComparer<float>::GetHashCode(*reinterpret_cast<const float*>(data));
            case cilnat::kTypeR8:
                return EqualityComparer<double>::GetHashCode(*reinterpret_cast<const double*>(data));
            default:
            {
                // Other structs mix their 4-byte words by rotating left 5 bits and XORing the next
                // word: words 1 and 2 give 1, then 32 ^ 2 = 34. Bytes after the last whole word
                // are left out, which still gives equal bytes equal hashes.
                uint32_t h = 0;
                for (int32_t i = 0; i + 4 <= klass->valueSize; i += 4)
                {
                    uint32_t w;
                    std::memcpy(&w, data + i, 4);
                    h = (h << 5 | h >> 27) ^ w;
                }
                return int32_t(h);
            }
        }
    }
    // Objects never move, so the address gives a hash that never changes.
    uint64_t address = reinterpret_cast<uintptr_t>(this) >> 4;
    // The multiplication spreads neighbouring addresses over the 32-bit range, and the mask clears
    // the sign bit so the result is never negative.
    return int32_t(uint32_t(address * 2654435761u) & 0x7FFFFFFF);
}

// ---- Delegates ------------------------------------------------------------------------
Delegate* Delegate::InvocationAt(int32_t index)
{
    // A delegate without a list stands for itself, so its one valid index is 0. This lets the
    // callers here treat single and combined delegates alike.
    if (m_InvocationList.Get() == nullptr)
    {
        if (index != 0)
            cilnat::RaiseNew<IndexOutOfRangeException>();
        return this;
    }
    return m_InvocationList->At<Delegate*>(index);
}

cilnat::Ref<Array> Delegate::GetInvocationList()
{
    int32_t count = InvocationCount();
    cilnat::Ref<Array> list = Array::New(GetClass(), count);
    for (int32_t i = 0; i < count; ++i)
        list->At<Delegate*>(i) = InvocationAt(i);
    return list;
}

// Works only when m_Dynamic is set; otherwise NotSupportedException is raised before any argument
// is read.
cilnat::Ref<Object> Delegate::DynamicInvoke(void** args)
{
    if (m_Dynamic == nullptr)
        cilnat::RaiseNew<NotSupportedException>();
    return cilnat::Ref<Object>(m_Dynamic(this, args));
}

void Delegate::CilWalkStorage(const Object* self, RuntimeLivenessState* walk)
{
    const Delegate* d = static_cast<const Delegate*>(self);
    // A C++ callable's captures have no record: every word that starts an object counts.
    if (d->m_Closure != nullptr && d->m_ClosureSize > 0)
        cilnat::LivenessVisitWords(walk, d->m_Closure, size_t(d->m_ClosureSize));
}

// Compares two single delegates without looking at their invocation lists. Callables match when
// their captured bytes match, so two closures made separately from the same code with the same
// captured integer are equal even though their storage differs.
bool Delegate::SameSingle(const Delegate* a, const Delegate* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetClass() != b->GetClass())
        return false;
    if (a->m_Thunk != b->m_Thunk || a->m_target.Get() != b->m_target.Get() || a->method_ptr != b->method_ptr)
        return false;
    // The sizes must agree before the memcmp below, which reads that many bytes from both
    // closures.
    if (a->m_ClosureSize != b->m_ClosureSize)
        return false;
    if (a->m_Closure == b->m_Closure)
        return true;
    return a->m_Closure != nullptr && b->m_Closure != nullptr &&
           std::memcmp(a->m_Closure, b->m_Closure, size_t(a->m_ClosureSize)) == 0;
}

// Compares the invocation lists pairwise and in order, so a followed by b does not equal b
// followed by a.
bool Delegate::Equals(cilnat::Ref<Object> other)
{
    Object* o = other.Get();
    if (o == nullptr || o->GetClass() != GetClass())
        return false;
    Delegate* d = static_cast<Delegate*>(o);
    int32_t count = InvocationCount();
    if (count != d->InvocationCount())
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!SameSingle(InvocationAt(i), d->InvocationAt(i)))
            return false;
    return true;
}

int32_t Delegate::GetHashCode()
{
    cilnat::ClassInfo* klass = GetClass();
    // Only the class goes into the hash. Equal delegates have the same class, so they hash alike,
    // at the price that all delegates of one type share a hash value.
    return int32_t(uint32_t(reinterpret_cast<uintptr_t>(klass) >> 4) * 2654435761u & 0x7FFFFFFF);
}

namespace
{
// No items give null, and one item gives that delegate itself rather than a list of one. Removing
// b from the combination of a and b therefore returns the original a.
cilnat::Ref<Delegate> MakeCombined(Delegate* shape, Delegate** items, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return items[0];
    cilnat::Ref<Array> list = Array::New(shape->GetClass(), count);
    for (int32_t i = 0; i < count; ++i)
        list->At<Delegate*>(i) = items[i];
    // A copy of the last delegate (its class, target and method) carrying the list.
    Delegate* last = items[count - 1];
    Object* object = cilnat::AllocateObject(shape->GetClass());
    // The copy includes the object header, so it needs source and destination to be of the same
    // class; Combine and Remove check the types before they get here. The list field is then
    // replaced, and the copied target and method stay those of the last entry.
    std::memcpy(static_cast<void*>(object), static_cast<const void*>(last), sizeof(Delegate));
    Delegate* combined = static_cast<Delegate*>(object);
    combined->m_InvocationList = list;
    return combined;
}

// Expands a delegate into its single entries, so lists built from the result never nest.
void Flatten(Delegate* d, std::vector<Delegate*>& out)
{
    int32_t count = d->InvocationCount();
    for (int32_t i = 0; i < count; ++i)
        out.push_back(d->InvocationAt(i));
}
} // namespace

// A null operand returns the other one unchanged. Otherwise the entries of a come before those of
// b, in a new delegate, and neither operand is modified.
cilnat::Ref<Delegate> Delegate::Combine(cilnat::Ref<Delegate> a, cilnat::Ref<Delegate> b)
{
    if (a.Get() == nullptr)
        return b;
    if (b.Get() == nullptr)
        return a;
    if (a->GetClass() != b->GetClass())
        cilnat::RaiseNew<ArgumentException>("Delegates must be of the same type.");
    std::vector<Delegate*> items;
    Flatten(a.Get(), items);
    Flatten(b.Get(), items);
    return MakeCombined(a.Get(), items.data(), int32_t(items.size()));
}

// Removes the last run of entries that matches the whole of value, in order. Taking [a, b] from
// [a, b, a, b] leaves the first pair. With no match the source itself comes back, and removing
// every entry gives null.
cilnat::Ref<Delegate> Delegate::Remove(cilnat::Ref<Delegate> source, cilnat::Ref<Delegate> value)
{
    if (source.Get() == nullptr)
        return nullptr;
    if (value.Get() == nullptr)
        return source;
    if (source->GetClass() != value->GetClass())
        cilnat::RaiseNew<ArgumentException>("Delegates must be of the same type.");
    std::vector<Delegate*> items, remove;
    Flatten(source.Get(), items);
    Flatten(value.Get(), remove);
    // Besides being a quick exit, this keeps the unsigned subtraction below from wrapping around.
    if (remove.size() > items.size())
        return source;
    // The test happens before the decrement, so the loop also tries start 0 and then ends without
    // going below it. With 4 entries and 2 to remove, start takes the values 2, 1 and 0.
    for (size_t start = items.size() - remove.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t k = 0; k < remove.size() && match; ++k)
            match = SameSingle(items[start + k], remove[k]);
        if (match)
        {
            items.erase(items.begin() + long(start), items.begin() + long(start + remove.size()));
            return MakeCombined(source.Get(), items.data(), int32_t(items.size()));
        }
    }
    return source;
}

namespace Collections
{
// ---- List core ------------------------------------------------------------------------
namespace Generic
{
void ListBase::RaiseIndexOutOfRange()
{
    cilnat::RaiseArgument<ArgumentOutOfRangeException>(
        "Index was out of range. Must be non-negative and less than the size of the collection.", "index");
}

void ListBase::RaiseCollectionModified()
{
    cilnat::RaiseNew<InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
}

// Doubles the capacity, or goes straight to min when doubling is not enough. elementClass must
// match the element type already stored, because its size decides how many bytes are copied.
// Growth replaces the array, so element pointers taken earlier no longer point into the list.
void ListBase::EnsureCapacity(cilnat::ClassInfo* elementClass, int32_t min)
{
    int32_t capacity = Capacity();
    if (capacity >= min)
        return;
    int32_t grown = capacity == 0 ? DefaultCapacity : (capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2);
    if (grown < min)
        grown = min;
    int32_t size = cilnat::ElementSizeForTypeCode(elementClass->byvalType.typeCode, elementClass);
    cilnat::Ref<Array> items = Array::New(elementClass, grown);
    if (_size > 0)
        std::memcpy(items->Data(), _items->Data(), size_t(_size) * size_t(size));
    _items = items;
}

// Opens a zeroed gap at index and returns its address for the caller to fill. Index equal to the
// size appends. The pointer is good only until the list grows again.
uint8_t* ListBase::InsertSlot(cilnat::ClassInfo* elementClass, int32_t index)
{
    // As an unsigned number -1 becomes 4294967295, so this single comparison rejects negative
    // indexes too.
    if (uint32_t(index) > uint32_t(_size))
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Index must be within the bounds of the List.", "index");
    EnsureCapacity(elementClass, _size + 1);
    int32_t size = cilnat::ElementSizeForTypeCode(elementClass->byvalType.typeCode, elementClass);
    // Read after EnsureCapacity, which may have replaced the array.
    uint8_t* data = _items->Data();
    if (index < _size)
        std::memmove(data + size_t(index + 1) * size_t(size), data + size_t(index) * size_t(size),
                     size_t(_size - index) * size_t(size));
    std::memset(data + size_t(index) * size_t(size), 0, size_t(size));
    ++_size;
    ++_version;
    return data + size_t(index) * size_t(size);
}

// elementSize must be the real element size of the array, since all offsets are computed from it.
void ListBase::RemoveAtRaw(int32_t index, int32_t elementSize)
{
    if (uint32_t(index) >= uint32_t(_size))
        RaiseIndexOutOfRange();
    // Lowering the size first makes it the index of the last old element. Removing index 1 of 4
    // sets it to 3, moves the two elements after the gap down and clears slot 3, so the unused
    // slot keeps no object alive.
    --_size;
    uint8_t* data = _items->Data();
    if (index < _size)
        std::memmove(data + size_t(index) * size_t(elementSize), data + size_t(index + 1) * size_t(elementSize),
                     size_t(_size - index) * size_t(elementSize));
    std::memset(data + size_t(_size) * size_t(elementSize), 0, size_t(elementSize));
    ++_version;
}

// Wipes the used slots to drop their references but keeps the array, so the capacity remains for
// later additions. The version changes even when the list was already empty.
void ListBase::ClearRaw(int32_t elementSize)
{
    if (_size > 0)
    {
        std::memset(_items->Data(), 0, size_t(_size) * size_t(elementSize));
        _size = 0;
    }
    ++_version;
}
} // namespace Generic

// ---- Non-generic collections -------------------------------------------------------------
cilnat::Ref<ArrayList> ArrayList::New()
{
    cilnat::Ref<ArrayList> list = cilnat::NewObject<ArrayList>();
    list->m_List = Generic::List<cilnat::Ref<Object>>::New();
    return list;
}

// Returns the index at which the value was stored, which is the count after adding minus one.
int32_t ArrayList::Add(cilnat::Ref<Object> value)
{
    m_List->Add(value);
    return m_List->Count() - 1;
}

void ArrayList::CilWalkStorage(const Object* self, RuntimeLivenessState* walk)
{
    cilnat::LivenessVisit(walk, static_cast<const ArrayList*>(self)->m_List);
}

cilnat::Ref<Stack> Stack::New()
{
    cilnat::Ref<Stack> stack = cilnat::NewObject<Stack>();
    stack->m_Stack = Generic::Stack<cilnat::Ref<Object>>::New();
    return stack;
}

void Stack::CilWalkStorage(const Object* self, RuntimeLivenessState* walk)
{
    cilnat::LivenessVisit(walk, static_cast<const Stack*>(self)->m_Stack);
}

// Reports the keys and values held in the bucket buffer. Empty slots are skipped, as are those
// whose key is the table itself, which the walk has already reached.
void Hashtable::CilWalkStorage(const Object* self, RuntimeLivenessState* walk)
{
    const Hashtable* table = static_cast<const Hashtable*>(self);
    const Bucket* buckets = static_cast<const Bucket*>(table->buckets);
    if (buckets == nullptr)
        return;
    for (int32_t i = 0; i < table->bucketsLength; ++i)
    {
        const Bucket& b = buckets[i];
        if (b.key == nullptr || b.key == self)
            continue;
        cilnat::LivenessVisitReference(walk, b.key);
        cilnat::LivenessVisitReference(walk, b.val);
    }
}

cilnat::Ref<Hashtable> Hashtable::New()
{
    cilnat::Ref<Hashtable> table = cilnat::NewObject<Hashtable>();
    table->loadFactor = 0.72f;
    table->buckets = cilnat::AllocateScannedBuffer(3 * sizeof(Bucket));
    table->bucketsLength = 3;
    // The load limit is truncated: 0.72 * 3 gives 2. The third new key therefore makes Insert grow
    // the table to 7 buckets, with a limit of 5.
    table->loadsize = int32_t(table->loadFactor * 3);
    return table;
}

namespace
{
uint32_t KeyHash(Object* key)
{
    // Only 31 bits are kept because the top bit of hash_coll is the collision flag, which marks a
    // bucket that some insertion had to pass over.
    return uint32_t(key->GetHashCode()) & 0x7FFFFFFFu;
}
bool KeyEquals(Object* a, Object* b)
{
    return a == b || a->Equals(cilnat::Ref<Object>(b));
}
} // namespace

// Places an entry while rehashing. It compares no keys and leaves count alone, since the old table
// held each key once. The table needs a free slot or the loop would not end, and length must be at
// least 2 for the modulo.
void Hashtable::PutEntry(Bucket* table, int32_t length, Object* key, Object* value, int32_t hashcode)
{
    uint32_t seed = uint32_t(hashcode);
    // The step lies between 1 and length - 1, so with a prime length the probe visits every bucket
    // before repeating. With length 7 and hash 10 the step is 1 + 1010 % 6 = 3, and the buckets
    // tried are 3, 6, 2 and so on.
    uint32_t incr = 1 + (seed * 101u) % (uint32_t(length) - 1);
    int32_t bucketNumber = int32_t(seed % uint32_t(length));
    for (;;)
    {
        Bucket& b = table[bucketNumber];
        if (b.key == nullptr || b.key == Sentinel())
        {
            b.val = value;
            b.key = key;
            b.hash_coll |= hashcode;
            return;
        }
        // A nonnegative hash_coll means that the flag is not set yet, so each bucket is counted in
        // occupancy once, however many entries pass it.
        if (b.hash_coll >= 0)
        {
            b.hash_coll |= int32_t(0x80000000u);
            ++occupancy;
        }
        bucketNumber = int32_t((int64_t(bucketNumber) + incr) % uint32_t(length));
    }
}

// Reinserts the live entries into a fresh buffer, which drops removed slots and outdated collision
// flags. Stored hashes are reused, so no key's GetHashCode runs again. Occupancy starts from zero
// because PutEntry counts collisions anew.
void Hashtable::Rehash(int32_t newSize)
{
    occupancy = 0;
    Bucket* table = static_cast<Bucket*>(cilnat::AllocateScannedBuffer(size_t(newSize) * sizeof(Bucket)));
    for (int32_t i = 0; i < bucketsLength; ++i)
    {
        Bucket& b = Buckets()[i];
        if (b.key != nullptr && b.key != Sentinel())
            PutEntry(table, newSize, b.key, b.val, b.hash_coll & 0x7FFFFFFF);
    }
    buckets = table;
    bucketsLength = newSize;
    loadsize = int32_t(loadFactor * float(newSize));
    ++version;
}

// With add set, an existing key raises ArgumentException; otherwise its value is replaced while
// the stored key and the count stay as they were.
void Hashtable::Insert(cilnat::Ref<Object> keyRef, cilnat::Ref<Object> value, bool add)
{
    Object* key = keyRef.Get();
    if (key == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>("Key cannot be null.", "key");
    // Resizing comes before the hash is turned into a position, since start and step both depend
    // on bucketsLength. The second case rebuilds at the same size when collision flags, including
    // those left by removed entries, have piled up and would lengthen every search.
    if (count >= loadsize)
        Rehash(cilnat::HashExpandPrime(bucketsLength));
    else if (occupancy > loadsize && count > 100)
        Rehash(bucketsLength);
    uint32_t hashcode = KeyHash(key);
    uint32_t incr = 1 + (hashcode * 101u) % (uint32_t(bucketsLength) - 1);
    int32_t emptySlot = -1;
    int32_t bucketNumber = int32_t(hashcode % uint32_t(bucketsLength));
    int32_t ntry = 0;
    do
    {
        Bucket& b = Buckets()[bucketNumber];
        // The first removed slot is remembered but not used at once: the key may still exist
        // further along the chain, and writing it here would store it twice.
        if (emptySlot == -1 && b.key == Sentinel() && b.hash_coll < 0)
            emptySlot = bucketNumber;
        if (b.key == nullptr || (b.key == Sentinel() && (uint32_t(b.hash_coll) & 0x80000000u) == 0))
        {
            Bucket& target = emptySlot != -1 ? Buckets()[emptySlot] : b;
            target.val = value.Get();
            target.key = key;
            target.hash_coll |= int32_t(hashcode);
            ++count;
            ++version;
            return;
        }
        // Comparing the stored hash first avoids a call to Equals on most buckets that belong to
        // other keys.
        if (uint32_t(b.hash_coll & 0x7FFFFFFF) == hashcode && b.key != Sentinel() && KeyEquals(b.key, key))
        {
            if (add)
            {
                std::string message = "Item has already been added. Key in dictionary: '" + cilnat::FormatObject(b.key, "") +
                                      "'  Key being added: '" + cilnat::FormatObject(key, "") + "'";
                cilnat::RaiseNew<ArgumentException>(message.c_str());
            }
            b.val = value.Get();
            ++version;
            return;
        }
        // Once a removed slot has been found the entry will go there, so buckets after it are not
        // passed over and need no flag.
        if (emptySlot == -1 && b.hash_coll >= 0)
        {
            b.hash_coll |= int32_t(0x80000000u);
            ++occupancy;
        }
        bucketNumber = int32_t((int64_t(bucketNumber) + incr) % uint32_t(bucketsLength));
    } while (++ntry < bucketsLength);
    // Every bucket was probed without meeting a never-used one, so the key is absent and a removed
    // slot, if there was one, takes the entry.
    if (emptySlot != -1)
    {
        Bucket& target = Buckets()[emptySlot];
        target.val = value.Get();
        target.key = key;
        target.hash_coll |= int32_t(hashcode);
        ++count;
        ++version;
        return;
    }
    cilnat::RaiseNew<InvalidOperationException>("Hashtable insert failed. Load factor too high.");
}

// Returns the bucket index or -1, following the same start and step as Insert. With 3 buckets,
// hash 4 sits in bucket 1; hash 7 also starts there, steps by 2 and lands in bucket 0, leaving the
// flag on bucket 1.
int32_t Hashtable::Find(cilnat::Ref<Object> keyRef)
{
    Object* key = keyRef.Get();
    if (key == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>("Key cannot be null.", "key");
    uint32_t hashcode = KeyHash(key);
    uint32_t incr = 1 + (hashcode * 101u) % (uint32_t(bucketsLength) - 1);
    int32_t bucketNumber = int32_t(hashcode % uint32_t(bucketsLength));
    int32_t ntry = 0;
    for (;;)
    {
        Bucket& b = Buckets()[bucketNumber];
        if (b.key == nullptr)
            return -1;
        if (uint32_t(b.hash_coll & 0x7FFFFFFF) == hashcode && b.key != Sentinel() && KeyEquals(b.key, key))
            return bucketNumber;
        bucketNumber = int32_t((int64_t(bucketNumber) + incr) % uint32_t(bucketsLength));
        // A bucket without the flag was never passed over, so the key cannot be further on. The
        // try count ends the search when all buckets carry the flag.
        if (!(b.hash_coll < 0 && ++ntry < bucketsLength))
            return -1;
    }
}

// A missing key and a stored null value both give null; ContainsKey tells them apart.
cilnat::Ref<Object> Hashtable::Get(cilnat::Ref<Object> key)
{
    int32_t i = Find(key);
    return i < 0 ? cilnat::Ref<Object>() : cilnat::Ref<Object>(Buckets()[i].val);
}

bool Hashtable::ContainsKey(cilnat::Ref<Object> key)
{
    return Find(key) >= 0;
}

void Hashtable::Remove(cilnat::Ref<Object> key)
{
    int32_t i = Find(key);
    if (i < 0)
        return;
    Bucket& b = Buckets()[i];
    // The hash goes but the collision flag stays. A flagged bucket gets the sentinel instead of
    // null, so searches continue past it: after hash 4 is removed from bucket 1, hash 7 is still
    // found in bucket 0. An unflagged bucket becomes fully empty.
    b.hash_coll &= int32_t(0x80000000u);
    b.key = b.hash_coll != 0 ? Sentinel() : nullptr;
    b.val = nullptr;
    --count;
    ++version;
}

void Hashtable::Clear()
{
    // Occupancy is tested as well because a table emptied by Remove can still hold flagged slots
    // that need wiping. The buffer and its load limit are kept.
    if (count == 0 && occupancy == 0)
        return;
    std::memset(buckets, 0, size_t(bucketsLength) * sizeof(Bucket));
    count = 0;
    occupancy = 0;
    ++version;
}
} // namespace Collections
} // namespace System
