#pragma once
// The device's open dynamic batch: the chunk being filled, where the next vertices and
// indices go and what was written so far.
#include <cstdint>

#include "gfx/dynamicvbo/DynamicVBO.h"

class VertexDeclaration;

struct DynamicBatchState
{
    bool open = false;
    uint64_t startTime = 0;
    uint32_t drawChannels = 0;
    uint32_t transformChannels = 0;
    uint32_t maxVertices = 0;
    // Quads counted as 6 indices per 4.
    uint32_t maxIndices = 0;
    uint32_t verticesWritten = 0;
    uint32_t indicesWritten = 0;
    uint32_t meshesAdded = 0;
    int32_t topology = 0;
    uint32_t vertexStride = 0;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
};
