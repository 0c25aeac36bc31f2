/*
 * Runs whole objects through the transfer back ends. Each RedirectObjectTransfer overload first
 * asks for a slot table of the object's own type and otherwise calls its virtual slot; the type
 * tree and stream functions below both go through it.
 */
#include "files/serialized/ObjectTransfer.h"

#include "files/cache/MemoryCacher.h"

// Defines one overload per back end; slot names the member of ObjectTransferSlots whose function
// takes that TransferType.
#define TOLVA_REDIRECT_OBJECT_TRANSFER(TransferType, slot)                           \
    void RedirectObjectTransfer(Object& object, TransferType& transfer)                \
    {                                                                                  \
        if (const ObjectTransferSlots* slots = FindEngineObjectTransferSlots(object.GetType())) \
            slots->slot(object, transfer);                                             \
        else                                                                           \
            object.VirtualRedirectTransfer(transfer);                                  \
    }

TOLVA_REDIRECT_OBJECT_TRANSFER(TransferStreamWriter, streamWriter)
TOLVA_REDIRECT_OBJECT_TRANSFER(TransferStreamReader, streamReader)
TOLVA_REDIRECT_OBJECT_TRANSFER(TransferPPtrRemapper, remapper)
TOLVA_REDIRECT_OBJECT_TRANSFER(TransferTypeTreeBuilder, typeTreeBuilder)
TOLVA_REDIRECT_OBJECT_TRANSFER(TransferConvertingReader, convertingReader)

#undef TOLVA_REDIRECT_OBJECT_TRANSFER

void GenerateObjectTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    TransferTypeTreeBuilder builder(tree, flags);
    const RuntimeTypeInfo* type = object.GetType();
    builder.SetObjectRange(&object, type->size > 0 ? type->size : 0);
    // The root record must be open before the object's fields are transferred, as they belong
    // inside it.
    builder.BeginTransfer("Base", type->className, &object, 0);
    RedirectObjectTransfer(object, builder);
    builder.EndTransfer();
}

bool WriteObjectStream(Object& object, std::vector<uint8_t>& bytes, uint32_t flags)
{
    // Declared before the writer that uses it, and so destroyed after it.
    MemoryCacheWriter cacher(bytes);
    TransferStreamWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cacher);
    RedirectObjectTransfer(object, writer);
    return writer.GetCachedWriter().CompleteWriting();
}
