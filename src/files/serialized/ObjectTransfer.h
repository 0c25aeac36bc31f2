#pragma once
// Running a whole engine object through a transfer back end. An object's serialized form
// is a root record "Base" typed with its class name, whose fields are what the class's
// transfer slots transfer. Classes implement the slots with one template routine:
//
//   template<class TransferFunction> void Transfer(TransferFunction& transfer);
//   TOLVA_IMPLEMENT_TRANSFER_SLOTS()   // inside the class body
#include <cstdint>
#include <vector>

#include "files/serialize/TransferConvertingReader.h"
#include "files/serialize/TransferPPtrRemapper.h"
#include "files/serialize/TransferStreamReader.h"
#include "files/serialize/TransferTypeTreeBuilder.h"
#include "objects/base/Object.h"

#define TOLVA_IMPLEMENT_TRANSFER_SLOTS()                                                        \
public:                                                                                         \
    void VirtualRedirectTransfer(TransferStreamWriter& transfer) override { Transfer(transfer); } \
    void VirtualRedirectTransfer(TransferStreamReader& transfer) override { Transfer(transfer); } \
    void VirtualRedirectTransfer(TransferPPtrRemapper& transfer) override { Transfer(transfer); } \
    void VirtualRedirectTransfer(TransferTypeTreeBuilder& transfer) override { Transfer(transfer); } \
    void VirtualRedirectTransfer(TransferConvertingReader& transfer) override { Transfer(transfer); }

// Classes of libraries that cannot link the back ends (game objects, components,
// transforms) cannot implement the slots themselves; the files library supplies theirs
// instead, one table entry per exact class (see files/objects/EngineObjectTransfer.cpp).
// Every transfer of a whole object goes through RedirectObjectTransfer, which uses the
// table entry of the object's own class when there is one, and its virtual slots otherwise.
struct ObjectTransferSlots
{
    void (*streamWriter)(Object&, TransferStreamWriter&);
    void (*streamReader)(Object&, TransferStreamReader&);
    void (*remapper)(Object&, TransferPPtrRemapper&);
    void (*typeTreeBuilder)(Object&, TransferTypeTreeBuilder&);
    void (*convertingReader)(Object&, TransferConvertingReader&);
};

template<class Klass>
constexpr ObjectTransferSlots MakeObjectTransferSlots()
{
    return ObjectTransferSlots{
        [](Object& o, TransferStreamWriter& t) { static_cast<Klass&>(o).Transfer(t); },
        [](Object& o, TransferStreamReader& t) { static_cast<Klass&>(o).Transfer(t); },
        [](Object& o, TransferPPtrRemapper& t) { static_cast<Klass&>(o).Transfer(t); },
        [](Object& o, TransferTypeTreeBuilder& t) { static_cast<Klass&>(o).Transfer(t); },
        [](Object& o, TransferConvertingReader& t) { static_cast<Klass&>(o).Transfer(t); },
    };
}

// The files-side slots of exactly this class; null when the class has none.
const ObjectTransferSlots* FindEngineObjectTransferSlots(const RuntimeTypeInfo* type);

void RedirectObjectTransfer(Object& object, TransferStreamWriter& transfer);
void RedirectObjectTransfer(Object& object, TransferStreamReader& transfer);
void RedirectObjectTransfer(Object& object, TransferPPtrRemapper& transfer);
void RedirectObjectTransfer(Object& object, TransferTypeTreeBuilder& transfer);
void RedirectObjectTransfer(Object& object, TransferConvertingReader& transfer);

// The running class's tree of an object.
void GenerateObjectTypeTree(Object& object, TypeTree& tree, uint32_t flags);
// The object's stream form; false when the writer could not complete.
bool WriteObjectStream(Object& object, std::vector<uint8_t>& bytes, uint32_t flags);
