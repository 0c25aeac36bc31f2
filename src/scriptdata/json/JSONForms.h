#pragma once
// The JSON shapes of the engine value types whose JSON form is not their stream routine:
// the 32-bit colour (four byte members instead of one packed word), matrices, and
// the integer vectors, integer rectangles, layer masks and property names script fields
// hold. Every other record reaches the JSON back ends through its own stream routine,
// whose named fields are the JSON members.
//
// JSONForm<T>::kDefined marks the types given here; both back ends check it first.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<class T>
struct JSONForm
{
    static constexpr bool kDefined = false;
};

template<>
struct JSONForm<ColorRGBA32>
{
    static constexpr bool kDefined = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& c, TransferFunction& transfer)
    {
        transfer.Transfer(c.r, "r");
        transfer.Transfer(c.g, "g");
        transfer.Transfer(c.b, "b");
        transfer.Transfer(c.a, "a");
    }
};

// Member e<R><C> is the element at row R, column C: float R + 4C of the column-major storage.
template<>
struct JSONForm<Matrix4x4f>
{
    static constexpr bool kDefined = true;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int k = 0; k < 16; ++k)
            transfer.Transfer(m.Get(k / 4, k % 4), kNames[k]);
    }
};

// The managed integer vectors, rectangles and bounds, laid out as the script API's structs.
struct JSONInt2Storage
{
    int32_t x = 0, y = 0;
    static const char* GetTypeString() { return "int2_storage"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct JSONInt3Storage
{
    int32_t x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "int3_storage"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct JSONRectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "RectInt"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

struct JSONBoundsInt
{
    JSONInt3Storage position, size;
    static const char* GetTypeString() { return "BoundsInt"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(size, "m_Size");
    }
};

// A layer mask. Version 1 masks predate bits 16 to 31: one with bit 5 set meant them too.
struct JSONBitField
{
    uint32_t bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits");
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.IsVersionSmallerOrEqual(1) && (bits & 0x20u) != 0)
                bits |= 0xFFFF0000u;
        }
    }
};

struct JSONPropertyName
{
    int32_t id = 0;
    static const char* GetTypeString() { return "string"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(id, "id"); }
};

static_assert(sizeof(JSONInt2Storage) == 8 && sizeof(JSONInt3Storage) == 12 && sizeof(JSONRectInt) == 16);
static_assert(sizeof(JSONBoundsInt) == 24 && sizeof(JSONBitField) == 4 && sizeof(JSONPropertyName) == 4);
