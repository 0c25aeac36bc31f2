// The collections' shared code: the class library's hash table sizes, the list core, and
// the non-generic ArrayList, Stack and Hashtable.
#include <cmath>
#include <cstring>
#include <string>

#include "cilnat/Liveness.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Collections/Generic/HashHelpers.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/Number.h"

namespace cilnat
{
// ---- Hash table sizes ------------------------------------------------------------------
namespace
{
// Sizes are tried in ascending order, so the first one that is large enough is also the smallest.
// Requests above 90523 fall through to the computed search in HashPrime.
const int32_t kPrimes[] = {3,     7,     11,    17,    23,    29,    37,    47,    59,    71,    89,    107,
                           131,   163,   197,   239,   293,   353,   431,   521,   631,   761,   919,   1103,
                           1327,  1597,  1931,  2333,  2801,  3371,  4049,  4861,  5839,  7013,  8419,  10103,
                           12143, 14591, 17519, 21023, 25229, 30293, 36353, 43627, 52361, 62851, 75431, 90523};

// Trial division by odd numbers up to the square root: a composite number has a divisor no larger
// than that, so 91 stops at 7 and 97 runs out of divisors after 9.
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

// Tries the table first, then walks the odd numbers from min upwards. A request for 8 gives 11,
// and 0 gives 3, so a table has at least three buckets and the probe step's modulus, length - 1,
// is not zero.
int32_t HashPrime(int32_t min)
{
    // A negative size is what a caller's overflowed arithmetic looks like, hence the message.
    if (min < 0)
        RaiseNew<System::ArgumentException>("Capacity overflow.");
    for (int32_t p : kPrimes)
        if (p >= min)
            return p;
    // Setting the low bit starts the search on an odd number. Sizes where size - 1 is a multiple
    // of 101 are passed over because Hashtable multiplies the hash by 101 and reduces it modulo
    // size - 1; a shared factor would leave few distinct probe steps.
    for (int32_t i = min | 1; i < INT32_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0)
            return i;
    return min;
}

// Doubles and rounds up to a prime: 3 becomes 6 and then 7, 7 becomes 14 and then 17.
int32_t HashExpandPrime(int32_t oldSize)
{
    // The comparison comes before the multiplication because doubling anything above INT32_MAX / 2
    // would overflow a signed int.
    int32_t newSize = oldSize > INT32_MAX / 2 ? INT32_MAX : 2 * oldSize;
    // Growth that would pass this ceiling stops at it once; a table already there goes on to
    // HashPrime.
    if (newSize > 0x7FEFFFFD && oldSize < 0x7FEFFFFD)
        return 0x7FEFFFFD;
    return HashPrime(newSize);
}

} // namespace cilnat

namespace System::Collections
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
    cilnat::RaiseCollectionModified();
}

// Reserves the next slot and returns its raw address for the caller to fill. The pointer refers to
// the current backing array, so it must be used before another call that may grow the list.
uint8_t* ListBase::AddSlot(cilnat::ClassInfo* elementClass)
{
    // The element width is known from the class alone, and a width of zero or less would make the
    // offset below meaningless.
    int32_t size = cilnat::ElementSizeForTypeCode(elementClass->byvalType.typeCode, elementClass);
    if (size <= 0)
        cilnat::RaiseFormat<ArgumentException>("Cannot store elements of '%s' in a list.", elementClass->fullName.c_str());
    // Growth comes before the version and size change, so an allocation that raises leaves both as
    // they were.
    EnsureCapacity(elementClass, _size + 1);
    ++_version;
    return _items->Data() + size_t(_size++) * size_t(size);
}

// Leaves _size and _version alone; the callers that add an element update them.
void ListBase::EnsureCapacity(cilnat::ClassInfo* elementClass, int32_t min)
{
    int32_t capacity = Capacity();
    if (capacity >= min)
        return;
    // Doubling keeps repeated adds cheap on average, and the halved comparison avoids overflow.
    // With capacity 8 and min 9 the result is 16; with min 40 the next step raises it to 40.
    int32_t grown = capacity == 0 ? DefaultCapacity : (capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2);
    if (grown < min)
        grown = min;
    int32_t size = cilnat::ElementSizeForTypeCode(elementClass->byvalType.typeCode, elementClass);
    cilnat::Ref<Array> items = Array::New(elementClass, grown);
    if (_size > 0)
        std::memcpy(items->Data(), _items->Data(), size_t(_size) * size_t(size));
    _items = items;
}

// Opens a zeroed gap at index and returns its address. Index equal to _size is allowed and
// appends.
uint8_t* ListBase::InsertSlot(cilnat::ClassInfo* elementClass, int32_t index)
{
    // As unsigned, a negative index becomes a huge number, so one comparison rejects both ends.
    if (uint32_t(index) > uint32_t(_size))
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Index must be within the bounds of the List.", "index");
    EnsureCapacity(elementClass, _size + 1);
    int32_t size = cilnat::ElementSizeForTypeCode(elementClass->byvalType.typeCode, elementClass);
    // Read after EnsureCapacity, which may have replaced the array. The ranges overlap, so memmove
    // is required: inserting at 1 in a list of 4 moves three elements from 1 to 2.
    uint8_t* data = _items->Data();
    if (index < _size)
        std::memmove(data + size_t(index + 1) * size_t(size), data + size_t(index) * size_t(size),
                     size_t(_size - index) * size_t(size));
    // The shifted element's old bytes are still here; zeroing stops them showing as a duplicate
    // until the caller writes.
    std::memset(data + size_t(index) * size_t(size), 0, size_t(size));
    ++_size;
    ++_version;
    return data + size_t(index) * size_t(size);
}

void ListBase::RemoveAtRaw(int32_t index, int32_t elementSize)
{
    if (uint32_t(index) >= uint32_t(_size))
        RaiseIndexOutOfRange();
    // Decremented first, so _size is both the number of elements after the move and the index of
    // the vacated last slot.
    --_size;
    uint8_t* data = _items->Data();
    if (index < _size)
        std::memmove(data + size_t(index) * size_t(elementSize), data + size_t(index + 1) * size_t(elementSize),
                     size_t(_size - index) * size_t(elementSize));
    // Clears the leftover copy of the last element, so the array does not keep an object reachable
    // that the list no longer holds.
    std::memset(data + size_t(_size) * size_t(elementSize), 0, size_t(elementSize));
    ++_version;
}

void ListBase::ClearRaw(int32_t elementSize)
{
    if (_size > 0)
    {
        // Zeroes the used part to drop its references; the array and its capacity stay for reuse.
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

int32_t ArrayList::Add(cilnat::Ref<Object> value)
{
    m_List->Add(value);
    // The value was appended, so its index is the new count less one.
    return m_List->Count() - 1;
}


cilnat::Ref<Stack> Stack::New()
{
    cilnat::Ref<Stack> stack = cilnat::NewObject<Stack>();
    stack->m_Stack = Generic::Stack<cilnat::Ref<Object>>::New();
    return stack;
}


// Reports the keys and values of live buckets to the walk, since they sit behind an untyped
// pointer. Buckets whose key is null or the table itself hold no entry and are passed over.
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
    table->buckets = cilnat::AllocateScanned(3 * sizeof(Bucket));
    table->bucketsLength = 3;
    // Truncates 0.72 * 3 = 2.16 to 2, so the third new key makes Insert grow the table.
    table->loadsize = int32_t(table->loadFactor * 3);
    return table;
}

namespace
{
uint32_t KeyHash(Object* key)
{
    // Bit 31 is masked off because hash_coll uses it to record that a probe went past the bucket.
    return uint32_t(key->GetHashCode()) & 0x7FFFFFFFu;
}
bool KeyEquals(Object* a, Object* b)
{
    // Identity is tested first, which spares the virtual call. The stored key is passed as a, so
    // its Equals decides.
    return a == b || a->Equals(cilnat::Ref<Object>(b));
}
} // namespace

// Places an entry without looking for duplicates, which suits Rehash, whose keys are already
// distinct. Double hashing picks the path: with length 7 and hash 10 it starts at 3 and steps by 1
// + 1010 % 6 = 3, giving 3, 6, 2, 5 and so on. A prime length lets any step reach all buckets.
void Hashtable::PutEntry(Bucket* table, int32_t length, Object* key, Object* value, int32_t hashcode)
{
    uint32_t seed = uint32_t(hashcode);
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
        if (b.hash_coll >= 0)
        {
            // Marks the bucket as passed over, so Find continues beyond it. occupancy counts the
            // marked buckets.
            b.hash_coll |= int32_t(0x80000000u);
            ++occupancy;
        }
        bucketNumber = int32_t((int64_t(bucketNumber) + incr) % uint32_t(length));
    }
}

// Moves live entries into a new table using their stored hashes, without calling GetHashCode
// again. Removed markers and collision bits are left behind, so occupancy restarts at zero and
// PutEntry counts it anew.
void Hashtable::Rehash(int32_t newSize)
{
    occupancy = 0;
    Bucket* table = static_cast<Bucket*>(cilnat::AllocateScanned(size_t(newSize) * sizeof(Bucket)));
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

// Walks the key's probe path until it meets the key, a free bucket or the end of the table. With
// add set, an existing key raises; otherwise its value is replaced.
void Hashtable::Insert(cilnat::Ref<Object> keyRef, cilnat::Ref<Object> value, bool add)
{
    Object* key = keyRef.Get();
    if (key == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>("Key cannot be null.", "key");
    // Resizing precedes the hash and step calculation because both depend on bucketsLength. The
    // second case rebuilds at the same size to shed collision bits that lengthen searches.
    if (count >= loadsize)
        Rehash(cilnat::HashExpandPrime(bucketsLength));
    else if (occupancy > loadsize && count > 100)
        Rehash(bucketsLength);
    uint32_t hashcode = KeyHash(key);
    uint32_t incr = 1 + (hashcode * 101u) % (uint32_t(bucketsLength) - 1);
    int32_t emptySlot = -1;
    // A new entry goes into the first removed bucket met, else into the free one found.
    auto store = [&](Bucket& target) {
        target.val = value.Object();
        target.key = key;
        target.hash_coll |= int32_t(hashcode);
        ++count;
        ++version;
    };
    int32_t bucketNumber = int32_t(hashcode % uint32_t(bucketsLength));
    int32_t ntry = 0;
    do
    {
        Bucket& b = Buckets()[bucketNumber];
        // Remembers the first removed bucket but keeps probing, as the same key may still be
        // stored further along.
        if (emptySlot == -1 && b.key == Sentinel() && b.hash_coll < 0)
            emptySlot = bucketNumber;
        if (b.key == nullptr || (b.key == Sentinel() && (uint32_t(b.hash_coll) & 0x80000000u) == 0))
            return store(emptySlot != -1 ? Buckets()[emptySlot] : b);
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
        // Once a removed bucket is chosen, the entry will not land beyond it, so later buckets
        // need no new mark.
        if (emptySlot == -1 && b.hash_coll >= 0)
        {
            b.hash_coll |= int32_t(0x80000000u);
            ++occupancy;
        }
        bucketNumber = int32_t((int64_t(bucketNumber) + incr) % uint32_t(bucketsLength));
    } while (++ntry < bucketsLength);
    // All buckets were visited without a free one, so the remembered removed bucket takes the
    // entry.
    if (emptySlot != -1)
        return store(Buckets()[emptySlot]);
    cilnat::RaiseNew<InvalidOperationException>("Hashtable insert failed. Load factor too high.");
}

// Returns the bucket index or -1. It must follow the same start and step as Insert, or stored keys
// would be missed.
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
        // A clear collision bit means no insert went past this bucket, so the key cannot be
        // further on. The counter ends the search when all buckets are marked.
        if (!(b.hash_coll < 0 && ++ntry < bucketsLength))
            return -1;
    }
}

cilnat::Ref<Object> Hashtable::Get(cilnat::Ref<Object> key)
{
    int32_t i = Find(key);
    // Null is returned both for an absent key and for a stored null; ContainsKey tells them apart.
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
    // Drops the hash but keeps the collision bit. If it is set, the sentinel key keeps longer
    // probe paths connected; if not, the bucket becomes free again.
    b.hash_coll &= int32_t(0x80000000u);
    b.key = b.hash_coll != 0 ? Sentinel() : nullptr;
    b.val = nullptr;
    --count;
    ++version;
}

void Hashtable::Clear()
{
    // Both counters are tested because a table emptied by Remove can still hold collision marks
    // worth clearing.
    if (count == 0 && occupancy == 0)
        return;
    std::memset(buckets, 0, size_t(bucketsLength) * sizeof(Bucket));
    count = 0;
    occupancy = 0;
    ++version;
}
} // namespace System::Collections
