#include "files/serialized/ObjectTransfer.h"

#include "files/cache/MemoryCacher.h"

void GenerateObjectTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    TransferTypeTreeBuilder builder(tree, flags);
    const RuntimeTypeInfo* type = object.GetType();
    builder.SetObjectRange(&object, type->size > 0 ? type->size : 0);
    builder.BeginTransfer("Base", type->className, &object, 0);
    object.VirtualRedirectTransfer(builder);
    builder.EndTransfer();
}

bool WriteObjectStream(Object& object, std::vector<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheWriter cacher(bytes);
    TransferStreamWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cacher);
    object.VirtualRedirectTransfer(writer);
    return writer.GetCachedWriter().CompleteWriting();
}
