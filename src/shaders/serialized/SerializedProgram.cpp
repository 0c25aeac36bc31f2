/*
 * Stores and loads the records that describe compiled shader variants, and builds those records
 * one parameter at a time. In the first half, the order of calls in each Transfer is the stored
 * layout, nested from the program through its variants down to single parameters, and one body
 * serves reading, writing and the other transfer kinds. The second half fills a variant through
 * Add calls whose order matters: vectors, matrices and structs go to the constant buffer added
 * last. The builders set names and leave the name indices at -1, while Transfer handles only the
 * indices, so the names must be turned into indices before a write.
 */
#include "shaders/serialized/SerializedProgram.h"

#include <cstring>

#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "shaders/serialized/SerializedTransferHelpers.h"

// Reserves room for a typical handful of parameters; the lists stay empty and can grow past these
// numbers.
SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

// Vector, matrix and texture parameters pad every element to 4 bytes.
template<class TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    // Held as 32 bits in memory but stored as one signed byte, so only values from -128 to 127
    // survive a round trip.
    TransferAs<int8_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    // Three 4-byte integers and two single bytes make 14 bytes, which this pads to 16 so that the
    // next element starts on a 4-byte boundary.
    transfer.Align();
}

template<class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAs<int8_t>(transfer, m_Type, "m_Type");
    // Takes the place that the dimension has in a vector record, so both kinds have the same size
    // but different field names.
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template<class TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    // Unlike the dimension of a vector, this one is a 32-bit value in memory and is narrowed to a
    // byte only here.
    TransferAs<int8_t>(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    // Two 4-byte integers end on a 4-byte boundary, so no padding call is needed. The same record
    // serves both buffer parameters and constant buffer bindings.
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template<class TransferFunction>
void StructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    // Vectors come before matrices here, the reverse of ConstantBuffer. Swapping the two calls
    // would change the stored layout.
    TransferAligned(transfer, m_VectorMembers, "m_VectorMembers");
    TransferAligned(transfer, m_MatrixMembers, "m_MatrixMembers");
}

// Matrices before vectors here, unlike a sub-program.
template<class TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    TransferAligned(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAligned(transfer, m_VectorParams, "m_VectorParams");
    TransferAligned(transfer, m_StructParams, "m_StructParams");
    // The size is stored after the lists, although AddConstantBuffer knows it from the start.
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template<class TransferFunction>
void SamplerParameter::Transfer(TransferFunction& transfer)
{
    // Samplers carry no name and so no name index. The field names have no m_ prefix, and the
    // strings passed here match them.
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    // A channel takes two bytes and is not padded by itself; the padding comes after the whole
    // array. Three channels take 6 bytes and are then padded to 8. The signed byte keeps the -1 of
    // an unset code.
    TransferAs<int8_t>(transfer, source, "source");
    TransferAs<int8_t>(transfer, target, "target");
}

template<class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    // Both the array and the field node carry the align mark.
    TransferAligned(transfer, m_Channels, "m_Channels");
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

template<class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    // Marks the layout of this record as version 2. Nothing below branches on the version, so a
    // change to the fields has to consider data already stored in this form.
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    // The indices are 16 bits wide, so an odd count would leave the next field off a 4-byte
    // boundary: three indices take 6 bytes and are padded to 8.
    TransferAligned(transfer, m_KeywordIndices, "m_KeywordIndices");
    TransferAs<int8_t>(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferAs<int8_t>(transfer, m_GpuProgramType, "m_GpuProgramType");
    // Tier and program type take one byte each, so two bytes of padding follow before the
    // parameter lists.
    transfer.Align();
    TransferAligned(transfer, m_VectorParams, "m_VectorParams");
    TransferAligned(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAligned(transfer, m_TextureParams, "m_TextureParams");
    TransferAligned(transfer, m_BufferParams, "m_BufferParams");
    TransferAligned(transfer, m_ConstantBuffers, "m_ConstantBuffers");
    // Kept apart from m_ConstantBuffers: those records describe what a buffer contains, these give
    // a buffer name its index.
    TransferAligned(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings");
    TransferAligned(transfer, m_UAVParams, "m_UAVParams");
    TransferAligned(transfer, m_Samplers, "m_Samplers");
    transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
}

template<class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    TransferAligned(transfer, m_SubPrograms, "m_SubPrograms");
}

// The Transfer bodies are visible only in this .cpp, so each record type has to be instantiated
// here for every transfer class that other sources use. A new transfer class needs a line in this
// macro, and a new record type a line in the list below.
#define TOLVA_INSTANTIATE_SHADER_RECORD(TYPE)                  \
    template void TYPE::Transfer(TransferStreamWriter&);       \
    template void TYPE::Transfer(TransferStreamReader&);       \
    template void TYPE::Transfer(TransferPPtrRemapper&);       \
    template void TYPE::Transfer(TransferTypeTreeBuilder&);    \
    template void TYPE::Transfer(TransferConvertingReader&);

// The list stands after all the Transfer definitions because an explicit instantiation needs the
// template's body to be defined by then.
TOLVA_INSTANTIATE_SHADER_RECORD(VectorParameter)
TOLVA_INSTANTIATE_SHADER_RECORD(MatrixParameter)
TOLVA_INSTANTIATE_SHADER_RECORD(TextureParameter)
TOLVA_INSTANTIATE_SHADER_RECORD(BufferBinding)
TOLVA_INSTANTIATE_SHADER_RECORD(StructParameter)
TOLVA_INSTANTIATE_SHADER_RECORD(ConstantBuffer)
TOLVA_INSTANTIATE_SHADER_RECORD(UAVParameter)
TOLVA_INSTANTIATE_SHADER_RECORD(SamplerParameter)
TOLVA_INSTANTIATE_SHADER_RECORD(ShaderBindChannel)
TOLVA_INSTANTIATE_SHADER_RECORD(ParserBindChannels)
TOLVA_INSTANTIATE_SHADER_RECORD(SerializedSubProgram)
TOLVA_INSTANTIATE_SHADER_RECORD(SerializedProgram)
#undef TOLVA_INSTANTIATE_SHADER_RECORD

void ParserBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& channel : m_Channels)
        {
            // The search stops at the first match, which is enough because Bind never adds a
            // second pair for a target that is already listed.
            if (channel.target == target)
            {
                channel.source = source;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_Channels.push_back(ShaderBindChannel{source, target});
    }
    // The cast to unsigned comes before the remainder, so the shift is always from 0 to 31, even
    // for a negative source: 3 sets bit 3, 33 sets bit 1 and -1 sets bit 31.
    m_SourceMap |= int32_t(1u << (uint32_t(source) % 32));
}

// Makes the new buffer the current one: vector, matrix and struct parameters added from now on go
// there, until the next call. Earlier buffers can no longer be filled through the Add methods.
void SerializedSubProgram::AddConstantBuffer(const core::string& name, int32_t size)
{
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.m_Name = name;
    buffer.m_Size = size;
}

// Does not look at m_ConstantBuffers, so it neither needs a buffer of that name nor changes which
// buffer is current.
void SerializedSubProgram::AddConstantBufferBinding(const core::string& name, int32_t index)
{
    BufferBinding& binding = m_ConstantBufferBindings.emplace_back();
    binding.m_Name = name;
    binding.m_Index = index;
}

// Splits the name at its first dot, so "Light.pos.x" looks for the struct "Light" and gives the
// member "pos.x". When null is returned, member is left as it was. The pointer refers into a
// vector, so use it before any struct or constant buffer is added.
StructParameter* SerializedSubProgram::FindStructForMember(const core::string& name, core::string& member)
{
    if (m_ConstantBuffers.empty())
        return nullptr;
    const size_t dot = name.find('.');
    if (dot == core::string::npos)
        return nullptr;
    for (StructParameter& structParam : m_ConstantBuffers.back().m_StructParams)
    {
        // The lengths are compared first, so "Light" does not match a struct named "Lights" and
        // memcmp never reads past the end of the shorter name.
        if (structParam.m_Name.size() == dot && std::memcmp(name.data(), structParam.m_Name.data(), dot) == 0)
        {
            member = name.substr(dot + 1);
            return &structParam;
        }
    }
    return nullptr;
}

// A vector or matrix parameter goes into the struct whose member it names, else into the
// constant buffer being filled, else among the program's own parameters.
template<class Param>
void SerializedSubProgram::PlaceParam(Param&& param, std::vector<Param> StructParameter::*structList,
                                      std::vector<Param> ConstantBuffer::*bufferList, std::vector<Param>& ownList)
{
    // One body serves vectors and matrices, with the pointers to members telling it which list of
    // the chosen owner to use. The argument has to be an rvalue, since the type deduced from it
    // must agree with the element type of the lists.
    core::string member;
    if (StructParameter* owner = FindStructForMember(param.m_Name, member))
    {
        // The prefix is dropped only when a struct was found, because the struct itself supplies
        // it. In the other two cases the dotted name is kept whole.
        param.m_Name = member;
        (owner->*structList).push_back(std::move(param));
    }
    else if (!m_ConstantBuffers.empty())
        (m_ConstantBuffers.back().*bufferList).push_back(std::move(param));
    else
        ownList.push_back(std::move(param));
}

void SerializedSubProgram::AddVectorParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t dimension)
{
    VectorParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    // Narrowed to a byte already here, while the type keeps its 32 bits until it is stored.
    param.m_Dim = int8_t(dimension);
    PlaceParam(std::move(param), &StructParameter::m_VectorMembers, &ConstantBuffer::m_VectorParams, m_VectorParams);
}

void SerializedSubProgram::AddMatrixParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rowCount)
{
    MatrixParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_RowCount = int8_t(rowCount);
    PlaceParam(std::move(param), &StructParameter::m_MatrixMembers, &ConstantBuffer::m_MatrixParams, m_MatrixParams);
}

// Add a struct before its members: a member "S.m" that arrives before S is placed in the constant
// buffer itself, and adding S later does not move it.
void SerializedSubProgram::AddStructParam(const core::string& name, int32_t index, int32_t arraySize,
                                          int32_t structSize)
{
    if (m_ConstantBuffers.empty())
        return;
    StructParameter& param = m_ConstantBuffers.back().m_StructParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_StructSize = structSize;
}

// Textures always go to the variant's own list, even while a constant buffer is being filled, and
// a dot in the name has no meaning here.
void SerializedSubProgram::AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex,
                                           bool multiSampled, int32_t dimension)
{
    TextureParameter& param = m_TextureParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_MultiSampled = multiSampled;
    param.m_Dim = dimension;
}

void SerializedSubProgram::AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex)
{
    UAVParameter& param = m_UAVParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddBufferParam(const core::string& name, int32_t index)
{
    BufferBinding& param = m_BufferParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int32_t bindPoint)
{
    m_Samplers.push_back(SamplerParameter{sampler, bindPoint});
}
