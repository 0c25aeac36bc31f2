#pragma once
// One index range of a mesh with the vertex range its indices reach. Topology codes are the
// GfxPrimitiveType values (triangles, strip, quads, lines, line strip, points).
#include <cstdint>

#include "core/math/AABB.h"
#include "gfx/device/GfxDeviceTypes.h"

struct SubMesh
{
    // Where the upload put a triangle-list copy of a strip or quad submesh.
    uint32_t trianglesFirstByte = 0;
    uint32_t trianglesIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    // Version 2; a version-1 record takes its topology from "isTriStrip".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
