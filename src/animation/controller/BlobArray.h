#pragma once
// How blob records meet the transfer back ends. A record names its offset pointers and
// its arrays (a UInt32 count followed by an OffsetPtr to the elements) through
// TransferOffsetPtr and TransferBlobArray; every back end then does the same thing:
//   - the blob writer and sizer lay the record out as it lies in memory;
//   - the type-tree builder, the stream writer and the readers see an array as a "vector"
//     and a pointer as an "OffsetPtr" node holding its record as "data";
//   - the readers and the stream writer take new storage from the allocator the owner of
//     the blob put in the back end's user data. Storage is never reused or freed here.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "animation/controller/KinetorMemory.h"
#include "core/logging/Log.h"
#include "files/blob/OffsetPtr.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferStreamReader.h"

// Every blob record is matched by name alone when read from another layout, and lies at
// the given alignment in its blob.
#define TOLVA_BLOB_RECORD(NAME, ALIGN)                       \
    static constexpr bool kAllowTypeMismatch = true;         \
    static constexpr size_t kBlobAlignment = ALIGN;          \
    static const char* GetTypeString() { return NAME; }

// The blob writer and the blob sizer.
template<class TransferFunction>
inline constexpr bool kIsBlobLayoutTransfer = requires { TransferFunction::kIsBlobLayout; };

namespace blob_detail
{
// Records may declare kMinStreamSize themselves; otherwise their traits' size when it is a
// real one, else one 4-byte field.
template<typename T, typename = void>
struct DeclaredMinStreamSize
    : std::integral_constant<uint64_t, (SerializeTraits<T>::kMinStreamSize > 1 ? SerializeTraits<T>::kMinStreamSize : 4)> {};
template<typename T>
struct DeclaredMinStreamSize<T, std::void_t<decltype(T::kMinStreamSize)>> : std::integral_constant<uint64_t, T::kMinStreamSize> {};
} // namespace blob_detail

// The fewest stream bytes one element can take: what a count read from a file is checked
// against before storage is taken for it.
template<typename T>
struct BlobElementStreamSize : std::integral_constant<uint64_t, SerializeTraits<T>::kKind == SerializeKind::kPrimitive
                                                                     ? sizeof(T)
                                                                     : blob_detail::DeclaredMinStreamSize<T>::value> {};
template<typename T>
struct BlobElementStreamSize<OffsetPtr<T>> : BlobElementStreamSize<T> {};

inline kinetor::memory::Allocator* BlobAllocatorOf(const TransferBase& transfer)
{
    return static_cast<kinetor::memory::Allocator*>(transfer.GetUserData());
}

// A default record from the allocator, or null.
template<typename R>
R* NewBlobRecord(kinetor::memory::Allocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    void* memory = allocator->Allocate(sizeof(R), alignof(R));
    return memory != nullptr ? new (memory) R() : nullptr;
}

// Stops a read whose data cannot be taken: every later read of the reader yields nothing
// and the read as a whole fails.
void FailBlobRead(TransferStreamReader& reader);
void FailBlobRead(TransferConvertingReader& reader);
// "Corrupt animation data: array '%s' claims %u elements"
void LogCorruptBlobArray(const char* name, uint32_t count);

// One blob array as a container: the back ends size, index and walk it like any array.
template<typename T>
class OffsetPtrArrayTransfer
{
public:
    typedef T value_type;

    OffsetPtrArrayTransfer(OffsetPtr<T>& data, uint32_t& count, kinetor::memory::Allocator* allocator, const char* name,
                           bool alignAfter)
        : m_Data(&data), m_Count(&count), m_Allocator(allocator), m_Name(name), m_AlignAfter(alignAfter) {}

    size_t size() const { return m_Data->IsNull() ? 0 : *m_Count; }
    T* begin() const { return m_Data->Get(); }
    T* end() const { return m_Data->Get() + size(); }
    T& operator[](size_t i) const { return m_Data->Get()[i]; }
    bool empty() const { return size() == 0; }
    void clear() { resize(0); }

    // New storage of n fresh elements every time; the old storage stays in the blob. When
    // the storage cannot be obtained the array is empty.
    void resize(size_t n)
    {
        *m_Count = uint32_t(n);
        m_Data->Set(nullptr);
        if (n == 0)
            return;
        void* memory = m_Allocator != nullptr ? m_Allocator->Allocate(n * sizeof(T), alignof(T)) : nullptr;
        if (memory == nullptr)
        {
            *m_Count = 0;
            return;
        }
        T* elements = static_cast<T*>(memory);
        for (size_t i = 0; i < n; ++i)
            new (elements + i) T();
        m_Data->Set(elements);
    }

    const char* GetName() const { return m_Name; }
    bool AlignsAfter() const { return m_AlignAfter; }
    kinetor::memory::Allocator* GetAllocator() const { return m_Allocator; }

    void ReadStream(TransferStreamReader& reader);
    void ReadConverting(TransferConvertingReader& reader);

private:
    OffsetPtr<T>* m_Data;
    uint32_t* m_Count;
    kinetor::memory::Allocator* m_Allocator;
    const char* m_Name;
    bool m_AlignAfter;
};

template<typename T>
struct SerializeTraits<OffsetPtrArrayTransfer<T>> : SerializeTraitsContainer<OffsetPtrArrayTransfer<T>, T>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        static const char* const name = SerializeCommonString("vector");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(OffsetPtrArrayTransfer<T>& data, TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TransferStreamReader>)
            data.ReadStream(transfer);
        else if constexpr (std::is_same_v<TransferFunction, TransferConvertingReader>)
            data.ReadConverting(transfer);
        else if constexpr (!TransferFunction::kIsRemapping)
            transfer.TransferSTLStyleArray(data, data.AlignsAfter(), 0);
    }
};

// A pointer field: "OffsetPtr" with its record as "data". Readers and the stream writer
// give a null pointer a default record first (the stream holds no marker for null).
template<typename R>
struct SerializeTraits<OffsetPtr<R>>
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr bool kBulkCopyable = false;
    static constexpr uint64_t kMinStreamSize = BlobElementStreamSize<R>::value;
    static constexpr size_t kBlobAlignment = 8;
    static const char* GetTypeString() { return "OffsetPtr"; }

    template<class TransferFunction>
    static void Transfer(OffsetPtr<R>& pointer, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsBuildingTypeTree)
        {
            R layout{};
            transfer.Transfer(layout, "data");
        }
        else if constexpr (TransferFunction::kIsRemapping)
        {
            // Blob records hold no object references.
        }
        else
        {
            R* target = pointer.Get();
            if (target == nullptr)
            {
                target = NewBlobRecord<R>(BlobAllocatorOf(transfer));
                if (target == nullptr)
                {
                    if constexpr (TransferFunction::kIsReading)
                        FailBlobRead(transfer);
                    else
                    {
                        R fallback{};
                        transfer.Transfer(fallback, "data");
                    }
                    return;
                }
                pointer.Set(target);
            }
            transfer.Transfer(*target, "data");
        }
    }
};

// A single pointer field of a record.
template<class TransferFunction, typename R>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<R>& pointer, const char* name)
{
    if constexpr (kIsBlobLayoutTransfer<TransferFunction>)
    {
        transfer.AlignTo(8);
        transfer.Transfer(pointer, name);
    }
    else
    {
        transfer.Transfer(pointer, name);
    }
}

// A blob array field of a record. The blob back ends see the count field and the offset
// at their places in memory; the others one "vector" field of this name. alignAfter: the
// record aligns right after the array's elements (the "Array" node carries the mark).
template<class TransferFunction, typename T>
void TransferBlobArray(TransferFunction& transfer, OffsetPtr<T>& data, uint32_t& count, const char* name, bool alignAfter = false)
{
    if constexpr (kIsBlobLayoutTransfer<TransferFunction>)
    {
        transfer.Transfer(count, name);
        transfer.AlignTo(8);
        transfer.TransferBlobArray(data, count, name);
    }
    else
    {
        OffsetPtrArrayTransfer<T> array(data, count, BlobAllocatorOf(transfer), name, alignAfter);
        transfer.Transfer(array, name);
    }
}

template<typename T>
void OffsetPtrArrayTransfer<T>::ReadStream(TransferStreamReader& reader)
{
    uint32_t count = 0;
    reader.TransferBasicData(count);
    TransferReadCursor& cursor = reader.GetCachedReader();
    const uint64_t position = cursor.GetPosition();
    const uint64_t left = cursor.IsOutOfBounds() || cursor.GetWindowEnd() <= position ? 0 : cursor.GetWindowEnd() - position;
    if (uint64_t(count) * BlobElementStreamSize<T>::value > left)
    {
        LogCorruptBlobArray(m_Name, count);
        resize(0);
        FailBlobRead(reader);
        return;
    }
    resize(count);
    if (size() != count)
    {
        FailBlobRead(reader);
        return;
    }
    if constexpr (SerializeTraits<T>::kBulkCopyable && BlobElementStreamSize<T>::value == sizeof(T))
    {
        if (count != 0)
            reader.ReadDirect(begin(), size_t(count) * sizeof(T));
    }
    else
    {
        for (T& element : *this)
            reader.Transfer(element, "data");
    }
    if (m_AlignAfter)
        reader.Align();
}

template<typename T>
void OffsetPtrArrayTransfer<T>::ReadConverting(TransferConvertingReader& reader)
{
    typedef SerializeTraits<T> ElementTraits;
    const char* const name = m_Name;
    const bool read = reader.ReadArrayElementsChecked(
        *this, ElementTraits::GetTypeString(), kElementAllowsTypeMismatch<T>,
        [&reader](T& element) { ElementTraits::Transfer(element, reader); },
        [&reader, name](int32_t count) {
            // Older layouts may hold smaller records than this build's: a record takes at
            // least one 4-byte field, a value its own size, or the file's fixed size.
            constexpr uint64_t kSmallest = SerializeTraits<T>::kKind == SerializeKind::kPrimitive ? sizeof(T) : 4;
            uint64_t minSize = reader.GetArrayFileElementSize();
            if (minSize < kSmallest)
                minSize = kSmallest;
            if (count >= 0 && uint64_t(count) * minSize <= reader.GetArrayBytesLeft())
                return true;
            LogCorruptBlobArray(name, uint32_t(count));
            return false;
        });
    if (!read)
    {
        resize(0);
        FailBlobRead(reader);
    }
}
