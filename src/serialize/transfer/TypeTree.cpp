/*
 * Builds the string side of a type tree and walks its nodes. Nodes refer to their type and field
 * names by offset, so AddString turns text into an offset and GetString turns it back, with bit 31
 * choosing between the shared common buffer and the tree's own. A hash index over the own buffer
 * lags behind it and is caught up on the next AddString. The cursor methods derive children,
 * siblings and parents purely from node order and m_Level, and IsTypeTreeEqual recurses over two
 * trees with them.
 */
#include "serialize/transfer/TypeTree.h"

#include <cstring>

#include "core/hash/FNV.h"
#include "serialize/transfer/CommonStringBuffer.h"

namespace
{
constexpr uint32_t kNoIndexedString = 0xFFFFFFFFu;
}

TypeTree::TypeTree(MemLabelId label) : m_Label(label), m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label), m_StringSlots(label)
{
    // A fresh tree already has its root, so node 0 can be filled in place. Its string offsets of 0
    // resolve to "" only while the own buffer is empty; after the first append they name that
    // first string.
    TypeTreeNode root;
    root.m_Version = 1;
    root.m_Level = 0;
    root.m_TypeFlags = 0;
    root.m_TypeStrOffset = 0;
    root.m_NameStrOffset = 0;
    root.m_ByteSize = -1;
    root.m_Index = -1;
    root.m_MetaFlag = 0;
    m_Nodes.push_back(root);
}

uint32_t TypeTree::AddString(const char* text)
{
    if (const char* common = FindSerializeCommonString(text))
        return uint32_t(common - GetSerializeCommonStringBuffer()) | kCommonStringOffsetBit;

    // m_StringBuffer is public and may have been filled from outside, so the index must cover its
    // present content before the lookup.
    CatchUpStringIndex();
    const size_t length = strlen(text);
    const uint32_t hash = FNV1a32(text, length);
    const uint32_t found = FindIndexedString(text, length, hash);
    if (found != kNoIndexedString)
        return found;

    // The old size is the offset of the new string, so it has to be read before the resize.
    const size_t size = m_StringBuffer.size();
    m_StringBuffer.resize(size + length + 1);
    memcpy(m_StringBuffer.data() + size, text, length + 1);
    // The index only follows a buffer whose strings so far all end inside it.
    if (m_StringIndexEnd == size)
    {
        IndexString(uint32_t(size), hash);
        m_StringIndexEnd = m_StringBuffer.size();
    }
    return uint32_t(size);
}

void TypeTree::ResetStringIndex()
{
    m_StringSlots.clear();
    m_StringIndexEnd = 0;
    m_StringIndexCount = 0;
}

// Indexes the strings appended since the last call the way a scan from the start steps
// through them: a string starts one past the previous one's terminator, and a tail without
// one is left for later (text appended to it becomes part of it).
void TypeTree::CatchUpStringIndex()
{
    const size_t size = m_StringBuffer.size();
    // An index reaching past the buffer means the buffer was cleared or shortened. A replacement
    // of equal or greater length is not noticed here and needs ResetStringIndex.
    if (m_StringIndexEnd > size)
        ResetStringIndex();
    const char* data = m_StringBuffer.data();
    while (m_StringIndexEnd < size)
    {
        const size_t p = m_StringIndexEnd;
        const char* s = data + p;
        const void* terminator = memchr(s, 0, size - p);
        if (terminator == nullptr)
            break;
        const size_t n = size_t(static_cast<const char*>(terminator) - s);
        const uint32_t hash = FNV1a32(s, n);
        // A repeated string is stepped over but not indexed, so lookups keep giving the lowest
        // offset.
        if (FindIndexedString(s, n, hash) == kNoIndexedString)
            IndexString(uint32_t(p), hash);
        m_StringIndexEnd = p + n + 1;
    }
}

uint32_t TypeTree::FindIndexedString(const char* text, size_t length, uint32_t hash) const
{
    if (m_StringSlots.empty())
        return kNoIndexedString;
    // The table size is 64 doubled any number of times, a power of two, so the mask replaces a
    // modulo. IndexString keeps at least half the slots empty, which is what ends this probe loop.
    const size_t mask = m_StringSlots.size() - 1;
    for (size_t pos = hash & mask;; pos = (pos + 1) & mask)
    {
        const uint32_t slot = m_StringSlots[pos];
        if (slot == 0)
            return kNoIndexedString;
        const uint32_t offset = slot - 1;
        // Indexed strings end inside the indexed part of the buffer.
        const char* s = m_StringBuffer.data() + offset;
        // The terminator test keeps "int" from matching a stored "int2".
        if (strncmp(s, text, length) == 0 && s[length] == '\0')
            return offset;
    }
}

void TypeTree::IndexString(uint32_t offset, uint32_t hash)
{
    // Keeps the table at most half full: the 33rd string gives 66 > 64 and doubles it to 128. The
    // caller must have checked that the string is not indexed yet, as no duplicate test happens
    // here.
    if ((m_StringIndexCount + 1) * 2 > m_StringSlots.size())
    {
        // Grow and re-insert: a slot's hash is recomputed from its string.
        dynamic_array<uint32_t> old(m_Label);
        old.swap(m_StringSlots);
        m_StringSlots.resize_initialized(old.empty() ? 64 : old.size() * 2, 0u);
        const size_t mask = m_StringSlots.size() - 1;
        for (uint32_t slot : old)
        {
            if (slot == 0)
                continue;
            const char* s = m_StringBuffer.data() + (slot - 1);
            size_t pos = FNV1a32(s, strlen(s)) & mask;
            while (m_StringSlots[pos] != 0)
                pos = (pos + 1) & mask;
            m_StringSlots[pos] = slot;
        }
    }
    const size_t mask = m_StringSlots.size() - 1;
    size_t pos = hash & mask;
    while (m_StringSlots[pos] != 0)
        pos = (pos + 1) & mask;
    // Stored plus one, so that offset 0 differs from an empty slot.
    m_StringSlots[pos] = offset + 1;
    ++m_StringIndexCount;
}

bool TypeTree::IsValidStringOffset(uint32_t offset) const
{
    if (offset & kCommonStringOffsetBit)
        return (offset & ~kCommonStringOffsetBit) < kSerializeCommonStringBufferSize;
    // Only strings that end inside the buffer are valid.
    return offset < m_StringBuffer.size() && memchr(m_StringBuffer.data() + offset, 0, m_StringBuffer.size() - offset) != nullptr;
}

const char* TypeTree::GetString(uint32_t offset) const
{
    // The result points into a buffer, so a pointer to one of the tree's own strings should not be
    // kept across AddString, which resizes it.
    if (!IsValidStringOffset(offset))
        return "";
    if (offset & kCommonStringOffsetBit)
        return GetSerializeCommonStringBuffer() + (offset & ~kCommonStringOffsetBit);
    return m_StringBuffer.data() + offset;
}

int32_t TypeTreeIterator::GetByteOffset() const
{
    // m_ByteOffsets runs parallel to the nodes but may be shorter or empty, as after reading a
    // blob.
    if (m_Index >= m_Tree->m_ByteOffsets.size())
        return -1;
    return m_Tree->m_ByteOffsets[m_Index];
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    const auto& nodes = m_Tree->m_Nodes;
    // In pre-order a first child directly follows its parent. With levels 0, 1, 2, 1 the root's
    // first child is node 1, whose Next skips node 2 and gives node 3.
    const size_t next = m_Index + 1;
    if (next < nodes.size() && nodes[next].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const auto& nodes = m_Tree->m_Nodes;
    const int level = nodes[m_Index].m_Level;
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeIterator(m_Tree, i);
        // A shallower node ends the parent's subtree, so no sibling can follow.
        if (nodes[i].m_Level < level)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const auto& nodes = m_Tree->m_Nodes;
    const int level = nodes[m_Index].m_Level;
    if (level == 0)
        return TypeTreeIterator();
    // The nearest earlier node one level up is the parent; the loop starts at the node just before
    // this one.
    for (size_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
        if (nodes[i].m_Level < level - 1)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator it = *this;
    for (TypeTreeIterator n = it.Next(); !n.IsNull(); n = n.Next())
        it = n;
    return it;
}

TypeTreeIterator TypeTreeIterator::FindChildByPath(const char* path) const
{
    const char* dot = strchr(path, '.');
    const size_t length = dot != nullptr ? size_t(dot - path) : strlen(path);
    for (TypeTreeIterator c = Children(); !c.IsNull(); c = c.Next())
    {
        const char* name = c.GetName();
        // The first child with a matching name decides: if the rest of the path fails below it,
        // later siblings of the same name are not tried.
        if (strncmp(name, path, length) == 0 && name[length] == '\0')
            return dot != nullptr ? c.FindChildByPath(dot + 1) : c;
    }
    return TypeTreeIterator();
}

bool TypeTreeString::Equals(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (IsSerializeCommonString(a) && IsSerializeCommonString(b))
        return a == b;
    return a == b || strcmp(a, b) == 0;
}

bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    // Of the meta flags only this bit counts. m_TypeFlags is not compared either.
    if ((na.m_MetaFlag & 0x4000) != (nb.m_MetaFlag & 0x4000))
        return false;
    // Names from two different trees: compare the texts (a common-buffer name in one tree
    // may be stored as its own string in the other).
    if (strcmp(a.GetName(), b.GetName()) != 0 || strcmp(a.GetType(), b.GetType()) != 0)
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsTypeTreeEqual(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both lists must run out together, otherwise one node has more children.
    return ca.IsNull() && cb.IsNull();
}
