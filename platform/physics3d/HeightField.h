#pragma once
// A height field: a grid of heights, row by row, that a shape lays out along the actor's X
// (rows) and Z (columns) axes from its local origin, each height along Y. Reference counted
// like the meshes: the creator holds one reference, every shape using it another.
#include <cstdint>
#include <vector>

#include "physics3d/Mesh.h"

namespace physics3d
{
struct HeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};

// Samples of nbRows × nbColumns, row-major (sample (r, c) at r × nbColumns + c), each
// sampleStride bytes from the last.
struct HeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    const HeightFieldSample* samples = nullptr;
    uint32_t sampleStride = sizeof(HeightFieldSample);
};

class HeightField : public RefCountedMesh
{
public:
    uint32_t getNbRows() const { return m_Rows; }
    uint32_t getNbColumns() const { return m_Columns; }
    // The stored height of sample (row, column), unscaled.
    int16_t getHeight(uint32_t row, uint32_t column) const;
    int16_t getMinHeight() const { return m_MinHeight; }
    int16_t getMaxHeight() const { return m_MaxHeight; }
    // Heights column by column: the order the library's terrain reads them in.
    const int16_t* GetColumnMajorHeights() const { return m_Heights.data(); }

private:
    friend class Physics;
    HeightField(uint32_t rows, uint32_t columns, std::vector<int16_t> columnMajor);
    ~HeightField() override = default;
    uint32_t m_Rows;
    uint32_t m_Columns;
    std::vector<int16_t> m_Heights;
    int16_t m_MinHeight = 0;
    int16_t m_MaxHeight = 0;
};
} // namespace physics3d
