#pragma once
// Linked data: what the kit's linker produces and its engine instantiates. Layout
// (little-endian): "TLNK", u32 version (1), u32 input count, inputs (u32 identifier, u8 kit
// type, string name, f32[4] value, u8 link-time), u32 source count, sources (u32 UID,
// generator, u32 "$outputsize" identifier, u32 "$randomseed" identifier; 0 = none), u32
// output count, outputs (u32 UID, u32 pixel format, i32 mipmaps, 4 x {u32 source UID, u32
// channel, f32 low, f32 high}, i32 levels flag).
#include <cstdint>
#include <string>
#include <vector>

#include "proctex/Package.h"
#include "proctex/Substance.h"

namespace proctex
{
struct LinkedInput
{
    uint32_t identifier = 0;
    uint8_t kitType = 0;
    std::string name;
    float value[4] = {0, 0, 0, 0};
    bool linkTime = false;
};

struct LinkedSource
{
    uint32_t uid = 0;
    Generator generator;
    uint32_t sizeInput = 0;
    uint32_t seedInput = 0;
};

struct LinkedOutput
{
    uint32_t uid = 0;
    uint32_t pixelFormat = 0;
    int32_t mipmaps = 0;
    SubstanceShuffle shuffle{};
};

struct LinkedData
{
    std::vector<LinkedInput> inputs;
    std::vector<LinkedSource> sources;
    std::vector<LinkedOutput> outputs;
};

bool IsGeneratedPixelFormat(uint32_t format);
std::vector<uint8_t> WriteLinkedData(const LinkedData& data);
// Checks every reference: generator inputs and channel sources must exist.
bool ReadLinkedData(const void* bytes, size_t size, LinkedData& out);

// The kit's live-object count.
void KitObjectCreated();
void KitObjectReleased();
} // namespace proctex
