#pragma once
// A type tree as text for tests: "level type name" per node, in tree order; nodes marked
// align-after end with " A".
#include <string>
#include <vector>

#include "serialize/transfer/TransferFlags.h"
#include "serialize/transfer/TypeTree.h"

inline std::vector<std::string> FlattenTree(const TypeTree& tree)
{
    std::vector<std::string> out;
    for (const TypeTreeNode& n : tree.m_Nodes)
        out.push_back(std::to_string(n.m_Level) + " " + tree.GetString(n.m_TypeStrOffset) + " " +
                      tree.GetString(n.m_NameStrOffset) + ((n.m_MetaFlag & kMetaAlignAfter) != 0 ? " A" : ""));
    return out;
}
