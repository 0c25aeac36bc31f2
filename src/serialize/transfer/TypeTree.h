#pragma once
// Type trees: the serialized layout of one class, field by field, in pre-order. The same
// node records are kept in memory and stored in serialized files (blob form).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"

// One field of the layout. 24 bytes, the same in memory and in the blob form of files.
struct TypeTreeNode
{
    int16_t m_Version;         // serialization version at this node (1 when none declared)
    uint8_t m_Level;           // 0 for the root, parent + 1 for a child
    uint8_t m_TypeFlags;       // non-zero for an array node
    uint32_t m_TypeStrOffset;  // bit 31: offset into the common string buffer
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;        // -1 when variable
    int32_t m_Index;           // running number in declaration order, -1 for none
    uint32_t m_MetaFlag;       // kMetaAlignAfter, kMetaAnyChildAligns, ...

    bool IsArray() const { return m_TypeFlags != 0; }
};
static_assert(sizeof(TypeTreeNode) == 24, "type tree nodes are 24 bytes in files");

inline constexpr uint32_t kCommonStringOffsetBit = 0x80000000u;

// The nodes in pre-order, the tree's own names (each NUL-terminated) and the recorded byte
// offsets of the fields, all in the tree's memory label.
class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);

    TypeTree(const TypeTree&) = default;
    TypeTree& operator=(const TypeTree&) = default;

    // Adds a name and returns its string offset: a common string gives its buffer position
    // with bit 31 set; otherwise an equal string already in the tree's buffer is reused, or
    // the text is appended.
    uint32_t AddString(const char* text);

    // Forgets the duplicate index of AddString. Code that replaces m_StringBuffer other than
    // by clearing it or through AddString calls this.
    void ResetStringIndex();

    // Resolves a string offset. A bad offset (past either buffer) gives "" rather than a
    // pointer outside the data.
    const char* GetString(uint32_t offset) const;

    // True when the offset names a string inside its buffer.
    bool IsValidStringOffset(uint32_t offset) const;

    MemLabelId m_Label;
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;

private:
    uint32_t FindIndexedString(const char* text, size_t length, uint32_t hash) const;
    void IndexString(uint32_t offset, uint32_t hash);
    void CatchUpStringIndex();

    // Open-addressed offsets + 1 (0 for an empty slot) of the terminated strings of
    // m_StringBuffer[0, m_StringIndexEnd), first occurrence only: AddString finds duplicates
    // without rescanning the buffer, with the same answer as a scan from the start.
    dynamic_array<uint32_t> m_StringSlots;
    size_t m_StringIndexEnd = 0;
    size_t m_StringIndexCount = 0;
};

// A cursor over one node of a tree. An empty cursor has no tree.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }

    const TypeTreeNode& GetNode() const { return m_Tree->m_Nodes[m_Index]; }
    const char* GetName() const { return m_Tree->GetString(GetNode().m_NameStrOffset); }
    const char* GetType() const { return m_Tree->GetString(GetNode().m_TypeStrOffset); }
    int32_t GetByteOffset() const;

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator Last() const;
    TypeTreeIterator FindChildByPath(const char* path) const;

    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && m_Index == o.m_Index; }
    bool operator!=(const TypeTreeIterator& o) const { return !(*this == o); }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

inline TypeTreeIterator RootOf(const TypeTree& tree)
{
    return tree.m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(&tree, 0);
}

// A type-tree string: names resolved from a tree, or the transfer code's type names.
struct TypeTreeString
{
    // Null pointers are equal only to themselves; two pointers into the common buffer are
    // equal only when they are the same pointer; anything else compares the texts.
    static bool Equals(const char* a, const char* b);
};

// Layout equality: byte size, version, name, type, the align-after mark and the children,
// pairwise in order. No other meta bit, no index and no byte offset takes part.
bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);

// Reads a tree stored in a serialized file of the given format version, in the blob form
// (versions 10 and 12 or higher) or the nested form (up to 9, and 11). On success data
// advances past the tree. swap: the file's integers are in the other byte order.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& data, const uint8_t* end, int fileVersion, bool swap);

// Writes a tree in the form the given file version uses. Tools and tests build file data
// with it; the player itself only reads trees.
void WriteTypeTree(const TypeTree& tree, std::vector<uint8_t>& out, int fileVersion, bool swap);

// True for the file versions that store trees in the blob form.
inline bool IsTypeTreeBlobFormat(int fileVersion)
{
    return fileVersion == 10 || fileVersion >= 12;
}

// Depth and child-count limits of the nested form.
inline constexpr uint32_t kMaxTypeTreeChildren = 5000;
inline constexpr int kMaxTypeTreeDepth = 50;
