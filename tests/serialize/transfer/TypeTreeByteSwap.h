#pragma once
// Test helper: turns bytes written in the machine's byte order into the other order, walking
// the type tree that describes them. Returns the position after the node.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "serialize/transfer/TypeTree.h"

inline uint64_t SwapByTree(const TypeTreeIterator& node, std::vector<uint8_t>& data, uint64_t p)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.IsArray())
    {
        int32_t count;
        memcpy(&count, data.data() + p, 4);
        std::reverse(data.begin() + long(p), data.begin() + long(p) + 4);
        p += 4;
        TypeTreeIterator element = node.Children().Next();
        for (int32_t i = 0; i < count; ++i)
            p = SwapByTree(element, data, p);
    }
    else if (!node.Children().IsNull())
    {
        for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
            p = SwapByTree(c, data, p);
    }
    else
    {
        if (n.m_ByteSize > 1)
            std::reverse(data.begin() + long(p), data.begin() + long(p) + n.m_ByteSize);
        p += uint64_t(n.m_ByteSize);
    }
    if (n.m_MetaFlag & kMetaAlignAfter)
        p = (p + 3) & ~uint64_t(3);
    return p;
}
