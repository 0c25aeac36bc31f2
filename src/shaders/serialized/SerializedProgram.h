#pragma once
// The compiled variants of one pass stage as the parsed shader form holds them: per variant
// the vertex channel bindings, its keywords and the parameter records that say how to bind
// its GPU program. The program code is not here: m_BlobIndex names the variant's record in
// the shader's program data. Parameter names are stored as indices into the pass's name
// table; the pass turns them into names after a read and back before a write.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"

struct VectorParameter
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_Dim = 0;

    static const char* GetTypeString() { return "VectorParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MatrixParameter
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TextureParameter
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    bool m_MultiSampled = false;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BufferBinding
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;

    static const char* GetTypeString() { return "BufferBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StructParameter
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    std::vector<VectorParameter> m_VectorMembers;
    std::vector<MatrixParameter> m_MatrixMembers;

    static const char* GetTypeString() { return "StructParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantBuffer
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<StructParameter> m_StructParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct UAVParameter
{
    core::string m_Name{kMemString};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;

    static const char* GetTypeString() { return "UAVParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "SamplerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One vertex channel binding; both codes are -1 in a new record and one byte each in files.
struct ShaderBindChannel
{
    int32_t source = -1;
    int32_t target = -1;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    // Bit n: some binding reads source n.
    int32_t m_SourceMap = 0;

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Binds source to target without validation: a target of -1 adds nothing, an existing
    // pair of the same target takes the new source, else the pair is appended; the source's
    // bit (mod 32) is always set in m_SourceMap.
    void Bind(int32_t source, int32_t target);
};

inline constexpr uint32_t kNoShaderBlobIndex = 0xFFFFFFFFu;

struct SerializedSubProgram
{
    SerializedSubProgram();

    // 0 to 2: one hardware tier; above 2: every tier.
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    int32_t m_ShaderRequirements = 0;
    // Filled from the program data when the variant's GPU program is made; never stored.
    dynamic_array<uint8_t> m_ProgramCode{kMemDynamicArray};
    uint32_t m_BlobIndex = kNoShaderBlobIndex;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices{kMemShader};
    // Rebuilt from m_KeywordIndices after a read; never stored.
    ShaderKeywordSet m_KeywordSet;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<SamplerParameter> m_Samplers;

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Record builders (the blob parser's). The last constant buffer is the last entry of
    // m_ConstantBuffers; before the first one, values are the program's loose parameters.
    void AddConstantBuffer(const core::string& name, int32_t size);
    void AddConstantBufferBinding(const core::string& name, int32_t index);
    // A name "S.m" whose S names a struct of the last constant buffer becomes member m of
    // that struct; otherwise the value goes to the last constant buffer under its full name,
    // or to the loose parameters when there is no constant buffer yet.
    void AddVectorParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension);
    void AddMatrixParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    // Ignored when there is no constant buffer.
    void AddStructParam(const core::string& name, int32_t index, int32_t arraySize, int32_t structSize);
    void AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex, bool multiSampled,
                         int32_t dimension);
    void AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex);
    void AddBufferParam(const core::string& name, int32_t index);
    void AddSampler(uint32_t sampler, int32_t bindPoint);

private:
    // The struct of the last constant buffer a dotted name's prefix names, with the member
    // part of the name; null when there is none.
    StructParameter* FindStructForMember(const core::string& name, core::string& member);
    template<class Param>
    void PlaceParam(Param&& param, std::vector<Param> StructParameter::*structList,
                    std::vector<Param> ConstantBuffer::*bufferList, std::vector<Param>& ownList);
};

struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
