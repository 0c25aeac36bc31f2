#pragma once
// Running one value through each back end: the type tree of its layout, its stream form,
// reading it back (directly or converting from another layout) and visiting its
// references. Object classes do the same through their per-back-end slots; these helpers
// serve records outside the object model and the tests.
#include <cstdint>
#include <vector>

#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"

// The tree of T: a root "Base" typed with T's serialized type name.
template<typename T>
void GenerateTypeTree(T& value, TypeTree& tree, uint32_t flags = 0)
{
    TransferTypeTreeBuilder builder(tree, flags);
    builder.SetObjectRange(&value, int32_t(sizeof(T)));
    builder.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), &value, 0);
    SerializeTraits<T>::Transfer(value, builder);
    builder.EndTransfer();
}

// userData: what the value's records find in the back end's user-data slot (for example
// the allocator of a blob).
template<typename T>
bool WriteToBytes(T& value, std::vector<uint8_t>& bytes, uint32_t flags = 0, void* userData = nullptr)
{
    MemoryCacheWriter cacher(bytes);
    TransferStreamWriter writer(flags);
    writer.SetUserData(userData);
    writer.GetCachedWriter().InitWrite(cacher);
    SerializeTraits<T>::Transfer(value, writer);
    return writer.GetCachedWriter().CompleteWriting();
}

// Reads bytes written in T's own layout. True when the read used exactly all the bytes.
template<typename T>
bool ReadFromBytes(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0, MemLabelId label = kMemDefault,
                   void* userData = nullptr)
{
    MemoryCacheReader cacher(bytes);
    TransferStreamReader reader(flags, label);
    reader.SetUserData(userData);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    SerializeTraits<T>::Transfer(value, reader);
    const uint64_t end = reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds() && end == bytes.size();
}

// Reads bytes written in the layout described by fileTree (its root), field by field.
// True when the reader's stacks balanced and no read left the data.
template<typename T>
bool ReadFromBytesConverting(T& value, const TypeTree& fileTree, const std::vector<uint8_t>& bytes, uint32_t flags = 0,
                             MemLabelId label = kMemDefault, void* userData = nullptr)
{
    MemoryCacheReader cacher(bytes);
    TransferConvertingReader reader(flags, label);
    reader.SetUserData(userData);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    reader.SetDataRange(0, bytes.size());
    reader.SetOldBaseType(RootOf(fileTree));
    ConversionFunction* conversion = nullptr;
    if (reader.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), &conversion, true) == 0)
        return false;
    SerializeTraits<T>::Transfer(value, reader);
    reader.EndTransfer();
    reader.GetCachedReader().End();
    return reader.GetPositionDepth() == 0 && reader.GetArrayDepth() == 0 && !reader.GetCachedReader().IsOutOfBounds();
}

template<typename T>
void RemapReferences(T& value, GenerateIDFunctor& functor, bool storeBack, uint32_t flags = 0)
{
    TransferPPtrRemapper remapper(flags, functor, storeBack);
    remapper.Transfer(value, "Base");
}
