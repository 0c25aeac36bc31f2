/*
 * Encodes a view ID in 16 or 32 bits and decodes it again, with leading bits that name the form.
 * Write picks the first form whose fields are wide enough, and Read follows the same prefixes, so
 * the two must change together.
 */
#include "online/netmanager/NetworkViewID.h"

#include <cstdio>

void NetworkViewID::Write(netpeer::BitStream& s) const
{
    // Two prefix bits, 4 for the level and 10 for the ID make 16. Level 3 with ID 700 fits here;
    // ID 1024 moves the same view to the 32-bit scene form below.
    if (kind == kScene && levelPrefix <= 15 && id < 1024)
    {
        s.WriteBit(false);
        s.WriteBit(false);
        s.WriteBitField(levelPrefix, 4);
        s.WriteBitField(id, 10);
    }
    else if (kind == kAllocated && id <= 16383)
    {
        s.WriteBit(false);
        s.WriteBit(true);
        s.WriteBitField(id, 14);
    }
    else if (kind == kScene && levelPrefix <= 32767 && id <= 16383)
    {
        s.WriteBit(true);
        s.WriteBit(false);
        s.WriteBit(false);
        s.WriteBitField(levelPrefix, 15);
        s.WriteBitField(id, 14);
    }
    else if (kind == kAllocated && id <= 536870911)
    {
        s.WriteBit(true);
        s.WriteBit(false);
        s.WriteBit(true);
        s.WriteBitField(id, 29);
    }
}

bool NetworkViewID::Read(netpeer::BitStream& s)
{
    // No form is shorter than 16 bits, so once this passes, the prefix bits and a whole short form
    // can be read.
    if (s.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false, second = false, allocated = false;
    s.ReadBit(longForm);
    if (!longForm)
    {
        s.ReadBit(allocated);
        levelPrefix = 0;
        kind = allocated ? kAllocated : kScene;
        if (allocated)
            return s.ReadBitField(id, 14);
        return s.ReadBitField(levelPrefix, 4) && s.ReadBitField(id, 10);
    }
    s.ReadBit(second);
    if (second)
    {
        // No encoder writes this prefix; it reads as an all-zero ID.
        if (s.GetNumberOfUnreadBits() < 62)
            return false;
        s.ReadBit(allocated);
        levelPrefix = 0;
        id = 0;
        kind = allocated ? kAllocated : kScene;
        return true;
    }
    // Both 32-bit forms have 30 bits left after the two prefix bits: the kind bit, then 29 for an
    // allocated ID or 15 + 14 for a scene one.
    if (s.GetNumberOfUnreadBits() < 30)
        return false;
    s.ReadBit(allocated);
    levelPrefix = 0;
    kind = allocated ? kAllocated : kScene;
    if (allocated)
        return s.ReadBitField(id, 29);
    return s.ReadBitField(levelPrefix, 15) && s.ReadBitField(id, 14);
}

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (kind == kScene)
        std::snprintf(text, sizeof text, "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %u", id);
    return text;
}
