#include "serialize/transfer/TypeTree.h"

#include <cstring>

#include "serialize/transfer/CommonStringBuffer.h"

TypeTree::TypeTree(MemLabelId label) : m_Label(label), m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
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

    const size_t length = strlen(text);
    const size_t size = m_StringBuffer.size();
    for (size_t p = 0; p < size;)
    {
        const char* s = m_StringBuffer.data() + p;
        const size_t n = strnlen(s, size - p);
        if (n == length && memcmp(s, text, length) == 0 && p + n < size)
            return uint32_t(p);
        p += n + 1;
    }
    m_StringBuffer.resize(size + length + 1);
    memcpy(m_StringBuffer.data() + size, text, length + 1);
    return uint32_t(size);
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
    if (!IsValidStringOffset(offset))
        return "";
    if (offset & kCommonStringOffsetBit)
        return GetSerializeCommonStringBuffer() + (offset & ~kCommonStringOffsetBit);
    return m_StringBuffer.data() + offset;
}

int32_t TypeTreeIterator::GetByteOffset() const
{
    if (m_Index >= m_Tree->m_ByteOffsets.size())
        return -1;
    return m_Tree->m_ByteOffsets[m_Index];
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    const auto& nodes = m_Tree->m_Nodes;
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
    return ca.IsNull() && cb.IsNull();
}
