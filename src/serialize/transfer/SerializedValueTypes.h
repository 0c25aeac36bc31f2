/*
 * Gives each small value type a SerializeTraits specialization that names the type and passes its
 * fields, one by one, to whichever back end is at work. The same Transfer routine serves reading
 * and writing; the few steps that differ are chosen at compile time through kIsReading and
 * kIsConverting. The names and order of the calls therefore are the format, and changing either
 * changes the files. Plain records can also be copied as raw memory in arrays, so their member
 * order, call order and stream order must agree.
 */
#pragma once
// The serialized forms of the small value types many classes use. Each form is part of the
// file format: a field declared as "Vector3f" produces exactly this node and these bytes.
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "serialize/transfer/CommonStringBuffer.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "serialize/transfer/TransferFlags.h"

#include "core/curves/AnimationCurve.h"
#include "core/handles/Identifiers.h"
#include "core/hash/Hash128.h"
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Gradient.h"
#include "core/math/Quaternionf.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

// A record whose memory is its stream form, so arrays of it are copied in one piece.
template<typename T>
struct SerializeTraitsPlainRecord
{
    // Trivially copyable does not rule out padding, which a bulk copy would write into the stream.
    // The size checks below cover that for the types they name: Vector3f must be exactly 3 * 4 =
    // 12 bytes.
    static_assert(std::is_trivially_copyable_v<T>, "bulk-copied records must be plain memory");
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = false;
    // Makes kIsContiguousBulkArray true for containers of T, so a stream back end moves ten
    // Vector3f as one run of 120 bytes without calling Transfer for each.
    static constexpr bool kBulkCopyable = true;
    static constexpr uint64_t kMinStreamSize = sizeof(T);
};

// For records whose memory differs from their stream form, such as those holding strings or
// arrays. Containers of them are not bulk arrays, so each element goes through its own Transfer.
template<typename T>
struct SerializeTraitsRecord
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = false;
    static constexpr bool kBulkCopyable = false;
    // The stream length varies with the contents, so only a lower bound of one byte is given,
    // where a plain record can give its exact size.
    static constexpr uint64_t kMinStreamSize = 1;
};

// Arrays of these are read and written as their memory: it must be their stream form.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
// A member added to one of these types stops the build here, before its arrays could change their
// stream layout unnoticed.
static_assert(sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(::Keyframe) == 16);
// ColorRGBA32 must also be 4 bytes because its Transfer copies it to and from one uint32_t.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(Hash128) == 16);

// Prefers the common buffer's copy of the name, since type names are compared by pointer. A name
// that is not in the buffer keeps its literal text, whereas SerializeCommonString would turn it
// into the empty string. The result is stored in a function static, so the lookup happens on the
// first call only.
#define TOLVA_SERIALIZED_TYPE_NAME(NAME)                                              \
    static const char* GetTypeString()                                                \
    {                                                                                 \
        static const char* const name = FindSerializeCommonString(NAME) != nullptr    \
                                            ? FindSerializeCommonString(NAME)         \
                                            : NAME;                                   \
        return name;                                                                  \
    }

// Two named components, 8 bytes in the stream. The vectors, the quaternion and the float colour
// add kMetaVectorValue; AABB and Rectf do not.
template<>
struct SerializeTraits<Vector2f> : SerializeTraitsPlainRecord<Vector2f>
{
    TOLVA_SERIALIZED_TYPE_NAME("Vector2f")
    template<class TransferFunction>
    static void Transfer(Vector2f& v, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};

// The stream holds x, y, z in this order, 12 bytes with no padding after z, so a field that
// follows starts right behind it.
template<>
struct SerializeTraits<Vector3f> : SerializeTraitsPlainRecord<Vector3f>
{
    TOLVA_SERIALIZED_TYPE_NAME("Vector3f")
    template<class TransferFunction>
    static void Transfer(Vector3f& v, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f> : SerializeTraitsPlainRecord<Vector4f>
{
    TOLVA_SERIALIZED_TYPE_NAME("Vector4f")
    template<class TransferFunction>
    static void Transfer(Vector4f& v, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

// Has the same component names and 16 bytes as Vector4f, so only the type name tells the two nodes
// apart. The scalar part w comes last.
template<>
struct SerializeTraits<Quaternionf> : SerializeTraitsPlainRecord<Quaternionf>
{
    TOLVA_SERIALIZED_TYPE_NAME("Quaternionf")
    template<class TransferFunction>
    static void Transfer(Quaternionf& q, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(q.x, "x");
        transfer.Transfer(q.y, "y");
        transfer.Transfer(q.z, "z");
        transfer.Transfer(q.w, "w");
    }
};

// A box as "m_Center" and "m_Extent".
template<>
struct SerializeTraits<AABB> : SerializeTraitsPlainRecord<AABB>
{
    TOLVA_SERIALIZED_TYPE_NAME("AABB")
    template<class TransferFunction>
    static void Transfer(AABB& box, TransferFunction& transfer)
    {
        // Centre before extent, the order a bulk copy of the box's memory must also produce.
        transfer.Transfer(box.center, "m_Center");
        transfer.Transfer(box.extent, "m_Extent");
    }
};

// Stored as a corner position plus width and height, not as two corners. The version is declared
// as 2, but no field depends on the version that was read.
template<>
struct SerializeTraits<Rectf> : SerializeTraitsPlainRecord<Rectf>
{
    TOLVA_SERIALIZED_TYPE_NAME("Rectf")
    template<class TransferFunction>
    static void Transfer(Rectf& r, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(r.x, "x");
        transfer.Transfer(r.y, "y");
        transfer.Transfer(r.width, "width");
        transfer.Transfer(r.height, "height");
    }
};

// Shares the serialized name "ColorRGBA" with ColorRGBA32. The two differ in their children, four
// separate components here against one "rgba" value there, and in the version, which only the byte
// form sets to 2.
template<>
struct SerializeTraits<ColorRGBAf> : SerializeTraitsPlainRecord<ColorRGBAf>
{
    TOLVA_SERIALIZED_TYPE_NAME("ColorRGBA")
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& c, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(c.r, "r", kMetaHideInEditor);
        transfer.Transfer(c.g, "g", kMetaHideInEditor);
        transfer.Transfer(c.b, "b", kMetaHideInEditor);
        transfer.Transfer(c.a, "a", kMetaHideInEditor);
    }
};

// Four bytes r, g, b, a that keep their file order in both byte orders.
template<>
struct SerializeTraits<ColorRGBA32> : SerializeTraitsPlainRecord<ColorRGBA32>
{
    TOLVA_SERIALIZED_TYPE_NAME("ColorRGBA")
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& c, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba;
        // Loaded from the colour even when reading, so the local value is defined whether or not
        // the field is found. memcpy avoids reading the struct through an unrelated pointer type.
        memcpy(&rgba, static_cast<const void*>(&c), 4);
        transfer.Transfer(rgba, "rgba", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsConverting)
        {
            // If the field was not read, nothing was swapped either; leaving here keeps the colour
            // as it was.
            if (!transfer.DidReadLastTransfer())
                return;
            // The reader swapped it as an unsigned int; the bytes must stay in file order.
            if (transfer.ConvertEndianess())
                SwapEndianBytes(rgba);
        }
        // Only readers store the value back; writers leave the colour untouched.
        if constexpr (TransferFunction::kIsReading)
            memcpy(static_cast<void*>(&c), &rgba, 4);
    }
};

// Goes as sixteen one-byte fields, each with its own name. A single byte has no byte order, so the
// hash keeps the same bytes on every machine.
template<>
struct SerializeTraits<Hash128> : SerializeTraitsPlainRecord<Hash128>
{
    TOLVA_SERIALIZED_TYPE_NAME("Hash128")
    template<class TransferFunction>
    static void Transfer(Hash128& h, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        // Views the hash's 64-bit words as bytes in memory order, so bytes[0] is the first byte in
        // memory, not the highest digit of a number.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(h.u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

static_assert(sizeof(GUID) == 16);
// Four fields of one array element each, unlike the sixteen single bytes of Hash128. The size
// check above ensures that these four make up the whole GUID.
template<>
struct SerializeTraits<GUID> : SerializeTraitsPlainRecord<GUID>
{
    TOLVA_SERIALIZED_TYPE_NAME("GUID")
    template<class TransferFunction>
    static void Transfer(GUID& guid, TransferFunction& transfer)
    {
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};

// Four values per key, 16 bytes in all, matching the size asserted above. A new member would need
// a change here, in that assertion and in the version.
template<>
struct SerializeTraits<::Keyframe> : SerializeTraitsPlainRecord<::Keyframe>
{
    TOLVA_SERIALIZED_TYPE_NAME("Keyframe")
    template<class TransferFunction>
    static void Transfer(::Keyframe& k, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(k.time, "time");
        transfer.Transfer(k.value, "value");
        transfer.Transfer(k.inSlope, "inSlope");
        transfer.Transfer(k.outSlope, "outSlope");
    }
};

// Holds an array of keys, so it cannot be a plain record and is transferred field by field.
template<>
struct SerializeTraits<AnimationCurve> : SerializeTraitsRecord<AnimationCurve>
{
    TOLVA_SERIALIZED_TYPE_NAME("AnimationCurve")
    template<class TransferFunction>
    static void Transfer(AnimationCurve& curve, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The aligned form puts the align-after mark on the array node itself; a plain Transfer of
        // the same container would describe a different layout.
        TransferAlignedArray(transfer, curve.m_Curve, "m_Curve", kMetaHideInEditor);
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity", kMetaHideInEditor);
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity", kMetaHideInEditor);
        transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder", kMetaHideInEditor);
        // The keys have just been replaced, so anything the curve cached from the old ones must be
        // dropped.
        if constexpr (TransferFunction::kIsReading)
            curve.InvalidateCache();
    }
};

// Writes all eight colour slots and all eight times of each kind, however many are in use;
// m_NumColorKeys and m_NumAlphaKeys say how many count. The record therefore has a fixed set of
// fields.
template<>
struct SerializeTraits<Gradient> : SerializeTraitsRecord<Gradient>
{
    TOLVA_SERIALIZED_TYPE_NAME("Gradient")
    template<class TransferFunction>
    static void Transfer(Gradient& g, TransferFunction& transfer)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        transfer.SetVersion(2);
        // Both branches use the names key0 to key7, but with different types: old data holds
        // bytes, which are scaled to floats by 1/255, so 255 becomes 1.0 and 51 becomes 0.2.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Version 1 stored the keys as four bytes each.
            for (int i = 0; i < 8; ++i)
            {
                ColorRGBA32 key;
                transfer.Transfer(key, kKeys[i], kMetaHideInEditor);
                // A key missing from the file keeps its colour.
                if (transfer.DidReadLastTransfer())
                    g.m_Keys[i] = ColorRGBAf{key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, key.a / 255.0f};
            }
        }
        else
        {
            for (int i = 0; i < 8; ++i)
                transfer.Transfer(g.m_Keys[i], kKeys[i], kMetaHideInEditor);
        }
        // Colour times and alpha times are two separate runs, because the colour and the alpha of
        // a gradient have keys at independent positions. Both versions share these fields, so they
        // stay outside the branch.
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(g.m_ColorTimes[i], kColorTimes[i], kMetaHideInEditor);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(g.m_AlphaTimes[i], kAlphaTimes[i], kMetaHideInEditor);
        transfer.Transfer(g.m_Mode, "m_Mode", kMetaHideInEditor);
        transfer.Transfer(g.m_NumColorKeys, "m_NumColorKeys", kMetaHideInEditor);
        transfer.Transfer(g.m_NumAlphaKeys, "m_NumAlphaKeys", kMetaHideInEditor);
        // Aligns after the last member, so that whatever follows the gradient starts on a
        // boundary.
        transfer.Align();
        // After a read a gradient has at least two colour keys and two alpha keys.
        if constexpr (TransferFunction::kIsReading)
        {
            // Runs last because the checks concern the key counts, which are read after the
            // colours and times. Calling it earlier would check the previous counts.
            g.ValidateColorKeys();
            g.ValidateAlphaKeys();
        }
    }
};

// A reference to data kept in a side file.
struct StreamingInfo
{
    // With 32 bits, an offset can reach no further than just under 4 GiB into the side file.
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};

// A record without bulk copying, because path is a std::string: its memory holds a pointer and
// sizes, not the characters the stream needs.
template<>
struct SerializeTraits<StreamingInfo> : SerializeTraitsRecord<StreamingInfo>
{
    TOLVA_SERIALIZED_TYPE_NAME("StreamingInfo")
    template<class TransferFunction>
    static void Transfer(StreamingInfo& info, TransferFunction& transfer)
    {
        transfer.Transfer(info.offset, "offset");
        transfer.Transfer(info.size, "size");
        transfer.Transfer(info.path, "path");
        // The string already asks for alignment after its characters; this repeats the request at
        // the end of the record.
        transfer.Align();
    }
};

// Map entries.
template<typename First, typename Second>
struct SerializeTraits<std::pair<First, Second>> : SerializeTraitsRecord<std::pair<First, Second>>
{
    // Used for the elements of containers stored through TransferAsMap. Pairs are not bulk copied,
    // since either half may own memory and padding may lie between them: a uint8_t with a uint32_t
    // usually takes 8 bytes in memory but 5 in the stream.
    TOLVA_SERIALIZED_TYPE_NAME("pair")
    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& p, TransferFunction& transfer)
    {
        // The key goes before the value. Each half is handled by the traits of its own type, so
        // pairs can nest or hold strings and arrays.
        transfer.Transfer(p.first, "first");
        transfer.Transfer(p.second, "second");
    }
};

#undef TOLVA_SERIALIZED_TYPE_NAME
