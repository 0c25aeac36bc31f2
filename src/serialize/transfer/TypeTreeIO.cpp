// Type trees as stored in serialized files: the blob form and the older nested form.
#include <cstring>

#include "core/logging/Log.h"
#include "serialize/transfer/CommonStringBuffer.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
const char kHeaderInvalid[] = "Fatal error while reading file. Header is invalid!";

template<typename T>
T LoadValue(const uint8_t* p, bool swap)
{
    // Copied bytewise because file data need not be aligned for T.
    T v;
    memcpy(&v, p, sizeof(T));
    if (swap)
        SwapEndianBytes(v);
    return v;
}

template<typename T>
void StoreValue(std::vector<uint8_t>& out, T v, bool swap)
{
    if (swap)
        SwapEndianBytes(v);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

void ResetTree(TypeTree& tree)
{
    // Keeps the memory label and drops everything else, leaving the single default root.
    TypeTree fresh(tree.m_Label);
    tree = fresh;
}

// Levels must describe a pre-order tree: the root at 0, every later node at most one
// level below the node before it. Other shapes would make the cursor walk meaningless.
bool HasValidLevels(const TypeTree& tree)
{
    const auto& nodes = tree.m_Nodes;
    if (nodes.empty() || nodes[0].m_Level != 0)
        return false;
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].m_Level == 0 || nodes[i].m_Level > nodes[i - 1].m_Level + 1)
            return false;
    return true;
}

bool ReadBlob(TypeTree& tree, const uint8_t*& data, const uint8_t* end, bool swap)
{
    // Blob layout: node count, string byte count, the raw nodes, then the string bytes. The tree
    // is still untouched when one of the two size checks fails; later failures reset it.
    if (end - data < 8)
        return false;
    const uint32_t count = LoadValue<uint32_t>(data, swap);
    const uint32_t stringSize = LoadValue<uint32_t>(data + 4, swap);
    // Summed in 64 bits, because a 32-bit product could wrap: 178956971 nodes of 24 bytes would
    // come out as 8 and pass the check.
    const uint64_t needed = uint64_t(count) * sizeof(TypeTreeNode) + uint64_t(stringSize) + 8;
    if (needed > uint64_t(end - data))
        return false;

    const uint8_t* p = data + 8;
    tree.m_Nodes.resize(count);
    if (count != 0)
        memcpy(tree.m_Nodes.data(), p, size_t(count) * sizeof(TypeTreeNode));
    p += size_t(count) * sizeof(TypeTreeNode);
    tree.m_StringBuffer.assign(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p) + stringSize);
    // The assign above replaced the text, so slots built from the previous buffer would point at
    // unrelated strings.
    tree.ResetStringIndex();
    p += stringSize;
    tree.m_ByteOffsets.clear();

    if (swap)
    {
        // The swap must precede the checks below, which read the string offsets. m_Level and
        // m_TypeFlags are single bytes and need none.
        for (TypeTreeNode& n : tree.m_Nodes)
        {
            SwapEndianBytes(n.m_Version);
            SwapEndianBytes(n.m_TypeStrOffset);
            SwapEndianBytes(n.m_NameStrOffset);
            SwapEndianBytes(n.m_ByteSize);
            SwapEndianBytes(n.m_Index);
            SwapEndianBytes(n.m_MetaFlag);
        }
    }

    // A tree needs its root, sane levels and names that resolve inside their buffers.
    if (!HasValidLevels(tree))
    {
        ErrorString("Type tree data is corrupted: the node levels do not form a tree.");
        ResetTree(tree);
        return false;
    }
    for (const TypeTreeNode& n : tree.m_Nodes)
    {
        if (!tree.IsValidStringOffset(n.m_TypeStrOffset) || !tree.IsValidStringOffset(n.m_NameStrOffset))
        {
            ErrorString("Type tree data is corrupted: a string offset lies outside its string buffer.");
            ResetTree(tree);
            return false;
        }
    }
    // The caller's position moves only once all checks have passed.
    data = p;
    return true;
}

// Reads a NUL-terminated name that must end before the end of the metadata.
bool ReadName(const uint8_t*& p, const uint8_t* end, const char*& name)
{
    const void* nul = memchr(p, 0, size_t(end - p));
    if (nul == nullptr)
        return false;
    name = reinterpret_cast<const char*>(p);
    p = static_cast<const uint8_t*>(nul) + 1;
    return true;
}

bool ReadNestedNode(TypeTree& tree, size_t nodeIndex, const uint8_t*& p, const uint8_t* end, int version, bool swap, int depth)
{
    // The root is read at depth 0, so depths 0 to 49 are accepted. The bound also limits the
    // recursion and keeps depth + 1 within the 8-bit m_Level.
    if (depth >= kMaxTypeTreeDepth)
    {
        ErrorString(kHeaderInvalid);
        return false;
    }
    const char* type;
    const char* name;
    if (!ReadName(p, end, type) || !ReadName(p, end, name))
        return false;

    // The fixed part is checked once so the loads below need no checks of their own: 28 bytes for
    // version 2, 16 for version 3, 24 for the others.
    const size_t numbers = 4 + (version == 2 ? 4 : 0) + (version != 3 ? 4 : 0) + 4 + 4 + (version != 3 ? 4 : 0) + 4;
    if (size_t(end - p) < numbers)
    {
        // The record's numbers would lie past the end of the metadata.
        ErrorString(kHeaderInvalid);
        return false;
    }

    // These two type names are replaced by their common-buffer equivalents, so the stored tree
    // never carries the file's spelling of them.
    if (strcmp(type, "SInt32") == 0)
        type = SerializeCommonString("int");
    else if (strcmp(type, "UInt32") == 0)
        type = SerializeCommonString("unsigned int");

    TypeTreeNode& node = tree.m_Nodes[nodeIndex];
    node.m_TypeStrOffset = tree.AddString(type);
    node.m_NameStrOffset = tree.AddString(name);
    TypeTreeNode& n = tree.m_Nodes[nodeIndex];
    n.m_ByteSize = LoadValue<int32_t>(p, swap);
    p += 4;
    // Version 2 has one more integer here; it is skipped, and WriteNestedNode stores 0 in its
    // place.
    if (version == 2)
        p += 4;
    // Version 3 stores neither index nor meta flags, so the node keeps its preset -1 and 0.
    if (version != 3)
    {
        n.m_Index = LoadValue<int32_t>(p, swap);
        p += 4;
    }
    n.m_TypeFlags = uint8_t(LoadValue<int32_t>(p, swap) & 0xFF);
    p += 4;
    n.m_Version = int16_t(LoadValue<int32_t>(p, swap));
    p += 4;
    if (version != 3)
    {
        n.m_MetaFlag = LoadValue<uint32_t>(p, swap);
        p += 4;
    }
    const uint32_t children = LoadValue<uint32_t>(p, swap);
    p += 4;
    // Refused before any child is added.
    if (children > kMaxTypeTreeChildren)
    {
        ErrorString(kHeaderInvalid);
        return false;
    }
    for (uint32_t i = 0; i < children; ++i)
    {
        // The child is appended first and its whole subtree read before the next sibling, which
        // yields pre-order. It is passed by index because push_back may move the nodes, so n must
        // not be used from here on.
        TypeTreeNode child{};
        child.m_Version = 1;
        child.m_Level = uint8_t(depth + 1);
        child.m_ByteSize = -1;
        child.m_Index = -1;
        tree.m_Nodes.push_back(child);
        if (!ReadNestedNode(tree, tree.m_Nodes.size() - 1, p, end, version, swap, depth + 1))
            return false;
    }
    return true;
}

void WriteNestedNode(const TypeTreeIterator& it, std::vector<uint8_t>& out, int version, bool swap)
{
    const TypeTreeNode& n = it.GetNode();
    const char* type = it.GetType();
    const char* name = it.GetName();
    out.insert(out.end(), type, type + strlen(type) + 1);
    out.insert(out.end(), name, name + strlen(name) + 1);
    StoreValue<int32_t>(out, n.m_ByteSize, swap);
    if (version == 2)
        StoreValue<int32_t>(out, 0, swap);
    if (version != 3)
        StoreValue<int32_t>(out, n.m_Index, swap);
    StoreValue<int32_t>(out, n.m_TypeFlags, swap);
    StoreValue<int32_t>(out, n.m_Version, swap);
    if (version != 3)
        StoreValue<uint32_t>(out, n.m_MetaFlag, swap);
    // The count precedes the children in the file, so the siblings are walked twice: once to
    // count, once to write.
    int32_t children = 0;
    for (TypeTreeIterator c = it.Children(); !c.IsNull(); c = c.Next())
        ++children;
    StoreValue<int32_t>(out, children, swap);
    for (TypeTreeIterator c = it.Children(); !c.IsNull(); c = c.Next())
        WriteNestedNode(c, out, version, swap);
}
} // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& data, const uint8_t* end, int fileVersion, bool swap)
{
    if (data == nullptr || end < data)
        return false;
    // Both forms leave data where it was on failure. The nested form always starts from a reset
    // tree, whose node 0 becomes the root record.
    if (IsTypeTreeBlobFormat(fileVersion))
        return ReadBlob(tree, data, end, swap);

    ResetTree(tree);
    const uint8_t* p = data;
    // The depth of this read lives on the call stack, so concurrent reads never share it
    // and every way out of a record restores it.
    if (!ReadNestedNode(tree, 0, p, end, fileVersion, swap, 0))
    {
        ResetTree(tree);
        return false;
    }
    data = p;
    return true;
}

void WriteTypeTree(const TypeTree& tree, std::vector<uint8_t>& out, int fileVersion, bool swap)
{
    if (tree.m_Nodes.empty())
        return;
    if (!IsTypeTreeBlobFormat(fileVersion))
    {
        WriteNestedNode(RootOf(tree), out, fileVersion, swap);
        return;
    }
    StoreValue<uint32_t>(out, uint32_t(tree.m_Nodes.size()), swap);
    StoreValue<uint32_t>(out, uint32_t(tree.m_StringBuffer.size()), swap);
    // Iterates over copies, so swapping leaves the caller's tree in native order. The fields
    // swapped must stay the same as in ReadBlob.
    for (TypeTreeNode n : tree.m_Nodes)
    {
        if (swap)
        {
            SwapEndianBytes(n.m_Version);
            SwapEndianBytes(n.m_TypeStrOffset);
            SwapEndianBytes(n.m_NameStrOffset);
            SwapEndianBytes(n.m_ByteSize);
            SwapEndianBytes(n.m_Index);
            SwapEndianBytes(n.m_MetaFlag);
        }
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&n);
        out.insert(out.end(), p, p + sizeof(n));
    }
    // Copied whole, keeping the string offsets in the nodes valid. m_ByteOffsets is not stored.
    out.insert(out.end(), tree.m_StringBuffer.begin(), tree.m_StringBuffer.end());
}
