#pragma once
// Builds the type tree of a class by running its transfer routine: every field transfer
// appends a node.
#include "serialize/transfer/TransferBase.h"
#include "serialize/transfer/TypeTree.h"

class TransferTypeTreeBuilder : public TransferBase
{
public:
    TransferTypeTreeBuilder(TypeTree& tree, uint32_t flags);

    static constexpr bool kIsBuildingTypeTree = true;

    // Field addresses in [base, base + size) get their byte offset recorded; addresses in
    // the second range (a managed script object's data) are recorded with bit 31 set.
    void SetObjectRange(const void* base, int32_t size);
    void SetSecondObjectRange(const void* base, int32_t size);

    template<typename T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<typename T>
    void TransferBasicData(T&)
    {
        CurrentNode().m_ByteSize = int32_t(sizeof(T));
    }

    template<typename Container>
    void TransferSTLStyleArray(Container&, bool alignAfterArray, uint32_t arrayMetaFlags)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, arrayMetaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
        if (alignAfterArray)
            Align();
    }

    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags);
    void EndArrayTransfer();

    void SetVersion(int version);
    void Align();
    void AddMetaFlag(uint32_t flags);

    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessBytes(int32_t, void*) {}

    TypeTreeIterator GetCurrent() const { return m_Current; }

private:
    TypeTreeNode& CurrentNode();
    void RecordByteOffset(size_t nodePosition, const void* fieldAddress);

    TypeTree* m_Tree;
    TypeTreeIterator m_Current;
    intptr_t m_ObjectBase = 0;
    int32_t m_ObjectSize = 0;
    intptr_t m_SecondBase = 0;
    int32_t m_SecondSize = 0;
    int32_t m_NextIndex = 0;
};
