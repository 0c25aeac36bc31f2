#pragma once
// The one road between an engine object and the transfer back ends: the object's transfer
// slots, one virtual operation per back end (Object::VirtualRedirectTransfer).
//
// Every class declared with TOLVA_DECLARE_OBJECT_CLASS declares its own slots; its source
// file defines them with
//
//   TOLVA_IMPLEMENT_OBJECT_TRANSFER(MyClass)
//
// which runs the class's routine for each back end:
//
//   template<class TransferFunction> void Transfer(TransferFunction& transfer);
//
// The routine calls Super::Transfer first and then transfers the class's own fields; a class
// without fields of its own still implements the slots and so runs the routine of its base.
// A class whose slots are not implemented does not link. Every path that transfers a whole
// object (serialized-file reads and writes, type trees, converting reads, reference
// remapping, object copy, cloning, reference collection, the unused-asset collection) calls
// the slots, so none of them can pass a class's data by.
#include <cstdint>

#include "objects/base/Object.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"

namespace object_transfer_detail
{
// The stream back ends and the remapper run the routine as it is.
template<class Klass, class TransferFunction>
void TransferWholeObject(Klass& object, TransferFunction& transfer)
{
    object.Transfer(transfer);
}

// The type tree of an object is a root "Base" typed with the object's class name.
template<class Klass>
void TransferWholeObject(Klass& object, TransferTypeTreeBuilder& transfer)
{
    transfer.BeginTransfer("Base", object.GetType()->className, &object, 0);
    object.Transfer(transfer);
    transfer.EndTransfer();
}

// The converting reader finds the file's root first; for the root that always succeeds.
template<class Klass>
void TransferWholeObject(Klass& object, TransferConvertingReader& transfer)
{
    ConversionFunction* conversion = nullptr;
    if (transfer.BeginTransfer("Base", object.GetType()->className, &conversion, true) == 0)
        return;
    object.Transfer(transfer);
    transfer.EndTransfer();
}
} // namespace object_transfer_detail

#define TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass)                                                              \
    void klass::VirtualRedirectTransfer(TransferStreamWriter& transfer)                                     \
    {                                                                                                       \
        object_transfer_detail::TransferWholeObject(*this, transfer);                                       \
    }                                                                                                       \
    void klass::VirtualRedirectTransfer(TransferStreamReader& transfer)                                     \
    {                                                                                                       \
        object_transfer_detail::TransferWholeObject(*this, transfer);                                       \
    }                                                                                                       \
    void klass::VirtualRedirectTransfer(TransferPPtrRemapper& transfer)                                     \
    {                                                                                                       \
        object_transfer_detail::TransferWholeObject(*this, transfer);                                       \
    }                                                                                                       \
    void klass::VirtualRedirectTransfer(TransferTypeTreeBuilder& transfer)                                  \
    {                                                                                                       \
        object_transfer_detail::TransferWholeObject(*this, transfer);                                       \
    }                                                                                                       \
    void klass::VirtualRedirectTransfer(TransferConvertingReader& transfer)                                 \
    {                                                                                                       \
        object_transfer_detail::TransferWholeObject(*this, transfer);                                       \
    }

// A base class that many classes derive from instantiates its routine for every back end in
// its own source file, so the routines of derived classes need only its declaration.
#define TOLVA_INSTANTIATE_OBJECT_TRANSFER(klass)                                                            \
    template void klass::Transfer(TransferStreamWriter&);                                                   \
    template void klass::Transfer(TransferStreamReader&);                                                   \
    template void klass::Transfer(TransferPPtrRemapper&);                                                   \
    template void klass::Transfer(TransferTypeTreeBuilder&);                                                \
    template void klass::Transfer(TransferConvertingReader&);

// The running class's tree of an object, with the byte offsets of its fields recorded.
void GenerateObjectTypeTree(Object& object, TypeTree& tree, uint32_t flags);
