#pragma once
// A device vertex declaration and the 32-byte vertex channel layout it is made for. The mesh
// code fills the layout; the device layer only compares and copies it.
#include <cstdint>

struct VertexChannelsLayout
{
    // Compared as four unsigned 64-bit words, the fourth first.
    uint64_t words[4] = {0, 0, 0, 0};

    bool operator==(const VertexChannelsLayout& o) const
    {
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] && words[3] == o.words[3];
    }
};
static_assert(sizeof(VertexChannelsLayout) == 32, "the layout key is 32 bytes");

struct VertexChannelsLayoutLess
{
    bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
    {
        for (int i = 3; i >= 0; --i)
        {
            if (a.words[i] != b.words[i])
                return a.words[i] < b.words[i];
        }
        return false;
    }
};

// Base of the back ends' vertex declarations.
class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};
