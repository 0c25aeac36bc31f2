#pragma once
// The transfer back end that writes an in-memory structure of self-relative records into a
// byte array in the blob layout: each value at its aligned offset inside the region of the
// record that contains it, and each pointed-to record in a region of its own at the end of
// the array. The structures' Transfer routines drive it like any other back end; pointers
// are OffsetPtr fields (Transfer) and pointed-to arrays go through TransferBlobArray.
//
// Alignments: a value's own size for primitives (4 for 32-bit values), 16 for records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/containers/dynamic_array.h"
#include "files/blob/OffsetPtr.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "serialize/transfer/TransferBase.h"

inline constexpr size_t kBlobRecordAlignment = 16;

namespace blob_detail
{
template<typename T, typename = void>
struct RecordAlignment : std::integral_constant<size_t, 0> {};
template<typename T>
struct RecordAlignment<T, std::void_t<decltype(T::kBlobAlignment)>> : std::integral_constant<size_t, T::kBlobAlignment> {};
template<typename T, typename = void>
struct ExplicitAlignment : RecordAlignment<T> {};
template<typename T>
struct ExplicitAlignment<T, std::void_t<decltype(SerializeTraits<T>::kBlobAlignment)>>
    : std::integral_constant<size_t, SerializeTraits<T>::kBlobAlignment> {};
} // namespace blob_detail

// A record may ask for its own alignment with a kBlobAlignment member (of the record or of
// its SerializeTraits); the others get kBlobRecordAlignment.
template<typename T>
constexpr size_t BlobAlignmentOf()
{
    if constexpr (SerializeTraits<T>::kKind == SerializeKind::kPrimitive)
        return alignof(T);
    else if constexpr (blob_detail::ExplicitAlignment<T>::value != 0)
        return blob_detail::ExplicitAlignment<T>::value;
    else
        return kBlobRecordAlignment;
}

inline uint64_t BlobAlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Whether a target platform stores 8-byte offsets (-2, 19, 24 and 25) or 4-byte ones.
bool BlobTargetHasWideOffsets(int32_t targetPlatform);

// The measuring pass: the same routines, counting bytes with the same alignment rules.
class BlobSizeCalculator : public TransferBase
{
public:
    BlobSizeCalculator(uint32_t flags, bool wideOffsets) : TransferBase(flags), m_WideOffsets(wideOffsets) {}

    static constexpr bool kIsBlobLayout = true;

    template<typename T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        static_assert(SerializeTraits<T>::kKind != SerializeKind::kContainer, "blob records hold OffsetPtr arrays, not containers");
        if constexpr (SerializeTraits<T>::kKind == SerializeKind::kRecord)
            m_Size = BlobAlignUp(m_Size, BlobAlignmentOf<T>());
        SerializeTraits<T>::Transfer(data, *this);
    }
    // Moves to the next multiple of alignment (records that lay their offsets out at their
    // natural alignment ask for it before each offset).
    void AlignTo(uint64_t alignment) { m_Size = BlobAlignUp(m_Size, alignment); }
    template<typename T>
    void Transfer(OffsetPtr<T>&, const char*, uint32_t = 0)
    {
        m_Size += OffsetWidth();
    }
    template<typename T>
    void TransferBlobArray(OffsetPtr<T>&, uint32_t, const char*)
    {
        m_Size += OffsetWidth();
    }
    template<typename T>
    void TransferBasicData(T&)
    {
        m_Size = BlobAlignUp(m_Size, alignof(T)) + sizeof(T);
    }

    uint64_t GetSize() const { return m_Size; }
    size_t OffsetWidth() const { return m_WideOffsets ? 8 : 4; }

    // The blob size of one value (a record's fields from its aligned start).
    // A record with an explicit alignment is rounded up to it, so that its region holds
    // the whole record as it lies in memory.
    template<typename T>
    static uint64_t Measure(T& value, uint32_t flags, bool wideOffsets)
    {
        BlobSizeCalculator sizer(flags, wideOffsets);
        SerializeTraits<T>::Transfer(value, sizer);
        if constexpr (blob_detail::ExplicitAlignment<T>::value != 0)
            return BlobAlignUp(sizer.GetSize(), blob_detail::ExplicitAlignment<T>::value);
        return sizer.GetSize();
    }
    template<typename T>
    static uint64_t MeasureArray(T* values, uint32_t count, uint32_t flags, bool wideOffsets)
    {
        BlobSizeCalculator sizer(flags, wideOffsets);
        for (uint32_t i = 0; i < count; ++i)
            sizer.Transfer(values[i], "data");
        return sizer.GetSize();
    }

private:
    bool m_WideOffsets;
    uint64_t m_Size = 0;
};

class BlobWriter : public TransferBase
{
public:
    struct Region
    {
        uint64_t start;
        uint64_t offset;
        const void* source;
        uint64_t size;
    };

    // The destination is not owned; the users create it in their own memory label.
    BlobWriter(dynamic_array<uint8_t>& destination, uint32_t flags, int32_t targetPlatform);

    static constexpr bool kIsWriting = true;
    static constexpr bool kIsBlobLayout = true;

    void PushRegion(uint64_t size, const void* source, uint64_t alignment);
    void PopRegion();
    void WriteOffsetPtr(bool hasTarget, uint64_t alignment);

    template<typename T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        static_assert(SerializeTraits<T>::kKind != SerializeKind::kContainer, "blob records hold OffsetPtr arrays, not containers");
        const bool pushed = m_Push;
        if (pushed)
            PushRegion(BlobSizeCalculator::Measure(data, m_Flags, m_WideOffsets), &data, BlobAlignmentOf<T>());
        if constexpr (SerializeTraits<T>::kKind == SerializeKind::kRecord)
            AlignTop(BlobAlignmentOf<T>());
        SerializeTraits<T>::Transfer(data, *this);
        if (pushed)
            PopRegion();
    }

    // A pointer field: the offset to where its target's region will start, then the target
    // itself, which finds the push flag set and opens that region.
    template<typename T>
    void Transfer(OffsetPtr<T>& pointer, const char*, uint32_t = 0)
    {
        const bool hasTarget = !pointer.IsNull();
        WriteOffsetPtr(hasTarget, BlobAlignmentOf<T>());
        if (hasTarget)
            Transfer(*pointer.Get(), "data");
    }

    // A pointer to count consecutive values: one region for all of them.
    template<typename T>
    void TransferBlobArray(OffsetPtr<T>& pointer, uint32_t count, const char*)
    {
        const bool hasTarget = count != 0 && !pointer.IsNull();
        WriteOffsetPtr(hasTarget, BlobAlignmentOf<T>());
        if (!hasTarget)
            return;
        T* values = pointer.Get();
        PushRegion(BlobSizeCalculator::MeasureArray(values, count, m_Flags, m_WideOffsets), values, BlobAlignmentOf<T>());
        for (uint32_t i = 0; i < count; ++i)
            Transfer(values[i], "data");
        PopRegion();
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        AlignTop(alignof(T));
        T value = data;
        if (m_Swap)
            SwapEndianBytes(value);
        WriteBytes(&value, sizeof(T));
    }

    void AlignTo(uint64_t alignment) { AlignTop(alignment); }

    bool HasWideOffsets() const { return m_WideOffsets; }
    bool IsSwapping() const { return m_Swap; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool GetPushFlag() const { return m_Push; }
    size_t GetRegionDepth() const { return m_Regions.size(); }
    // Set once a value did not fit the region its measured size gave (nothing was written
    // for it).
    bool HasError() const { return m_Error; }

private:
    void AlignTop(uint64_t alignment);
    void WriteBytes(const void* bytes, uint64_t size);

    dynamic_array<uint8_t>& m_Data;
    int32_t m_TargetPlatform;
    bool m_Push;
    bool m_WideOffsets;
    bool m_Swap;
    bool m_Error = false;
    dynamic_array<Region> m_Regions;
};

// Writes a whole structure: flags 0 and target platform -2 unless given, the root record
// in region 0. Returns false when the layout did not fit its measured sizes.
template<typename T>
bool WriteBlob(T& root, dynamic_array<uint8_t>& out, uint32_t flags = 0, int32_t targetPlatform = -2)
{
    BlobWriter writer(out, flags, targetPlatform);
    writer.Transfer(root, "Base");
    return !writer.HasError();
}
