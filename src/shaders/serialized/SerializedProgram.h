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
};

struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
