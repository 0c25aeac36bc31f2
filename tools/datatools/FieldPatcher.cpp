/*
 * Rewrites an object's serialized bytes while replacing the fields a JSON description names. A
 * recursive walk over the type tree reads each node's old data from a single source cursor and
 * appends the old or described value to an output buffer. Both sides follow tree order, so the old
 * bytes of a replaced field must still be consumed, or every later field would be read from the
 * wrong place. Output positions are tracked separately, because strings and arrays may change
 * length. After the walk the cursor must stand exactly at the end of the source.
 */
#include "datatools/FieldPatcher.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/hash/CRC32.h"
#include "core/text/StringUtilities.h"
#include "datatools/SerializedFields.h"
#include "serialize/transfer/TransferFlags.h"

namespace
{
// One instance serves one rewrite: the cursor starts at 0 and only moves forward. It holds
// references to the source, the resolver and the error text, so these must outlive it. The output
// buffer is passed along each call instead, which lets dropped array elements go to a scratch
// buffer.
class Rewriter
{
public:
    Rewriter(const std::vector<uint8_t>& source, ReferenceResolver& resolver, std::string& error)
        : m_Source(source), m_Resolver(resolver), m_Error(error)
    {
    }

    // haveSource: the node's data is read from the source (else it starts empty: zero
    // numbers, empty strings and arrays, null references).
    bool Node(const TypeTreeIterator& node, const rapidjson::Value* patch, const std::string& jp, bool haveSource,
              std::vector<uint8_t>& out)
    {
        bool ok;
        const TypeTreeIterator arrayChild = FindArrayChild(node);
        // The order of these tests matters. References and strings are recognized before the
        // general cases, since a string also contains an array and would otherwise expect a JSON
        // list. A Hash128 is treated as a whole only when given as text; otherwise it goes on to
        // the tests below.
        if (IsReferenceNode(node))
            ok = Reference(node, patch, jp, haveSource, out);
        else if (IsStringNode(node))
            ok = String(node, patch, jp, haveSource, out);
        else if (node.GetNode().IsArray())
            ok = Array(node, patch, jp, haveSource, out);
        else if (!arrayChild.IsNull())
        {
            // The container and its inner array share one JSON value and one path, so the extra
            // tree level does not show in descriptions. Each of the two nodes may carry its own
            // alignment flag; aligning twice in a row adds nothing.
            ok = Array(arrayChild, patch, jp, haveSource, out);
            if (ok)
                Align(arrayChild, haveSource, out);
        }
        else if (patch != nullptr && patch->IsString() && strcmp(node.GetType(), "Hash128") == 0)
            ok = HashFromDigits(*patch, jp, haveSource, out);
        else if (!node.Children().IsNull())
            ok = Record(node, patch, jp, haveSource, out);
        else
            ok = Leaf(node, patch, jp, haveSource, out);
        if (ok)
            Align(node, haveSource, out);
        return ok;
    }

    // False after a successful walk means the source holds bytes the tree does not account for, or
    // that the final alignment moved the cursor past the end.
    bool Finished() const { return m_Pos == m_Source.size(); }

private:
    bool Fail(const std::string& jp, const std::string& what)
    {
        // Returning false lets a caller set the error and leave in a single statement.
        m_Error = jp + ": " + what;
        return false;
    }

    void Align(const TypeTreeIterator& node, bool haveSource, std::vector<uint8_t>& out)
    {
        if ((node.GetNode().m_MetaFlag & kMetaAlignAfter) == 0)
            return;
        // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The source moves only if this
        // node was read from it. The output is padded by its own size, as a replaced string of
        // another length shifts everything after it.
        if (haveSource)
            m_Pos = (m_Pos + 3) & ~size_t(3);
        while (out.size() % 4 != 0)
            out.push_back(0);
    }

    bool Read(void* to, size_t bytes, const std::string& jp)
    {
        // Alignment can carry the cursor past the end, so that is tested first; the unsigned
        // subtraction would otherwise wrap to a huge number. Comparing with the remainder also
        // avoids overflow in an addition.
        if (m_Pos > m_Source.size() || bytes > m_Source.size() - m_Pos)
            return Fail(jp, "the object's own data does not fit its type tree");
        memcpy(to, m_Source.data() + m_Pos, bytes);
        m_Pos += bytes;
        return true;
    }

    template<typename T>
    static void Put(std::vector<uint8_t>& out, T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
    }

    bool Reference(const TypeTreeIterator& node, const rapidjson::Value* patch, const std::string& jp, bool haveSource,
                   std::vector<uint8_t>& out)
    {
        int32_t id = 0;
        int64_t pathID = 0;
        // A reference takes 12 bytes, a 4-byte ID and an 8-byte path ID. They are read even when a
        // patch replaces them, to keep the cursor in step.
        if (haveSource && (!Read(&id, 4, jp) || !Read(&pathID, 8, jp)))
            return false;
        if (patch != nullptr)
        {
            std::string why;
            if (!m_Resolver.Resolve(*patch, node.GetType(), id, why))
                return Fail(jp, why);
            pathID = 0;
        }
        Put(out, id);
        Put(out, pathID);
        return true;
    }

    bool String(const TypeTreeIterator& node, const rapidjson::Value* patch, const std::string& jp, bool haveSource,
                std::vector<uint8_t>& out)
    {
        std::string text;
        if (haveSource)
        {
            int32_t count = 0;
            if (!Read(&count, 4, jp))
                return false;
            // Checked before the resize, so a corrupt count cannot cause a huge allocation. The
            // read just above has left the cursor within the source, so the subtraction cannot
            // wrap.
            if (count < 0 || size_t(count) > m_Source.size() - m_Pos)
                return Fail(jp, "the object's own data does not fit its type tree");
            text.resize(size_t(count));
            if (!Read(text.data(), size_t(count), jp))
                return false;
        }
        if (patch != nullptr)
        {
            if (!patch->IsString())
                return Fail(jp, std::string("expected a string for the \"") + node.GetType() + "\" field");
            text.assign(patch->GetString(), patch->GetStringLength());
        }
        // The count is in bytes, not characters, and no terminator is written.
        Put(out, int32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        // The inner array's alignment is handled here because the walk does not descend into a
        // string. When the node is itself the array, Node aligns it after this returns.
        const TypeTreeIterator array = node.GetNode().IsArray() ? node : FindArrayChild(node);
        if (array != node)
            Align(array, haveSource, out);
        return true;
    }

    bool Array(const TypeTreeIterator& array, const rapidjson::Value* patch, const std::string& jp, bool haveSource,
               std::vector<uint8_t>& out)
    {
        // An array node's first child describes the count and the next one the element; the
        // element subtree is walked again for each item.
        const TypeTreeIterator size = array.Children();
        const TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
        if (element.IsNull())
            return Fail(jp, "an array without an element type");
        if (patch != nullptr && !patch->IsArray())
            return Fail(jp, "expected an array");
        int32_t sourceCount = 0;
        if (haveSource)
        {
            if (!Read(&sourceCount, 4, jp))
                return false;
            if (sourceCount < 0 || size_t(sourceCount) > m_Source.size() - m_Pos)
                return Fail(jp, "the object's own data does not fit its type tree");
        }
        // A given list sets the new length, so an empty list empties the array; without one the
        // source's length stays.
        const int32_t count = patch != nullptr ? int32_t(patch->Size()) : sourceCount;
        Put(out, count);
        std::vector<uint8_t> discarded;
        // Runs to the larger count: with 3 old elements and a list of 1, the last 2 are still read
        // past; with 1 old and 3 listed, the last 2 have no source. An element present on both
        // sides is merged, so an object naming one field keeps the old element's other fields.
        for (int32_t i = 0; i < std::max(count, sourceCount); ++i)
        {
            const std::string elementPath = jp + "[" + std::to_string(i) + "]";
            const rapidjson::Value* elementPatch = (patch != nullptr && i < count) ? &(*patch)[rapidjson::SizeType(i)] : nullptr;
            // Elements past the new count are read and dropped; new ones start empty.
            if (!Node(element, elementPatch, elementPath, i < sourceCount, i < count ? out : discarded))
                return false;
        }
        return true;
    }

    bool HashFromDigits(const rapidjson::Value& patch, const std::string& jp, bool haveSource, std::vector<uint8_t>& out)
    {
        Hash128 hash;
        // The old value is read only to advance the cursor; the parsed digits then replace it.
        if (haveSource && !Read(hash.u64, sizeof(hash.u64), jp))
            return false;
        if (!ParseHashDigits(patch.GetString(), patch.GetStringLength(), hash))
            return Fail(jp, "expected 32 hexadecimal digits for the \"Hash128\" field");
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash.u64);
        out.insert(out.end(), bytes, bytes + sizeof(hash.u64));
        return true;
    }

    bool Record(const TypeTreeIterator& node, const rapidjson::Value* patch, const std::string& jp, bool haveSource,
                std::vector<uint8_t>& out)
    {
        if (patch == nullptr)
        {
            // An unpatched record still descends to its leaves, because alignment and nested
            // counts have to be processed on the way.
            for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
                if (!Node(c, nullptr, jp + "." + c.GetName(), haveSource, out))
                    return false;
            return true;
        }
        if (patch->IsArray())
        {
            // A record of numbers may be given as the list of its fields ([x, y, z]).
            size_t childCount = 0;
            for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
                ++childCount;
            // The list form goes by position and must cover every field: a record with three
            // children takes [1, 2, 3] but not [1, 2]. Children may be records or arrays
            // themselves.
            if (patch->Size() != childCount)
                return Fail(jp, "expected " + std::to_string(childCount) + " values for \"" + node.GetType() + "\"");
            rapidjson::SizeType i = 0;
            for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next(), ++i)
                if (!Node(c, &(*patch)[i], jp + "[" + std::to_string(i) + "]", haveSource, out))
                    return false;
            return true;
        }
        if (!patch->IsObject())
            return Fail(jp, std::string("expected an object for \"") + node.GetType() + "\"");
        size_t used = 0;
        // Going through the tree's children rather than the JSON members keeps the serialized
        // order whatever order the description uses. Fields it leaves out keep their source value,
        // or start empty without a source.
        for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
        {
            const auto member = patch->FindMember(c.GetName());
            const rapidjson::Value* childPatch = member != patch->MemberEnd() ? &member->value : nullptr;
            used += childPatch != nullptr ? 1 : 0;
            if (!Node(c, childPatch, jp + "." + c.GetName(), haveSource, out))
                return false;
        }
        // Equal counts mean the members were matched, so the slower search is skipped. A
        // difference alone is no error: the search must find a name that no child has.
        if (used != patch->MemberCount())
            for (auto m = patch->MemberBegin(); m != patch->MemberEnd(); ++m)
            {
                bool known = false;
                for (TypeTreeIterator c = node.Children(); !c.IsNull() && !known; c = c.Next())
                    known = strcmp(c.GetName(), m->name.GetString()) == 0;
                if (!known)
                    return Fail(jp + "." + m->name.GetString(),
                                std::string("unknown field \"") + m->name.GetString() + "\" of \"" + node.GetType() + "\"");
            }
        return true;
    }

    bool Leaf(const TypeTreeIterator& node, const rapidjson::Value* patch, const std::string& jp, bool haveSource,
              std::vector<uint8_t>& out)
    {
        const int32_t byteSize = node.GetNode().m_ByteSize;
        if (byteSize < 0)
            return Fail(jp, "a field of unknown size");
        uint8_t bytes[8] = {};
        PrimitiveType p;
        const bool primitive = FindPrimitiveType(node.GetType(), byteSize, p);
        // A leaf of a type with no primitive form is copied as raw bytes, or zero-filled without a
        // source, and cannot be patched. This branch must not use p, which may be unset here.
        if (!primitive || patch == nullptr)
        {
            if (patch != nullptr)
                return Fail(jp, std::string("a \"") + node.GetType() + "\" field cannot be given a value");
            std::vector<uint8_t> raw(size_t(byteSize), 0);
            if (haveSource && !Read(raw.data(), raw.size(), jp))
                return false;
            out.insert(out.end(), raw.begin(), raw.end());
            return true;
        }
        if (haveSource && !Read(bytes, size_t(p.size), jp))
            return false;
        const std::string what = std::string("the \"") + node.GetType() + "\" field";
        switch (p.kind)
        {
        case FieldValue::kBool:
            if (!patch->IsBool())
                return Fail(jp, "expected true or false for " + what);
            bytes[0] = patch->GetBool() ? 1 : 0;
            break;
        case FieldValue::kReal:
            if (!patch->IsNumber())
                return Fail(jp, "expected a number for " + what);
            if (p.size == 4)
            {
                // Beyond the float range the conversion would give infinity (or undefined).
                if (std::fabs(patch->GetDouble()) > double(std::numeric_limits<float>::max()))
                    return Fail(jp, "the value is out of range for " + what);
                const float f = float(patch->GetDouble());
                memcpy(bytes, &f, 4);
            }
            else
            {
                const double d = patch->GetDouble();
                memcpy(bytes, &d, 8);
            }
            break;
        case FieldValue::kSigned:
        {
            // A number written with a fraction, such as 3.0, is held as a double and refused here.
            if (!patch->IsInt64())
                return Fail(jp, "expected an integer for " + what);
            const int64_t v = patch->GetInt64();
            const int bits = p.size * 8;
            // For one byte the range is -128 to 127, so 200 is refused. Testing bits first keeps
            // 64-bit fields away from a shift that would overflow.
            if (bits < 64 && (v < -(int64_t(1) << (bits - 1)) || v >= (int64_t(1) << (bits - 1))))
                return Fail(jp, "the value is out of range for " + what);
            memcpy(bytes, &v, size_t(p.size)); // little-endian: the low bytes
            break;
        }
        default:
        {
            // Script fields store a bool in one unsigned byte.
            if (p.size == 1 && patch->IsBool())
            {
                bytes[0] = patch->GetBool() ? 1 : 0;
                break;
            }
            // An identifier may be given as the text it hashes: {"crc32": "Idle"}.
            if (p.size == 4 && strcmp(node.GetType(), "unsigned int") == 0 && patch->IsObject())
            {
                const auto text = patch->FindMember("crc32");
                if (patch->MemberCount() != 1 || text == patch->MemberEnd() || !text->value.IsString())
                    return Fail(jp, "expected a non-negative integer or {\"crc32\": \"<text>\"} for " + what);
                const uint32_t hash = ComputeCRC32(text->value.GetString(), text->value.GetStringLength());
                memcpy(bytes, &hash, 4);
                break;
            }
            if (!patch->IsUint64())
                return Fail(jp, "expected a non-negative integer for " + what);
            const uint64_t v = patch->GetUint64();
            // A two-byte field accepts 65535 and refuses 65536. Eight-byte fields skip the test,
            // since shifting a 64-bit value by 64 is undefined.
            if (p.size < 8 && v >= (uint64_t(1) << (p.size * 8)))
                return Fail(jp, "the value is out of range for " + what);
            memcpy(bytes, &v, size_t(p.size));
            break;
        }
        }
        out.insert(out.end(), bytes, bytes + p.size);
        return true;
    }

    const std::vector<uint8_t>& m_Source;
    size_t m_Pos = 0;
    ReferenceResolver& m_Resolver;
    std::string& m_Error;
};
} // namespace

bool ParseHashDigits(const char* text, size_t length, Hash128& hash)
{
    if (length != 32)
        return false;
    // Each character is checked up front, so signs, spaces and prefixes are refused. The cast
    // matters because isxdigit is undefined for negative char values.
    for (size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return HexStringToBytes(text, sizeof(hash.u64), hash.u64);
}

bool PatchSerializedFields(const TypeTree& tree, const std::vector<uint8_t>& source, const rapidjson::Value& fields,
                           const std::string& jsonPath, ReferenceResolver& resolver, std::vector<uint8_t>& out,
                           std::string& error)
{
    // Source and out must be different vectors, as this would empty the data about to be read.
    // After a failure out may hold a partial rewrite, so use it only when the result is true.
    out.clear();
    const TypeTreeIterator root = RootOf(tree);
    if (root.IsNull())
    {
        error = jsonPath + ": the class has no serialized form";
        return false;
    }
    if (!fields.IsObject())
    {
        error = jsonPath + ": expected an object of field names";
        return false;
    }
    Rewriter rewriter(source, resolver, error);
    // The root is read from the source with the whole JSON object as its patch; an empty object
    // therefore carries every field over unchanged.
    if (!rewriter.Node(root, &fields, jsonPath, true, out))
        return false;
    if (!rewriter.Finished())
    {
        error = jsonPath + ": the object's own data does not fit its type tree";
        return false;
    }
    return true;
}
