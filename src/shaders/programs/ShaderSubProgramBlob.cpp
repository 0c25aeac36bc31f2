/*
 * Converts a sub-program record between its binary blob and a SerializedSubProgram. Both
 * directions go through the same sequence: version, program type, four spare words, keyword names,
 * code, channels, parameter groups and resource bindings. ParseInto drives the reading through
 * BlobReader, whose methods return false at the end of the record, and that false travels up until
 * ParseShaderSubProgramBlob deletes the half-filled program. WriteShaderSubProgramBlob must emit
 * just what the reader expects for the given version, so a change to the layout belongs in both.
 */
#include "shaders/programs/ShaderSubProgramBlob.h"

#include <cstring>

#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/serialized/SerializedProgram.h"

namespace
{
// Reads words and padded strings in order. Positions and sizes are compared in 64 bits with
// padding included, so a read never ends past the record.
class BlobReader
{
public:
    BlobReader(const uint8_t* begin, const uint8_t* end) : m_Begin(begin), m_End(end), m_Position(begin) {}

    // Never negative, as m_Position only moves after a check against this value.
    uint64_t Remaining() const { return uint64_t(m_End - m_Position); }
    int32_t Offset() const { return int32_t(m_Position - m_Begin); }

    bool Word(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        // Copied bytewise because a record need not start at an aligned address. A failed read
        // leaves both value and position unchanged.
        std::memcpy(&value, m_Position, 4);
        m_Position += 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        uint32_t word = 0;
        if (!Word(word))
            return false;
        value = int32_t(word);
        return true;
    }
    // Bytes of length n followed by zero bytes up to a multiple of 4.
    bool Padded(uint32_t length, const uint8_t*& bytes)
    {
        // A length of 5 takes 8 bytes. The sum is done in 64 bits because a length of 0xFFFFFFFF
        // would wrap to a padded size of 0 in 32 bits and pass the check.
        const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        if (padded > Remaining())
            return false;
        // Points into the record itself, so it is valid only as long as the caller's buffer.
        bytes = m_Position;
        m_Position += padded;
        return true;
    }
    bool String(core::string& text)
    {
        uint32_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!Word(length) || !Padded(length, bytes))
            return false;
        // Takes the length without the padding, so the zero bytes do not become part of the text.
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_End;
    const uint8_t* m_Position;
};

// One parameter record: name, type, rows, columns, is-matrix, array size, index.
bool ReadParameter(BlobReader& reader, SerializedSubProgram& program, const core::string& prefix)
{
    core::string name;
    int32_t type = 0, rows = 0, columns = 0, isMatrix = 0, arraySize = 0, index = 0;
    if (!reader.String(name) || !reader.Int(type) || !reader.Int(rows) || !reader.Int(columns) ||
        !reader.Int(isMatrix) || !reader.Int(arraySize) || !reader.Int(index))
        return false;
    // Members of a struct are stored under their short names: color in a struct Light becomes
    // Light.color.
    if (!prefix.empty())
    {
        core::string full = prefix;
        full += ".";
        full += name;
        name = full;
    }
    // A matrix is described by its rows and a vector by its columns; the other count is read to
    // keep the position right and then dropped.
    if (isMatrix != 0)
        program.AddMatrixParam(name, index, arraySize, type, rows);
    else
        program.AddVectorParam(name, index, arraySize, type, columns);
    return true;
}

// Reads a group's head, its loose values and, in newer versions, its structs with their members.
bool ReadGroup(BlobReader& reader, SerializedSubProgram& program, uint32_t group, uint32_t version)
{
    core::string name;
    int32_t size = 0;
    uint32_t count = 0;
    if (!reader.String(name) || !reader.Int(size))
        return false;
    // Group 0 holds the program's loose values; every later group is a constant buffer.
    if (group > 0)
        program.AddConstantBuffer(name, size);
    if (!reader.Word(count))
        return false;
    const core::string noPrefix;
    // The count needs no check of its own: nothing is reserved from it, and one that is too large
    // makes a read fail at the end of the record.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadParameter(reader, program, noPrefix))
            return false;
    }
    // Records up to this version have no struct count, and reading one would swallow the start of
    // the next group.
    if (version <= kShaderBlobStructsVersion)
        return true;
    uint32_t structCount = 0;
    if (!reader.Word(structCount))
        return false;
    for (uint32_t s = 0; s < structCount; ++s)
    {
        core::string structName;
        int32_t index = 0, arraySize = 0, structSize = 0;
        uint32_t memberCount = 0;
        if (!reader.String(structName) || !reader.Int(index) || !reader.Int(arraySize) || !reader.Int(structSize) ||
            !reader.Word(memberCount))
            return false;
        program.AddStructParam(structName, index, arraySize, structSize);
        for (uint32_t m = 0; m < memberCount; ++m)
        {
            if (!ReadParameter(reader, program, structName))
                return false;
        }
    }
    return true;
}

// Each binding has the same head of a name and three words; what a and b mean depends on the kind.
bool ReadBinding(BlobReader& reader, SerializedSubProgram& program, uint32_t version)
{
    core::string name;
    uint32_t kind = 0, a = 0, b = 0;
    if (!reader.String(name) || !reader.Word(kind) || !reader.Word(a) || !reader.Word(b))
        return false;
    switch (kind)
    {
        case 0:
        {
            uint32_t multisampled = 0;
            // Older records lack this word and their textures count as not multisampled.
            if (version > kShaderBlobMultisampleVersion && !reader.Word(multisampled))
                return false;
            // b packs the sampler index above an 8-bit dimension: 0x302 is sampler 3 with
            // dimension 2. All 24 upper bits set stand for no sampler and become -1.
            const uint32_t sampler = b >> 8;
            program.AddTextureParam(name, int32_t(a), sampler == 0xFFFFFFu ? -1 : int32_t(sampler), multisampled != 0,
                                    int32_t(b & 0xFFu));
            break;
        }
        case 1: program.AddConstantBufferBinding(name, int32_t(a)); break;
        case 2: program.AddBufferParam(name, int32_t(a)); break;
        case 3: program.AddUAVParam(name, int32_t(a), int32_t(b)); break;
        // Here b is the sampler and a its bind point; the name is read but not used.
        case 4: program.AddSampler(b, int32_t(a)); break;
        // An unknown kind is passed over. Its head has been consumed, so reading goes on with the
        // next binding.
        default: break;
    }
    return true;
}

// Fills program in record order and stops at the first failed read, which leaves it partly filled
// for the caller to discard.
bool ParseInto(BlobReader& reader, SerializedSubProgram& program, int32_t& outCodeOffset)
{
    uint32_t version = 0, word = 0;
    if (!reader.Word(version) || version < kShaderBlobMinVersion)
        return false;
    if (!reader.Int(program.m_GpuProgramType))
        return false;
    // Four words are skipped unread into the program; the writer puts zeros there.
    for (int i = 0; i < 4; ++i)
    {
        if (!reader.Word(word))
            return false;
    }

    uint32_t keywordCount = 0;
    if (!reader.Word(keywordCount))
        return false;
    program.m_KeywordSet = ShaderKeywordSet();
    core::string keyword;
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        if (!reader.String(keyword))
            return false;
        // The record holds names, not indices, and the keyword map turns each into the index used
        // in this process.
        program.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword.c_str()));
    }

    uint32_t codeLength = 0;
    if (!reader.Word(codeLength))
        return false;
    if (uint64_t(codeLength) > reader.Remaining())
        return false;
    // The offset counts from the start of the record. Without keywords the code begins at 32: 4
    // for the version, 4 for the type, 16 skipped, 4 for the keyword count and 4 for the code
    // length. One keyword of two letters adds 8 and moves it to 40.
    outCodeOffset = reader.Offset();
    // The code's padding must fit too: the next read starts after it.
    const uint8_t* code = nullptr;
    if (!reader.Padded(codeLength, code))
        return false;
    // Sized without the padding, so the program's code has its exact length.
    program.m_ProgramCode.resize(codeLength);
    if (codeLength != 0)
        std::memcpy(program.m_ProgramCode.data(), code, codeLength);

    uint32_t sourceMap = 0, channelCount = 0;
    if (!reader.Word(sourceMap) || !reader.Word(channelCount))
        return false;
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        int32_t source = 0, target = 0;
        if (!reader.Int(source) || !reader.Int(target))
            return false;
        program.m_Channels.Bind(source, target);
    }
    // Merged with OR so that whatever the Bind calls above have put into the map is kept.
    program.m_Channels.m_SourceMap |= int32_t(sourceMap);

    uint32_t groupCount = 0;
    if (!reader.Word(groupCount))
        return false;
    for (uint32_t group = 0; group < groupCount; ++group)
    {
        if (!ReadGroup(reader, program, group, version))
            return false;
    }

    uint32_t bindingCount = 0;
    if (!reader.Word(bindingCount))
        return false;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        if (!ReadBinding(reader, program, version))
            return false;
    }
    return true;
}

class BlobWriter
{
public:
    explicit BlobWriter(dynamic_array<uint8_t>& output) : m_Output(output) {}

    void Word(uint32_t value)
    {
        // An offset and not a pointer is kept, because resize may move the array's storage.
        const size_t at = m_Output.size();
        m_Output.resize(at + 4);
        std::memcpy(m_Output.data() + at, &value, 4);
    }
    void Int(int32_t value) { Word(uint32_t(value)); }
    void Padded(const void* bytes, size_t length)
    {
        const size_t at = m_Output.size();
        // Five bytes grow the output by 8, the last three of them zero, which matches what
        // BlobReader::Padded steps over.
        const size_t padded = (length + 3) & ~size_t(3);
        m_Output.resize(at + padded);
        if (length != 0)
            std::memcpy(m_Output.data() + at, bytes, length);
        // The padding is written explicitly, so the output does not depend on what resize leaves
        // in new bytes.
        std::memset(m_Output.data() + at + length, 0, padded - length);
    }
    void String(const core::string& text)
    {
        Word(uint32_t(text.size()));
        Padded(text.data(), text.size());
    }

private:
    dynamic_array<uint8_t>& m_Output;
};

// The field order is that of ReadParameter. A vector is stored as one row with m_Dim columns and a
// matrix flag of 0.
void WriteVector(BlobWriter& writer, const VectorParameter& param)
{
    writer.String(param.m_Name);
    writer.Int(param.m_Type);
    writer.Int(1);
    writer.Int(param.m_Dim);
    writer.Int(0);
    writer.Int(param.m_ArraySize);
    writer.Int(param.m_Index);
}

void WriteMatrix(BlobWriter& writer, const MatrixParameter& param)
{
    writer.String(param.m_Name);
    writer.Int(param.m_Type);
    writer.Int(param.m_RowCount);
    // The column count is always 4 here; the reader takes only the row count of a matrix.
    writer.Int(4);
    writer.Int(1);
    writer.Int(param.m_ArraySize);
    writer.Int(param.m_Index);
}

template<class VectorList, class MatrixList>
void WriteValues(BlobWriter& writer, const VectorList& vectors, const MatrixList& matrices)
{
    // One count covers both lists. Vectors come first and matrices after them, and the flag in
    // each record tells the reader which is which.
    writer.Word(uint32_t(vectors.size() + matrices.size()));
    for (const VectorParameter& param : vectors)
        WriteVector(writer, param);
    for (const MatrixParameter& param : matrices)
        WriteMatrix(writer, param);
}

void WriteBindingHead(BlobWriter& writer, const core::string& name, uint32_t kind, uint32_t a, uint32_t b)
{
    writer.String(name);
    writer.Word(kind);
    writer.Word(a);
    writer.Word(b);
}
}

// Peeks at the first two words without parsing the rest. A null, short or too old record gives 0.
int32_t GetSubProgramBlobType(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin || end - begin < 8)
        return 0;
    uint32_t version = 0, type = 0;
    std::memcpy(&version, begin, 4);
    std::memcpy(&type, begin + 4, 4);
    return version >= kShaderBlobMinVersion ? int32_t(type) : 0;
}

// On success the caller owns the program, which was allocated under kMemShader. Null means a null
// or reversed range or a record that ends too early or is too old.
SerializedSubProgram* ParseShaderSubProgramBlob(const uint8_t* begin, const uint8_t* end, int32_t& outCodeOffset)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    SerializedSubProgram* program = TOLVA_NEW(SerializedSubProgram, kMemShader)();
    BlobReader reader(begin, end);
    if (!ParseInto(reader, *program, outCodeOffset))
    {
        DeleteLabelled(program, kMemShader);
        return nullptr;
    }
    return program;
}

// Appends to output without clearing it. The version decides which optional parts are written, and
// the reader decides by the same comparisons.
void WriteShaderSubProgramBlob(const SerializedSubProgram& program, dynamic_array<uint8_t>& output, uint32_t version)
{
    BlobWriter writer(output);
    writer.Word(version);
    writer.Int(program.m_GpuProgramType);
    for (int i = 0; i < 4; ++i)
        writer.Word(0);

    // The count must equal the number of names the loop below writes, or the reader would take the
    // following fields for keywords.
    writer.Word(uint32_t(program.m_KeywordSet.Count()));
    for (int32_t index = 0; index < kMaxShaderKeywords; ++index)
    {
        if (program.m_KeywordSet.IsEnabled(index))
            writer.String(core::string(GetKeywordName(index)));
    }

    writer.Word(uint32_t(program.m_ProgramCode.size()));
    writer.Padded(program.m_ProgramCode.data(), program.m_ProgramCode.size());

    writer.Int(program.m_Channels.m_SourceMap);
    writer.Word(uint32_t(program.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : program.m_Channels.m_Channels)
    {
        writer.Int(channel.source);
        writer.Int(channel.target);
    }

    const bool structs = version > kShaderBlobStructsVersion;
    // One more than the constant buffers, for group 0 with the loose values, which has an empty
    // name and size 0.
    writer.Word(uint32_t(program.m_ConstantBuffers.size() + 1));
    writer.String(core::string());
    writer.Int(0);
    WriteValues(writer, program.m_VectorParams, program.m_MatrixParams);
    // Group 0 has no structs, but the reader expects a struct count after every group in these
    // versions.
    if (structs)
        writer.Word(0);
    for (const ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        writer.String(buffer.m_Name);
        writer.Int(buffer.m_Size);
        WriteValues(writer, buffer.m_VectorParams, buffer.m_MatrixParams);
        // For an older version the struct parameters are left out, as its layout has no place for
        // them.
        if (!structs)
            continue;
        writer.Word(uint32_t(buffer.m_StructParams.size()));
        for (const StructParameter& structParam : buffer.m_StructParams)
        {
            writer.String(structParam.m_Name);
            writer.Int(structParam.m_Index);
            writer.Int(structParam.m_ArraySize);
            writer.Int(structParam.m_StructSize);
            WriteValues(writer, structParam.m_VectorMembers, structParam.m_MatrixMembers);
        }
    }

    const bool multisampleWord = version > kShaderBlobMultisampleVersion;
    // The sum must cover exactly the five loops below, since the reader relies on it alone to find
    // the end of the bindings.
    writer.Word(uint32_t(program.m_TextureParams.size() + program.m_ConstantBufferBindings.size() +
                         program.m_BufferParams.size() + program.m_UAVParams.size() + program.m_Samplers.size()));
    for (const TextureParameter& param : program.m_TextureParams)
    {
        // A negative index is stored as 0xFFFFFF, so dimension 2 without a sampler gives
        // 0xFFFFFF02, while sampler 3 gives 0x302.
        const uint32_t sampler = param.m_SamplerIndex < 0 ? 0xFFFFFFu : uint32_t(param.m_SamplerIndex) & 0xFFFFFFu;
        WriteBindingHead(writer, param.m_Name, 0, uint32_t(param.m_Index), (sampler << 8) | (uint32_t(param.m_Dim) & 0xFFu));
        if (multisampleWord)
            writer.Word(param.m_MultiSampled ? 1 : 0);
    }
    for (const BufferBinding& binding : program.m_ConstantBufferBindings)
        WriteBindingHead(writer, binding.m_Name, 1, uint32_t(binding.m_Index), 0);
    for (const BufferBinding& binding : program.m_BufferParams)
        WriteBindingHead(writer, binding.m_Name, 2, uint32_t(binding.m_Index), 0);
    for (const UAVParameter& param : program.m_UAVParams)
        WriteBindingHead(writer, param.m_Name, 3, uint32_t(param.m_Index), uint32_t(param.m_OriginalIndex));
    // Samplers have no name, but the empty string is still written because the reader expects one
    // in every head.
    for (const SamplerParameter& sampler : program.m_Samplers)
        WriteBindingHead(writer, core::string(), 4, uint32_t(sampler.bindPoint), sampler.sampler);
}
