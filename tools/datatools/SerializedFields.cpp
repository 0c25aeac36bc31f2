/*
 * Turns an object's serialized bytes into a flat list of paths, types and values, and prints such
 * values as text or JSON. ListSerializedFields hands the root of the type tree to a Lister, whose
 * Node recurses through the tree while one read position, m_Pos, moves through the data. The tree
 * is the only guide to the layout, so nodes must be visited in order and padding skipped where a
 * node asks for it; one wrong step shifts every value after it. The node tests and
 * FindPrimitiveType decide which reader takes a node.
 */
#include "datatools/SerializedFields.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "serialize/transfer/TransferFlags.h"

namespace
{
// No object holds more leaves than this; data that claims more is refused rather than
// printed for ever.
constexpr size_t kMaxFields = size_t(1) << 21;

// A row applies only when both name and byte size match; kind and size then choose how
// Lister::Decode reads the bytes.
struct Primitive
{
    const char* name;
    FieldValue::Kind kind;
    int32_t size;
};
const Primitive kPrimitives[] = {
    {"bool", FieldValue::kBool, 1},          {"char", FieldValue::kSigned, 1},
    {"SInt8", FieldValue::kSigned, 1},       {"UInt8", FieldValue::kUnsigned, 1},
    {"SInt16", FieldValue::kSigned, 2},      {"UInt16", FieldValue::kUnsigned, 2},
    {"short", FieldValue::kSigned, 2},       {"unsigned short", FieldValue::kUnsigned, 2},
    {"int", FieldValue::kSigned, 4},         {"unsigned int", FieldValue::kUnsigned, 4},
    {"SInt32", FieldValue::kSigned, 4},      {"UInt32", FieldValue::kUnsigned, 4},
    {"SInt64", FieldValue::kSigned, 8},      {"UInt64", FieldValue::kUnsigned, 8},
    {"long long", FieldValue::kSigned, 8},   {"unsigned long long", FieldValue::kUnsigned, 8},
    {"float", FieldValue::kReal, 4},         {"double", FieldValue::kReal, 8},
};

// Keeps the caller's data, list and error text by pointer or reference, so it must not outlive
// them.
class Lister
{
public:
    Lister(const uint8_t* data, size_t size, std::vector<FieldEntry>& out, std::string& error)
        : m_Data(data), m_Size(size), m_Out(out), m_Error(error)
    {
    }

    bool Node(const TypeTreeIterator& node, const std::string& path)
    {
        const TypeTreeNode& n = node.GetNode();
        bool ok;
        // The order of these tests matters. Later branches would also accept references and
        // strings, but would split a reference into its m_FileID and m_PathID leaves and list a
        // string one character at a time.
        if (IsReferenceNode(node))
            ok = Reference(node, path);
        else if (IsStringNode(node))
            ok = String(node, path);
        else if (n.IsArray())
            ok = Array(node, path);
        else if (!node.Children().IsNull())
        {
            ok = true;
            for (TypeTreeIterator c = node.Children(); ok && !c.IsNull(); c = c.Next())
                ok = Node(c, Join(path, c.GetName()));
        }
        else
            ok = Leaf(node, path);
        // Rounds up to a multiple of four, counted from the start of the data: 5 becomes 8, and 8
        // stays 8. When the data ends without its padding, this moves m_Pos past m_Size, which
        // Take allows for.
        if (ok && (n.m_MetaFlag & kMetaAlignAfter) != 0)
            m_Pos = (m_Pos + 3) & ~size_t(3);
        return ok;
    }

private:
    static std::string Join(const std::string& path, const char* name)
    {
        return path.empty() ? std::string(name) : path + "." + name;
    }

    bool Fail(const std::string& path, const char* what)
    {
        m_Error = (path.empty() ? std::string("object") : path) + ": " + what;
        return false;
    }

    bool Take(size_t bytes, const std::string& path, const uint8_t*& at)
    {
        // The first test keeps the subtraction from wrapping round when alignment has moved m_Pos
        // past the end. Comparing with the bytes left, and not adding bytes to m_Pos, also avoids
        // an overflow in the sum.
        if (m_Pos > m_Size || bytes > m_Size - m_Pos)
            return Fail(path, "the data ends inside this field");
        at = m_Data + m_Pos;
        m_Pos += bytes;
        return true;
    }

    bool Count(const std::string& path, int32_t& count)
    {
        const uint8_t* at = nullptr;
        if (!Take(4, path, at))
            return false;
        // The sign is tested before the cast to size_t, which would turn -1 into a huge number.
        // Take has just succeeded, so m_Pos is at most m_Size and the subtraction cannot wrap.
        memcpy(&count, at, 4);
        // Every element holds at least one byte, so a count above the bytes left is corrupt.
        if (count < 0 || size_t(count) > m_Size - m_Pos)
            return Fail(path, "bad array size");
        return true;
    }

    bool Push(const std::string& path, const char* type, const FieldValue& value)
    {
        if (m_Out.size() >= kMaxFields)
            return Fail(path, "more fields than an object holds");
        m_Out.push_back(FieldEntry{path, type, value});
        return true;
    }

    bool Leaf(const TypeTreeIterator& node, const std::string& path)
    {
        PrimitiveType p;
        // Name and size are matched together, so an "int" of 8 bytes is not decoded as a number
        // but takes the hex form below, where the bytes 0A FF give "0aff".
        if (!FindPrimitiveType(node.GetType(), node.GetNode().m_ByteSize, p))
        {
            // A leaf of a type without a known value form: its bytes, when it has a size.
            const int32_t size = node.GetNode().m_ByteSize;
            if (size < 0)
                return Fail(path, "a field of unknown size");
            const uint8_t* at = nullptr;
            if (!Take(size_t(size), path, at))
                return false;
            FieldValue v;
            v.kind = FieldValue::kString;
            static const char kHex[] = "0123456789abcdef";
            for (int32_t i = 0; i < size; ++i)
            {
                v.text += kHex[at[i] >> 4];
                v.text += kHex[at[i] & 15];
            }
            return Push(path, node.GetType(), v);
        }
        const uint8_t* at = nullptr;
        if (!Take(size_t(p.size), path, at))
            return false;
        return Push(path, node.GetType(), Decode(p, at));
    }

    // Uses memcpy because the bytes may sit at any offset, unaligned for their type; they are
    // taken in the host's byte order. Narrow integers widen according to their kind: the byte FF
    // is -1 as SInt8 and 255 as UInt8.
    static FieldValue Decode(const PrimitiveType& p, const uint8_t* at)
    {
        FieldValue v;
        v.kind = p.kind;
        switch (p.kind)
        {
        case FieldValue::kBool: v.boolean = at[0] != 0; break;
        case FieldValue::kReal:
            if (p.size == 4)
            {
                float f;
                memcpy(&f, at, 4);
                v.real = f;
                // Tells FormatFieldValue to look for digits that restore a float, so 0.1f prints
                // as 0.1 and not as 0.10000000149011612.
                v.singlePrecision = true;
            }
            else
                memcpy(&v.real, at, 8);
            break;
        case FieldValue::kSigned:
        {
            if (p.size == 1) v.integer = int8_t(at[0]);
            else if (p.size == 2) { int16_t x; memcpy(&x, at, 2); v.integer = x; }
            else if (p.size == 4) { int32_t x; memcpy(&x, at, 4); v.integer = x; }
            else memcpy(&v.integer, at, 8);
            break;
        }
        default:
        {
            if (p.size == 1) v.unsignedInteger = at[0];
            else if (p.size == 2) { uint16_t x; memcpy(&x, at, 2); v.unsignedInteger = x; }
            else if (p.size == 4) { uint32_t x; memcpy(&x, at, 4); v.unsignedInteger = x; }
            else memcpy(&v.unsignedInteger, at, 8);
            break;
        }
        }
        return v;
    }

    bool String(const TypeTreeIterator& node, const std::string& path)
    {
        // The node is either the character array itself or a wrapper whose only child is that
        // array.
        const TypeTreeIterator array = node.GetNode().IsArray() ? node : FindArrayChild(node);
        int32_t count = 0;
        if (!Count(path, count))
            return false;
        const uint8_t* at = nullptr;
        if (!Take(size_t(count), path, at))
            return false;
        FieldValue v;
        v.kind = FieldValue::kString;
        v.text.assign(reinterpret_cast<const char*>(at), size_t(count));
        // The array inside a wrapper never passes through Node, so its padding has to be skipped
        // here. When node is the array itself, Node does that on return.
        if (array != node && (array.GetNode().m_MetaFlag & kMetaAlignAfter) != 0)
            m_Pos = (m_Pos + 3) & ~size_t(3);
        return Push(path, node.GetType(), v);
    }

    bool Reference(const TypeTreeIterator& node, const std::string& path)
    {
        const uint8_t* at = nullptr;
        // A four-byte file ID and an eight-byte path ID, read without padding between them;
        // IsReferenceNode has checked those sizes.
        if (!Take(12, path, at))
            return false;
        FieldValue v;
        v.kind = FieldValue::kReference;
        int32_t fileID;
        memcpy(&fileID, at, 4);
        v.integer = fileID;
        memcpy(&v.pathID, at + 4, 8);
        return Push(path, node.GetType(), v);
    }

    bool Array(const TypeTreeIterator& node, const std::string& path)
    {
        // The array's own name ("Array") stays out of the paths: elements are path[i].
        const size_t dot = path.rfind('.');
        // "m_Items.Array" gives the base "m_Items" and the elements "m_Items[0]", "m_Items[1]". In
        // an array of arrays, "m_Items[0].Array" leads to "m_Items[0][1]".
        const std::string base = dot == std::string::npos ? std::string() : path.substr(0, dot);
        // The first child stands for the count and the second for the element; that one element
        // node is used again for every item.
        const TypeTreeIterator size = node.Children();
        const TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
        if (element.IsNull())
            return Fail(path, "an array without an element type");
        int32_t count = 0;
        if (!Count(path, count))
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!Node(element, base + "[" + std::to_string(i) + "]"))
                return false;
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    std::vector<FieldEntry>& m_Out;
    std::string& m_Error;
};
} // namespace

bool FindPrimitiveType(const char* typeName, int32_t byteSize, PrimitiveType& out)
{
    for (const Primitive& p : kPrimitives)
        if (strcmp(p.name, typeName) == 0 && p.size == byteSize)
        {
            out = PrimitiveType{p.kind, p.size};
            return true;
        }
    return false;
}

// Accepts a container only when the array is its sole child. A node with an array and further
// fields gives the null iterator, and so is read as a record.
TypeTreeIterator FindArrayChild(const TypeTreeIterator& node)
{
    const TypeTreeIterator child = node.Children();
    if (child.IsNull() || !child.GetNode().IsArray() || !child.Next().IsNull())
        return TypeTreeIterator();
    return child;
}

// The element must be a one-byte "char" without children, so an array of UInt8 is listed item by
// item and not as a text.
bool IsStringNode(const TypeTreeIterator& node)
{
    const TypeTreeIterator array = node.GetNode().IsArray() ? node : FindArrayChild(node);
    if (array.IsNull() || array.Children().IsNull())
        return false;
    const TypeTreeIterator element = array.Children().Next();
    return !element.IsNull() && element.Children().IsNull() && strcmp(element.GetType(), "char") == 0 &&
           element.GetNode().m_ByteSize == 1;
}

// The type name alone is not enough. Reference reads a fixed 12 bytes, so the two IDs must be the
// only children and have these names and sizes; a node that fails this is walked like any other.
bool IsReferenceNode(const TypeTreeIterator& node)
{
    if (strncmp(node.GetType(), "PPtr<", 5) != 0)
        return false;
    const TypeTreeIterator fileID = node.Children();
    const TypeTreeIterator pathID = fileID.IsNull() ? TypeTreeIterator() : fileID.Next();
    return !pathID.IsNull() && pathID.Next().IsNull() && strcmp(fileID.GetName(), "m_FileID") == 0 &&
           fileID.GetNode().m_ByteSize == 4 && strcmp(pathID.GetName(), "m_PathID") == 0 &&
           pathID.GetNode().m_ByteSize == 8;
}

bool ListSerializedFields(const TypeTree& tree, const uint8_t* data, size_t size, std::vector<FieldEntry>& out,
                          std::string& error)
{
    // Entries of an earlier call are dropped. After a failure, out holds the fields read before
    // it.
    out.clear();
    const TypeTreeIterator root = RootOf(tree);
    if (root.IsNull())
    {
        error = "object: no type tree";
        return false;
    }
    // A class without fields of its own has nothing to list.
    if (root.Children().IsNull())
        return true;
    Lister lister(data, size, out, error);
    return lister.Node(root, std::string());
}

std::string FormatFieldValue(const FieldValue& value)
{
    char buffer[64];
    switch (value.kind)
    {
    case FieldValue::kSigned: snprintf(buffer, sizeof(buffer), "%" PRId64, value.integer); return buffer;
    case FieldValue::kUnsigned: snprintf(buffer, sizeof(buffer), "%" PRIu64, value.unsignedInteger); return buffer;
    case FieldValue::kReal:
        // The shortest text that reads back as the same value.
        for (int digits = value.singlePrecision ? 6 : 15; digits <= 17; ++digits)
        {
            // The float nearest 1/3 fails to read back at 6 and 7 digits and stops at 8 with
            // 0.33333334. NaN equals nothing, so it runs through to 17 digits and still returns
            // its text.
            snprintf(buffer, sizeof(buffer), "%.*g", digits, value.real);
            const double back = strtod(buffer, nullptr);
            if (value.singlePrecision ? float(back) == float(value.real) : back == value.real)
                break;
        }
        return buffer;
    case FieldValue::kBool: return value.boolean ? "true" : "false";
    case FieldValue::kString: return QuoteJsonString(value.text);
    case FieldValue::kReference:
        snprintf(buffer, sizeof(buffer), "(file %" PRId64 ", path %" PRId64 ")", value.integer, value.pathID);
        return buffer;
    }
    return std::string();
}

std::string FieldValueToJson(const FieldValue& value)
{
    // JSON has no number form for infinity or NaN, so they are written as quoted texts.
    if (value.kind == FieldValue::kReal && !std::isfinite(value.real))
        return QuoteJsonString(FormatFieldValue(value));
    // References become an object with two numbers here, while FormatFieldValue gives them a form
    // meant for reading, such as "(file 0, path 5)".
    if (value.kind == FieldValue::kReference)
    {
        char buffer[80];
        snprintf(buffer, sizeof(buffer), "{\"fileID\":%" PRId64 ",\"pathID\":%" PRId64 "}", value.integer, value.pathID);
        return buffer;
    }
    return FormatFieldValue(value);
}

std::string QuoteJsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F)
            {
                // Bytes outside printable ASCII as escapes, so any data gives valid JSON.
                char escape[8];
                snprintf(escape, sizeof(escape), "\\u%04x", c);
                out += escape;
            }
            else
                out += char(c);
        }
    }
    return out + "\"";
}
