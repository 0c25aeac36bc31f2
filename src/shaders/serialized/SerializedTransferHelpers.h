#pragma once
// Field helpers the parsed shader form's records share (included by their sources only).
#include "core/strings/String.h"
#include "serialize/transfer/SerializeTraits.h"

// A member kept wider in memory than in files (enums, channel codes): transferred through a
// temporary of the stored type, narrowed on writing and widened with its sign on reading.
template<class Stored, class TransferFunction, class Member>
void TransferAs(TransferFunction& transfer, Member& member, const char* name)
{
    Stored stored = Stored(member);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
        member = Member(stored);
}

// A vector (or string list) after which the stream aligns: the "Array" node carries the mark.
template<class TransferFunction, class Container>
void TransferAligned(TransferFunction& transfer, Container& data, const char* name)
{
    TransferAlignedArray(transfer, data, name);
}
