/*
 * Each call builds one request and hands it to the attached peer as a reliable message; the answer
 * arrives later among the peer's received packets.
 */
#include "netpeer/NatPlugins.h"

#include "netpeer/BitStream.h"
#include "netpeer/MessageIdentifiers.h"
#include "netpeer/NetPeer.h"

namespace netpeer
{
bool NatPunchthroughClient::OpenNAT(uint64_t targetGuid, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    out.WriteU8(ID_NAT_PUNCHTHROUGH_REQUEST);
    out.WriteU64(targetGuid);
    return m_Peer->Send(out.GetData(), out.GetNumberOfBytesUsed(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    const uint8_t request = ID_NAT_TYPE_DETECTION_REQUEST;
    // A single message without any sequence to keep, so plain RELIABLE is enough.
    return m_Peer->Send(&request, 1, HIGH_PRIORITY, RELIABLE, 0, tester, false);
}
} // namespace netpeer
