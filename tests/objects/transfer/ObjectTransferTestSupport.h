#pragma once
// Running whole objects through the back ends in tests: reading a stream that must be used
// up exactly, reading data of another layout, and building expected byte strings.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects/transfer/ObjectTransfer.h"
#include "serialize/cache/MemoryCacher.h"

// Reads bytes written in the object's own layout through its stream-reader slot. True when
// the read used exactly all the bytes.
inline bool ReadObjectBytesExactly(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cacher(bytes);
    TransferStreamReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    const uint64_t end = reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds() && end == bytes.size();
}

// Reads bytes written in the layout described by fileTree through the object's converting
// slot. True when the reader's stacks balanced and no read left the data.
inline bool ReadObjectConverting(Object& object, const TypeTree& fileTree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cacher(bytes);
    TransferConvertingReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    reader.SetDataRange(0, bytes.size());
    reader.SetOldBaseType(RootOf(fileTree));
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    return reader.GetPositionDepth() == 0 && reader.GetArrayDepth() == 0 && !reader.GetCachedReader().IsOutOfBounds();
}

// Reads bytes into a fresh-reset object every way a file can hold it: its own stream layout,
// then converting under its own tree stamped with each version from 1 to lastVersion. Every
// read that succeeded is handed to check.
template<class Check>
void ReadObjectEveryVersion(Object& object, const std::vector<uint8_t>& bytes, int16_t lastVersion, Check check)
{
    object.Reset();
    if (ReadObjectBytesExactly(object, bytes))
        check(object);
    TypeTree tree;
    GenerateObjectTypeTree(object, tree, 0);
    for (int16_t version = 1; version <= lastVersion; ++version)
    {
        tree.m_Nodes[0].m_Version = version;
        object.Reset();
        if (ReadObjectConverting(object, tree, bytes))
            check(object);
    }
}

// The field names of a tree below its root, in pre-order.
inline std::vector<std::string> TreeFieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (size_t i = 1; i < tree.m_Nodes.size(); ++i)
        names.push_back(tree.GetString(tree.m_Nodes[i].m_NameStrOffset));
    return names;
}

// Byte-string building for expected layouts.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    template<class T>
    ByteBuilder& Put(T v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    ByteBuilder& Text(const char* s)
    {
        Put(int32_t(strlen(s)));
        bytes.insert(bytes.end(), s, s + strlen(s));
        return Pad();
    }
    ByteBuilder& Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};
