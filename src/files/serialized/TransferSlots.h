#pragma once
// Transfer slots declared in a class header and defined in the class's source file, so the
// header does not pull in every transfer back end:
//   TOLVA_DECLARE_TRANSFER_SLOTS()      inside the class body (declares the Transfer template
//                                       and the five slot overrides);
//   TOLVA_DEFINE_TRANSFER_SLOTS(klass)  in the source file, after the Transfer template's
//                                       definition, with files/serialized/ObjectTransfer.h
//                                       included.
// Classes whose header may include the back ends use TOLVA_IMPLEMENT_TRANSFER_SLOTS instead.
#include "objects/base/Object.h"

#define TOLVA_DECLARE_TRANSFER_SLOTS()                                           \
public:                                                                          \
    template<class TransferFunction>                                             \
    void Transfer(TransferFunction& transfer);                                   \
    void VirtualRedirectTransfer(TransferStreamWriter& transfer) override;       \
    void VirtualRedirectTransfer(TransferStreamReader& transfer) override;       \
    void VirtualRedirectTransfer(TransferPPtrRemapper& transfer) override;       \
    void VirtualRedirectTransfer(TransferTypeTreeBuilder& transfer) override;    \
    void VirtualRedirectTransfer(TransferConvertingReader& transfer) override;

#define TOLVA_DEFINE_TRANSFER_SLOTS(klass)                                                     \
    void klass::VirtualRedirectTransfer(TransferStreamWriter& transfer) { Transfer(transfer); } \
    void klass::VirtualRedirectTransfer(TransferStreamReader& transfer) { Transfer(transfer); } \
    void klass::VirtualRedirectTransfer(TransferPPtrRemapper& transfer) { Transfer(transfer); } \
    void klass::VirtualRedirectTransfer(TransferTypeTreeBuilder& transfer) { Transfer(transfer); } \
    void klass::VirtualRedirectTransfer(TransferConvertingReader& transfer) { Transfer(transfer); }
