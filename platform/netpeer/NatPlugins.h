#pragma once
// Two small plug-ins of the peer for hosts behind NAT. Both talk to outside programs over a
// connection the peer already holds:
//   punch-through  70, u64 target GUID          -> the facilitator; it answers with 69 (target
//                                                  not connected), 71 (target lost), 73 (failed,
//                                                  one flag: this peer initiated) or 74
//                                                  (succeeded, byte 1: this peer initiated)
//   NAT type       107                          -> the connection tester; it answers 108 with
//                                                  the NAT type (0 to 4) in byte 1
// A plug-in is attached to one peer at a time and sends nothing while detached.
#include <cstdint>

#include "netpeer/SystemAddress.h"

namespace netpeer
{
class NetPeer;

class NetPeerPlugin
{
public:
    void Attach(NetPeer& peer) { m_Peer = &peer; }
    void Detach() { m_Peer = nullptr; }
    bool IsAttachedTo(const NetPeer& peer) const { return m_Peer == &peer; }
    bool IsAttached() const { return m_Peer != nullptr; }

protected:
    NetPeer* m_Peer = nullptr;
};

class NatPunchthroughClient : public NetPeerPlugin
{
public:
    // Asks the facilitator for a path to the peer with `targetGuid`; false when detached or
    // the facilitator is not connected.
    bool OpenNAT(uint64_t targetGuid, const SystemAddress& facilitator);
};

class NatTypeDetectionClient : public NetPeerPlugin
{
public:
    // Asks the tester which kind of NAT this host is behind; false when it cannot be sent.
    bool DetectNATType(const SystemAddress& tester);
};
} // namespace netpeer
