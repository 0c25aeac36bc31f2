/*
 * Turns serialized sub-program records into program variants and gathers the variants of one stage
 * in a ShaderProgram. CreateShaderProgram passes each record to LoadGpuProgramFromShaderData,
 * which filters by hardware tier and required features. A record that names a binary blob is
 * parsed from it and sent through the same function again; otherwise LoadFromRecord fills the
 * variant from the record itself. A null variant means the record was turned down, and
 * CreateShaderProgram goes on with the next one. FindSubProgramBlob is a separate lookup in a
 * table of blob offsets and lengths.
 */
#include "shaders/programs/GpuProgramLoading.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"
#include "gfx/caps/BuiltinConstantBuffers.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/serialized/SerializedProgram.h"

namespace
{
// Renderers whose built-in constant buffers are checked for their expected sizes.
bool ChecksBuiltinConstantBuffers(int32_t renderer)
{
    return renderer == 2 || renderer == 13 || renderer == kGfxRendererMetal;
}

// The built-in buffers that are checked: the stereo globals, eye index and indices, and the
// draw-call information.
bool IsCheckedBuiltinBuffer(const char* name)
{
    static const char* const kChecked[] = {"TolvaStereoGlobals", "TolvaStereoEyeIndex", "TolvaStereoEyeIndices",
                                           "TolvaDrawCallInfo"};
    for (const char* checked : kChecked)
    {
        if (std::strcmp(name, checked) == 0)
            return true;
    }
    return false;
}

int32_t RoundUp16(int32_t size)
{
    // The sum is made in 64 bits so that adding 15 cannot overflow. A size of 16 stays 16, and 20
    // becomes 35, then 32.
    return int32_t((int64_t(size) + 15) & ~int64_t(15));
}

void LogShaderWarning(const TextString& text, const ShaderObject* shader)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogWarning, GetShaderObjectInstanceID(shader));
}

void LogShaderWarningOnce(const TextString& text, const ShaderObject* shader)
{
    LogMessageOnce(core::string(text.c_str()), kLogWarning, GetShaderObjectInstanceID(shader));
}

int32_t ConstantBufferKind(GfxDevice& device, const ConstantBuffer& buffer, int32_t roundedSize,
                           const ShaderObject* shader)
{
    // Compares the first 15 characters, the whole length of the literal, so any name with this
    // prefix counts as instancing. This comes before the renderer check and therefore holds on
    // every renderer.
    if (std::strncmp(buffer.m_Name.c_str(), "TolvaInstancing", 15) == 0)
        return kConstantBufferInstancing;
    if (!ChecksBuiltinConstantBuffers(device.GetRenderer()) || !IsCheckedBuiltinBuffer(buffer.m_Name.c_str()))
        return kConstantBufferOrdinary;
    const int32_t expected = GetBuiltinConstantBufferSize(GetPropertyID(buffer.m_Name.c_str()));
    // The expected size is compared with the rounded size, not the size in the record. A mismatch
    // does not stop loading: the buffer is reported and then treated as an ordinary one.
    if (expected == roundedSize)
        return kConstantBufferBuiltin;
    LogShaderWarning(FormatToString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo "
                                    "rendering may not work.",
                                    buffer.m_Name.c_str(), expected, roundedSize, GetShaderObjectName(shader)),
                     shader);
    return kConstantBufferOrdinary;
}

// Gives -1 when the record has no binding of that name; the caller passes this on as the bind
// point.
int32_t FindBindPoint(const SerializedSubProgram& record, const core::string& name)
{
    for (const BufferBinding& binding : record.m_ConstantBufferBindings)
    {
        if (binding.m_Name == name)
            return binding.m_Index;
    }
    return -1;
}

// The two indices say where the parameters belong: -1 and -1 for those outside any buffer, a
// buffer index and -1 for direct members of a buffer, and both indices for members of a struct
// inside it.
void AddVectors(GpuProgramParamSet& params, const std::vector<VectorParameter>& vectors, int32_t buffer,
                int32_t structIndex, ReferencedPropertyList* referenced)
{
    for (const VectorParameter& param : vectors)
        params.AddVectorParam(param.m_Name.c_str(), param.m_Index, param.m_ArraySize, param.m_Type, param.m_Dim, buffer,
                              structIndex, referenced);
}

void AddMatrices(GpuProgramParamSet& params, const std::vector<MatrixParameter>& matrices, int32_t buffer,
                 int32_t structIndex, ReferencedPropertyList* referenced)
{
    for (const MatrixParameter& param : matrices)
        params.AddSerializedMatrixParam(param.m_Name.c_str(), param.m_Index, param.m_ArraySize, param.m_Type,
                                        param.m_RowCount, 4, buffer, structIndex, referenced);
}

// Steps 4 onwards of loading, for a record that holds everything itself.
ProgramVariant* LoadFromRecord(GfxDevice& device, const SerializedSubProgram& record, ReferencedPropertyList* referenced,
                               const ShaderObject* shader)
{
    if (device.IsGpuProgramTypeUnavailable(record.m_GpuProgramType))
        return nullptr;
    ProgramVariant* variant = TOLVA_NEW(ProgramVariant, kMemShader)(core::string(GetShaderObjectName(shader)),
                                                                     record.m_GpuProgramType, record.m_ProgramCode,
                                                                     referenced, record.m_KeywordSet);
    // This renderer creates the GPU program at once, so an unusable one is found here and the
    // record is turned down. A variant whose program is still null is kept.
    if (device.GetRenderer() == 13)
    {
        variant->CreateGpuProgram(device);
        if (variant->GetGpuProgram() != nullptr && !variant->GetGpuProgram()->IsUsable())
        {
            ProgramVariant::Destroy(variant, device);
            return nullptr;
        }
    }

    int32_t* attributes = variant->GetVertexAttributes();
    for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
    {
        // Targets 12 to 27 become attributes 0 to 15, so a channel with target 14 stores 2 in its
        // source's slot. Channels outside either range are skipped, which also keeps the write
        // inside the attribute array.
        if (channel.source >= 0 && channel.source < kProgramVariantAttributeCount && channel.target >= 12 &&
            channel.target <= 27)
            attributes[channel.source] = channel.target - 12;
    }
    // A mask the variant already has wins. Otherwise the record's source map is used, or 1 when
    // that is zero, so the mask is never left at zero.
    if (variant->GetChannelMask() == 0)
        variant->SetChannelMask(record.m_Channels.m_SourceMap != 0 ? record.m_Channels.m_SourceMap : 1);

    GpuProgramParamSet& params = variant->GetParams();
    AddVectors(params, record.m_VectorParams, -1, -1, referenced);
    AddMatrices(params, record.m_MatrixParams, -1, -1, referenced);
    for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& buffer = record.m_ConstantBuffers[i];
        const int32_t rounded = RoundUp16(buffer.m_Size);
        const int32_t kind = ConstantBufferKind(device, buffer, rounded, shader);
        // The returned index ties the vectors, matrices and structs below to this buffer, so the
        // buffer has to be added before its members.
        const int32_t index = params.AddConstantBuffer(buffer.m_Name.c_str(), rounded,
                                                       FindBindPoint(record, buffer.m_Name), kind);
        const int32_t nameID = GetPropertyID(buffer.m_Name.c_str());
        // The key uses the same rounded size that was given to the parameter set, so both describe
        // the buffer alike.
        device.UpdateConstantBuffer(MakeConstantBufferKey(rounded, nameID), nullptr, 0);
        AddVectors(params, buffer.m_VectorParams, index, -1, referenced);
        AddMatrices(params, buffer.m_MatrixParams, index, -1, referenced);
        for (const StructParameter& structParam : buffer.m_StructParams)
        {
            const int32_t structIndex = params.AddStructParam(structParam.m_Name.c_str(), structParam.m_Index,
                                                              structParam.m_StructSize, structParam.m_ArraySize, index);
            // A struct that was not added must have its members skipped too: a negative index of
            // -1 would file them as direct members of the buffer.
            if (structIndex < 0)
                continue;
            AddVectors(params, structParam.m_VectorMembers, index, structIndex, referenced);
            AddMatrices(params, structParam.m_MatrixMembers, index, structIndex, referenced);
        }
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    for (const TextureParameter& param : record.m_TextureParams)
        params.AddTextureParam(param.m_Name.c_str(), param.m_Index, param.m_SamplerIndex, param.m_MultiSampled,
                               param.m_Dim, referenced);
    // Using exactly the maximum is accepted; one more turns the record down. The variant is still
    // owned here, so it has to be destroyed before returning null.
    if (int32_t(record.m_TextureParams.size()) > caps.maxTextureUnits)
    {
        LogShaderWarningOnce(FormatToString("Shader '%s' uses %d texture parameters, more than the %d supported by the "
                                            "current graphics device.",
                                            GetShaderObjectName(shader), int(record.m_TextureParams.size()),
                                            caps.maxTextureUnits),
                             shader);
        ProgramVariant::Destroy(variant, device);
        return nullptr;
    }
    for (const UAVParameter& param : record.m_UAVParams)
        params.AddUAVParam(param.m_Name.c_str(), param.m_Index, param.m_OriginalIndex, -1, referenced);
    // Same rule as for textures: the limit itself is allowed, and going over it destroys the
    // variant.
    if (int32_t(record.m_UAVParams.size()) > caps.maxRandomWriteTargets)
    {
        LogShaderWarningOnce(FormatToString("Shader '%s' uses %d random write textures, more than the %d supported by "
                                            "the current graphics device.",
                                            GetShaderObjectName(shader), int(record.m_UAVParams.size()),
                                            caps.maxRandomWriteTargets),
                             shader);
        ProgramVariant::Destroy(variant, device);
        return nullptr;
    }
    // Packs the sampler into the high 32 bits and the bind point into the low 32: sampler 3 at
    // bind point 2 gives 0x0000000300000002. The cast to unsigned stops a negative bind point from
    // spreading its sign into the high half.
    for (const SamplerParameter& sampler : record.m_Samplers)
        params.AddSampler((uint64_t(sampler.sampler) << 32) | uint32_t(sampler.bindPoint));
    for (const BufferBinding& param : record.m_BufferParams)
        params.AddBufferParam(param.m_Name.c_str(), param.m_Index, 0, referenced);
    // Comes after the last parameter has been added; the early exits above destroy the variant
    // without reaching it.
    params.SealParameters();
    return variant;
}
}

// The data starts with a 32-bit count, followed by one 8-byte entry per blob: a 32-bit offset from
// the start of the data, then a 32-bit length. The outputs are written only on success, and
// outData points into programData, so it is valid only as long as that memory is.
bool FindSubProgramBlob(const uint8_t* programData, size_t programDataSize, uint32_t blobIndex,
                        const uint8_t*& outData, size_t& outSize)
{
    uint32_t count = 0;
    if (programData == nullptr || programDataSize < 4)
        return false;
    std::memcpy(&count, programData, 4);
    // The whole entry must lie inside the data: index 2 needs 4 + 3 * 8 = 28 bytes. The 64-bit
    // arithmetic keeps a huge index from wrapping round to a small number.
    if (blobIndex >= count || 4 + (uint64_t(blobIndex) + 1) * 8 > programDataSize)
        return false;
    uint32_t offset = 0, length = 0;
    // For index 2 the offset is read at byte 20 and the length at byte 24. Copying the bytes
    // avoids any need for aligned data.
    std::memcpy(&offset, programData + 4 + uint64_t(blobIndex) * 8, 4);
    std::memcpy(&length, programData + 8 + uint64_t(blobIndex) * 8, 4);
    // Added in 64 bits so that a large offset plus length cannot wrap and pass the test. A blob
    // ending exactly at the end of the data is accepted.
    if (uint64_t(offset) + length > programDataSize)
        return false;
    outData = programData + offset;
    outSize = length;
    return true;
}

ProgramVariant* LoadGpuProgramFromShaderData(GfxDevice& device, const SerializedSubProgram& record,
                                             ReferencedPropertyList* referenced, const ShaderObject* shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiers up to 2 must equal the device's tier; a higher value fits every device.
    if (record.m_ShaderHardwareTier <= 2 && record.m_ShaderHardwareTier != caps.shaderHardwareTier)
        return nullptr;
    // Every required bit must be present in the device's flags: requirements 5 against flags 1
    // leave 4, so the record is turned down.
    if ((uint32_t(record.m_ShaderRequirements) & ~caps.featureFlags) != 0)
        return nullptr;

    if (record.m_BlobIndex != kNoShaderBlobIndex)
    {
        // A type of 0 is not tested at this point; the type read from the blob is tested below.
        if (record.m_GpuProgramType != 0 && device.IsGpuProgramTypeUnavailable(record.m_GpuProgramType))
            return nullptr;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (shader != nullptr && shader->FindBinaryShaderData(record.m_BlobIndex, data, size))
        {
            // Asking the blob for its type first avoids parsing one the device cannot run.
            const int32_t blobType = GetSubProgramBlobType(data, data + size);
            if (blobType != 0 && device.IsGpuProgramTypeUnavailable(blobType))
                return nullptr;
            int32_t codeOffset = 0;
            SerializedSubProgram* parsed = ParseShaderSubProgramBlob(data, data + size, codeOffset);
            if (parsed != nullptr)
            {
                // The parsed record goes through the tier, feature and type checks again. Its
                // result is final: if it is null, the outer record is not tried instead.
                ProgramVariant* variant = LoadGpuProgramFromShaderData(device, *parsed, referenced, shader);
                DeleteLabelled(parsed, kMemShader);
                return variant;
            }
            // A blob that is missing or cannot be parsed does not end the load; control falls
            // through to LoadFromRecord with the outer record.
            LogShaderWarning(FormatToString("Failed to load GpuProgram from binary shader data in '%s'.",
                                            GetShaderObjectName(shader)),
                             shader);
        }
        else if (device.GetRenderer() != kGfxRendererNull)
        {
            LogShaderWarning(FormatToString("Failed to find expected binary shader data in '%s'.",
                                            GetShaderObjectName(shader)),
                             shader);
        }
    }
    return LoadFromRecord(device, record, referenced, shader);
}

ShaderProgram* CreateShaderProgram(GfxDevice& device, const std::vector<SerializedSubProgram>& records, int32_t stage,
                                   int32_t gpuProgramID, ReferencedPropertyList* referenced, const ShaderObject* shader)
{
    ShaderProgram* program = ShaderProgram::Create(kMemShader, records.size(), stage);
    program->SetProgramID(gpuProgramID);
    bool first = true;
    for (const SerializedSubProgram& record : records)
    {
        ProgramVariant* variant = LoadGpuProgramFromShaderData(device, record, referenced, shader);
        // Rejected records leave no gap or placeholder, so a variant's position can differ from
        // its record's. If all are rejected, the program is still returned, with no variants
        // added.
        if (variant == nullptr)
            continue;
        // Only the first variant that loads gets its GPU program created here: if record 0 is
        // rejected and 1 and 2 load, that is the variant of record 1.
        if (first)
        {
            variant->CreateGpuProgram(device);
            first = false;
        }
        program->AddVariant(variant);
    }
    return program;
}
