/*
 * Appends nodes parent first, with m_Current marking the open node: beginning a field adds a child
 * below it, and ending the field moves back to the parent and adds the child's size to it. Begin
 * and end calls must therefore nest exactly. Versions, flags and array marks apply to the node
 * open at the time, while alignment marks the last child already closed. Closing the root leaves
 * no open node, so the next begin starts the tree over.
 */
#include "serialize/transfer/TransferTypeTreeBuilder.h"

TransferTypeTreeBuilder::TransferTypeTreeBuilder(TypeTree& tree, uint32_t flags) : TransferBase(flags), m_Tree(&tree)
{
}

void TransferTypeTreeBuilder::SetObjectRange(const void* base, int32_t size)
{
    m_ObjectBase = reinterpret_cast<intptr_t>(base);
    m_ObjectSize = size;
}

void TransferTypeTreeBuilder::SetSecondObjectRange(const void* base, int32_t size)
{
    m_SecondBase = reinterpret_cast<intptr_t>(base);
    m_SecondSize = size;
}

TypeTreeNode& TransferTypeTreeBuilder::CurrentNode()
{
    return m_Tree->m_Nodes[m_Current.GetIndex()];
}

void TransferTypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags)
{
    size_t position;
    if (m_Current.IsNull())
    {
        // The root: the tree starts over with it.
        m_Tree->m_Nodes.resize(1);
        m_Tree->m_StringBuffer.clear();
        m_Tree->m_ByteOffsets.clear();
        TypeTreeNode& root = m_Tree->m_Nodes[0];
        root = TypeTreeNode{};
        root.m_Version = 1;
        root.m_MetaFlag = metaFlags;
        position = 0;
    }
    else
    {
        // This reference may dangle once push_back reallocates the nodes, so what is needed from
        // the parent is copied into the new node first.
        const TypeTreeNode& parent = CurrentNode();
        TypeTreeNode node{};
        node.m_Level = uint8_t(parent.m_Level + 1);
        node.m_Version = 1;
        node.m_TypeFlags = 0;
        // Children inherit the parent's flags except kMetaAnyChildAligns, which describes
        // descendants: a parent with 0x8001 passes on 0x1.
        node.m_MetaFlag = (metaFlags | parent.m_MetaFlag) & ~uint32_t(kMetaAnyChildAligns);
        m_Tree->m_Nodes.push_back(node);
        position = m_Tree->m_Nodes.size() - 1;
    }

    const uint32_t typeOffset = m_Tree->AddString(typeName);
    const uint32_t nameOffset = m_Tree->AddString(name);
    TypeTreeNode& node = m_Tree->m_Nodes[position];
    node.m_TypeStrOffset = typeOffset;
    node.m_NameStrOffset = nameOffset;
    // Starts the sum EndTransfer builds up; a primitive overwrites it with its sizeof in
    // TransferBasicData.
    node.m_ByteSize = 0;

    if ((node.m_MetaFlag & kMetaNoIndex) && (m_Flags & 0x20))
        node.m_Index = -1;
    else
        node.m_Index = m_NextIndex++;

    if (m_ObjectBase != 0 || m_SecondBase != 0)
        RecordByteOffset(position, fieldAddress);

    m_Current = TypeTreeIterator(m_Tree, position);
}

void TransferTypeTreeBuilder::RecordByteOffset(size_t nodePosition, const void* fieldAddress)
{
    if (fieldAddress == nullptr)
        return;
    const intptr_t address = reinterpret_cast<intptr_t>(fieldAddress);
    int32_t offset;
    if (m_ObjectBase != 0 && address >= m_ObjectBase && address - m_ObjectBase < m_ObjectSize)
        offset = int32_t(address - m_ObjectBase);
    else if (m_SecondBase != 0 && address >= m_SecondBase && address - m_SecondBase < m_SecondSize)
        offset = int32_t(uint32_t(address - m_SecondBase) | 0x80000000u);
    else
        return;
    auto& offsets = m_Tree->m_ByteOffsets;
    // Grown only when an offset is recorded, so nodes passed over in between read -1 and trailing
    // ones may have no entry.
    if (offsets.size() <= nodePosition)
        offsets.resize_initialized(nodePosition + 1, -1);
    offsets[nodePosition] = offset;
}

void TransferTypeTreeBuilder::EndTransfer()
{
    const TypeTreeNode child = CurrentNode();
    m_Current = m_Current.Parent();
    if (m_Current.IsNull())
        return;
    TypeTreeNode& parent = CurrentNode();
    // A size of -1 means variable and sticks: fields of 4 and 8 bytes make 12, and an array among
    // them makes the parent -1 whatever follows.
    if (parent.m_ByteSize == -1 || child.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if (child.m_MetaFlag & kMetaAnyChildAligns)
        parent.m_MetaFlag |= kMetaAnyChildAligns;
}

void TransferTypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    CurrentNode().m_TypeFlags = 1;
    Transfer(size, "size");
}

void TransferTypeTreeBuilder::EndArrayTransfer()
{
    // Replaces the sum of the count and one sample element; it must be set before EndTransfer,
    // which carries the -1 up to the ancestors.
    CurrentNode().m_ByteSize = -1;
    EndTransfer();
}

void TransferTypeTreeBuilder::SetVersion(int version)
{
    CurrentNode().m_Version = int16_t(version);
}

void TransferTypeTreeBuilder::Align()
{
    TypeTreeIterator child = m_Current.Children();
    if (child.IsNull())
        return;
    // The field to be aligned must already be closed, so that it is the last child of the open
    // node.
    m_Tree->m_Nodes[child.Last().GetIndex()].m_MetaFlag |= kMetaAlignAfter;
    CurrentNode().m_MetaFlag |= kMetaAnyChildAligns;
}

void TransferTypeTreeBuilder::AddMetaFlag(uint32_t flags)
{
    // Children begun after this call inherit the flags; those already appended do not.
    CurrentNode().m_MetaFlag |= flags;
}

void TransferTypeTreeBuilder::TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags)
{
    BeginTransfer(name, "TypelessData", nullptr, metaFlags);
    CurrentNode().m_TypeFlags = 1;
    Transfer(size, "size");
    uint8_t element = 0;
    Transfer(element, "data");
    CurrentNode().m_ByteSize = -1;
    EndTransfer();
    // Called after EndTransfer so that the mark lands on the typeless node itself and not on its
    // "data" child.
    Align();
}
