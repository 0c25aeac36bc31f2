#pragma once
// The packed bytes a draw hands a GPU program: the values its parameters name, resolved from
// property sheets and the device's built-in values. Written by GpuProgramParamSet (threaded
// client and back ends alike), applied by the back ends. Little-endian, 4-byte granular:
//
//   1. The global value block, then one block per constant buffer in order. A block is a run
//      of entries ended by the uint32 0xFFFF. An entry is a uint32 header (element count in
//      the high 16 bits, parameter index in the low 16) and that many elements of 4 (scalar),
//      16 (vector) or 64 (matrix) bytes; the index is the parameter's position in its sealed
//      list, which also gives its class.
//   2. uint32 texture count and that many 16-byte texture bindings.
//   3. Buffer entries (int32 index into the buffer-parameter list, uint32 buffer handle from
//      the buffer property of the parameter's name), ended by -1. The buffer list, not the
//      random-write list, is what a buffer handle binds to: the OpenGL ES reflection puts
//      storage blocks (and buffer textures) there, while its random-write list holds image
//      units, which take textures, not buffer handles.
//   4. uint32 sampler count and that many 8-byte sampler words.
//
// Display lists re-resolve some values on each replay: WriteValueStream reports where each
// value taken from the global sheet, the built-ins or a default went, as ValuePatch records.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParamSet;
class ShaderPropertySheet;
struct BuiltinShaderParamValues;

inline constexpr uint32_t kValueStreamBlockEnd = 0xFFFFu;

// 32 bytes, shared in memory with the display-list replay.
struct ValuePatch
{
    // Patch base offset plus the position of the first patched byte in the stream.
    uint64_t streamOffset = 0;
    // The parameter's name ID (for a built-in texture its tagged built-in index).
    int32_t name = -1;
    // Position of the value in its source.
    int32_t sourceIndex = -1;
    // Textures: the parameter's unit; 0 otherwise.
    int32_t textureUnit = 0;
    // Textures: the sampler index; 0 otherwise.
    uint16_t samplerIndex = 0;
    uint16_t sourceCount = 0;
    uint16_t elementCount = 0;
    uint8_t unused[6] = {};
};
static_assert(sizeof(ValuePatch) == 32, "a value patch is 32 bytes");

enum ValuePatchList : int
{
    kValuePatchFloats = 0,
    kValuePatchVectors = 1,
    kValuePatchMatrices = 2,
    kValuePatchTextures = 3,
    kValuePatchBuffers = 4,
    kValuePatchListCount = 5,
};

struct ValuePatchSet
{
    dynamic_array<ValuePatch> lists[kValuePatchListCount];
    // Value lists: the sum of patched element counts; textures and buffers: records.
    uint64_t counters[kValuePatchListCount] = {0, 0, 0, 0, 0};

    // Empties the lists (keeping their memory) and the counters.
    void Clear();
};

// The values of every bound stage for a device that binds programs from prepared values: the
// stages' streams one after another in output, each stage's start in outValues
// (kShaderTypeCount entries; null for a stage without a program or parameter set).
void PrepareStageProgramParameters(dynamic_array<uint8_t>& output, const uint8_t** outValues,
                                  const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                  const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                  const BuiltinShaderParamValues* builtins);

// Binds the texture block at position through the device's SetTextures (when not empty) and
// returns the position after it.
const uint8_t* ApplyTextureBlock(const uint8_t* position, GfxDevice& device, ShaderType stage);
// The same for the sampler block, through the device's SetTexturesHook.
const uint8_t* ApplySamplerBlock(const uint8_t* position, GfxDevice& device, ShaderType stage);
