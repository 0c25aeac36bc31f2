#pragma once
// TolvaEngine.Vector2Int, Vector3Int, RectInt and BoundsInt: plain integer value types, laid
// out as the engine's int2 and int3 storages (x, y[, z]), an integer rectangle (minimum
// corner and size) and integer bounds (position and size), so that script fields of these
// types are stored and read by address.
#include <cstdint>

#include "cilnat/Class.h"

namespace TolvaEngine
{
struct Vector2Int
{
    CIL_VALUE_TYPE(Vector2Int)
    CIL_FIELD(private, int32_t, m_X) = 0;
    CIL_FIELD(private, int32_t, m_Y) = 0;

public:
    Vector2Int() = default;
    CIL_CONSTRUCTOR(public, Vector2Int, (int32_t x, int32_t y)) : m_X(x), m_Y(y) {}
};

struct Vector3Int
{
    CIL_VALUE_TYPE(Vector3Int)
    CIL_FIELD(private, int32_t, m_X) = 0;
    CIL_FIELD(private, int32_t, m_Y) = 0;
    CIL_FIELD(private, int32_t, m_Z) = 0;

public:
    Vector3Int() = default;
    CIL_CONSTRUCTOR(public, Vector3Int, (int32_t x, int32_t y, int32_t z)) : m_X(x), m_Y(y), m_Z(z) {}
};

struct RectInt
{
    CIL_VALUE_TYPE(RectInt)
    CIL_FIELD(private, int32_t, m_XMin) = 0;
    CIL_FIELD(private, int32_t, m_YMin) = 0;
    CIL_FIELD(private, int32_t, m_Width) = 0;
    CIL_FIELD(private, int32_t, m_Height) = 0;

public:
    RectInt() = default;
    CIL_CONSTRUCTOR(public, RectInt, (int32_t x, int32_t y, int32_t width, int32_t height))
        : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height)
    {
    }
};

struct BoundsInt
{
    CIL_VALUE_TYPE(BoundsInt)
    CIL_FIELD(private, Vector3Int, m_Position);
    CIL_FIELD(private, Vector3Int, m_Size);

public:
    BoundsInt() = default;
    CIL_CONSTRUCTOR(public, BoundsInt, (Vector3Int position, Vector3Int size)) : m_Position(position), m_Size(size) {}
};

static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12 && sizeof(RectInt) == 16 && sizeof(BoundsInt) == 24);
} // namespace TolvaEngine
