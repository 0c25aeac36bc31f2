// Fuzz target: the multiplayer transport's datagram reader and the bit-stream reads over
// arbitrary bytes. The input is a run of chunks, each a length byte and that many bytes,
// handed to a peer as datagrams from one sender that has already connected, so data, ack,
// hand-shake and control frames are all reached; what the peer delivers is then read back
// through the bit stream's typed reads.
#include <cstddef>
#include <cstdint>
#include <cstdarg>
#include <vector>

#include "core/logging/Log.h"
#include "netpeer/BitStream.h"
#include "netpeer/NetPeer.h"

namespace
{
int QuietNetHook(int, const char*, va_list)
{
    return 0;
}

void ReadEverything(const uint8_t* data, size_t size)
{
    netpeer::BitStream in(data, size);
    for (int guard = 0; guard < 4096 && in.GetNumberOfUnreadBits() > 0; ++guard)
    {
        uint8_t selector = 0;
        if (!in.ReadU8(selector))
            break;
        uint32_t u32;
        uint64_t u64;
        float f;
        bool bit;
        netpeer::SystemAddress address;
        uint8_t raw[64];
        bool ok = true;
        switch (selector % 7)
        {
        case 0: ok = in.ReadBitField(u32, selector % 33); break;
        case 1: ok = in.ReadU32(u32); break;
        case 2: ok = in.ReadU64(u64); break;
        case 3: ok = in.ReadF32(f); break;
        case 4: ok = in.ReadAddress(address); break;
        case 5: ok = in.ReadRaw(raw, selector % sizeof raw); break;
        default: ok = in.ReadBit(bit); break;
        }
        if (!ok)
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(QuietNetHook);
    ReadEverything(data, size);

    netpeer::NetPeer peer;
    peer.SetMaximumIncomingConnections(4);
    uint64_t now = 1000;
    peer.SetClock([&now] { return now; });
    const netpeer::SystemAddress sender{0x7F000001, 40000};
    const uint8_t request[] = {3, 0x54, 0x4E, 0x50, 0x31, 1, 2, 3, 4, 5, 6, 7, 8};
    peer.ProcessDatagram(request, sizeof request, sender);

    size_t at = 0;
    while (at < size)
    {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        peer.ProcessDatagram(data + at, length, sender);
        at += length;
        now += 7;
    }
    while (auto packet = peer.Receive())
        ReadEverything(packet->data.data(), packet->data.size());
    return 0;
}
