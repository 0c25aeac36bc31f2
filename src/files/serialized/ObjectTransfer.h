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

// The running class's tree of an object.
void GenerateObjectTypeTree(Object& object, TypeTree& tree, uint32_t flags);
// The object's stream form; false when the writer could not complete.
bool WriteObjectStream(Object& object, std::vector<uint8_t>& bytes, uint32_t flags);
