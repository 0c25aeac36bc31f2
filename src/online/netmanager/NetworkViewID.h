#pragma once
// A network view's ID: a level prefix, an ID and its kind (a view placed in a scene, or one
// allocated at run time from a view-ID batch), with its compact wire encoding.
#include <cstdint>
#include <string>

#include "netpeer/BitStream.h"

struct NetworkViewID
{
    enum Kind : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t kind = kAllocated;

    bool operator==(const NetworkViewID&) const = default;
    bool IsZero() const { return levelPrefix == 0 && id == 0 && kind == 0; }

    // The first form that fits: short scene (16 bits), short allocated (16), long scene (32),
    // long allocated (32). An ID that fits no form writes nothing.
    void Write(netpeer::BitStream& stream) const;
    // False, with the stream position undefined, when the bits run out.
    bool Read(netpeer::BitStream& stream);

    std::string ToString() const;

    // Stored form: "m_LevelPrefix", "m_ID", "m_Type" (the kind).
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(levelPrefix, "m_LevelPrefix");
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(kind, "m_Type");
    }
};
