#pragma once
// Turning the sub-program records of a serialized pass stage into run-time variants: the
// device tier and feature checks, the record's blob in the shader's program data, the GPU
// program parameters, the built-in constant buffer checks and the device limits; and the
// stage program made of the variants that loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "gfx/programs/GpuProgramParamSet.h"

class GfxDevice;
class ProgramVariant;
class ShaderObject;
class ShaderProgram;
struct SerializedSubProgram;

// Record blobIndex of a decompressed program data block (a uint32 record count, then per
// record its uint32 offset and length); false when the index or the range lies outside.
bool FindSubProgramBlob(const uint8_t* programData, size_t programDataSize, uint32_t blobIndex,
                        const uint8_t*& outData, size_t& outSize);

// The variant of one record, or null when the device cannot run it (the reasons are
// logged as warnings except a missing feature). referenced collects the user properties the
// parameters name; shader names the shader in messages and gives the binary data.
ProgramVariant* LoadGpuProgramFromShaderData(GfxDevice& device, const SerializedSubProgram& record,
                                             ReferencedPropertyList* referenced, const ShaderObject* shader);

// The stage program of a record list (label Shader, one reference), also without variants.
ShaderProgram* CreateShaderProgram(GfxDevice& device, const std::vector<SerializedSubProgram>& records, int32_t stage,
                                   int32_t gpuProgramID, ReferencedPropertyList* referenced, const ShaderObject* shader);
