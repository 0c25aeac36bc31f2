#include "shaders/serialized/SerializedProgram.h"

#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "shaders/serialized/SerializedTransferHelpers.h"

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
    TransferAs<int8_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAs<int8_t>(transfer, m_Type, "m_Type");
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
    TransferAs<int8_t>(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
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
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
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
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    TransferAligned(transfer, m_KeywordIndices, "m_KeywordIndices");
    TransferAs<int8_t>(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferAs<int8_t>(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    TransferAligned(transfer, m_VectorParams, "m_VectorParams");
    TransferAligned(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAligned(transfer, m_TextureParams, "m_TextureParams");
    TransferAligned(transfer, m_BufferParams, "m_BufferParams");
    TransferAligned(transfer, m_ConstantBuffers, "m_ConstantBuffers");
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

#define TOLVA_INSTANTIATE_SHADER_RECORD(TYPE)                  \
    template void TYPE::Transfer(TransferStreamWriter&);       \
    template void TYPE::Transfer(TransferStreamReader&);       \
    template void TYPE::Transfer(TransferPPtrRemapper&);       \
    template void TYPE::Transfer(TransferTypeTreeBuilder&);    \
    template void TYPE::Transfer(TransferConvertingReader&);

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
