/*
 * Checks the parser and the writer of binary shader sub-program records. Most tests lay out a
 * record word by word, parse it and compare the resulting fields, or expect null where the record
 * is too old, too short or inconsistent. The layout depends on the version in the first word, so
 * several tests build the same content on both sides of a version step. The last test goes the
 * other way: it writes a filled sub-program, parses it back and then tries every shorter length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "shaders/serialized/SerializedProgram.h"

namespace
{
// Hand-made records, word by word.
class BlobBytes
{
public:
    // Words are copied in the machine's own byte order. Appending may move the storage, so
    // pointers from Begin() and End() are good only until the next append.
    BlobBytes& Word(uint32_t value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &value, 4);
        return *this;
    }
    // The length word counts the text without its padding. "_Loose" takes 4 + 6 + 2 = 12 bytes and
    // an empty string just the 4 of its length. Padding goes by the size of the whole record, so
    // the record must be word-aligned before the call.
    BlobBytes& String(const std::string& text)
    {
        Word(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // Version, type, four skipped words, no keywords.
    BlobBytes& Header(uint32_t version, uint32_t type = 5)
    {
        // These six words and the keyword count after them make 28 bytes. The code length follows,
        // so code always starts at offset 32 in records begun this way.
        Word(version).Word(type).Word(0).Word(0).Word(0).Word(0);
        return Word(0);
    }
    // Empty code, no channels.
    BlobBytes& NoCodeNoChannels() { return Word(0).Word(0).Word(0); }
    // A parameter record: name, type, rows, columns, is matrix, array size, index.
    BlobBytes& Param(const std::string& name, uint32_t columns, uint32_t index, bool matrix = false)
    {
        // The second word after the name is the row count, 4 for a matrix and 1 for a vector. The
        // type and array size stay 0.
        return String(name).Word(0).Word(matrix ? 4 : 1).Word(columns).Word(matrix ? 1 : 0).Word(0).Word(index);
    }

    const uint8_t* Begin() const { return bytes.data(); }
    const uint8_t* End() const { return bytes.data() + bytes.size(); }

    std::vector<uint8_t> bytes;
};

// Parses at once and owns the result. The offset gets its -1 before the constructor body runs, so
// a value other than -1 was written by the parser, even when program is null.
struct ParsedBlob
{
    SerializedSubProgram* program = nullptr;
    int32_t codeOffset = -1;

    explicit ParsedBlob(const BlobBytes& blob) { program = ParseShaderSubProgramBlob(blob.Begin(), blob.End(), codeOffset); }
    ParsedBlob(const uint8_t* begin, const uint8_t* end) { program = ParseShaderSubProgramBlob(begin, end, codeOffset); }
    ~ParsedBlob()
    {
        if (program != nullptr)
            DeleteLabelled(program, kMemShader);
    }
};
}

TEST(ShaderSubProgramBlobTest, ShortOrOldRecordsAndOversizedCodeAreRefused)
{
    BlobBytes tooShort;
    tooShort.bytes = {0x01, 0x02, 0x03};
    EXPECT_EQ(ParsedBlob(tooShort).program, nullptr);
    EXPECT_EQ(GetSubProgramBlobType(tooShort.Begin(), tooShort.End()), 0);

    BlobBytes old;
    // The two zeros at the end are the parameter group count and the binding count. The record is
    // otherwise complete, so only its version, one below the oldest accepted, can get it refused.
    old.Header(201609010).NoCodeNoChannels().Word(0).Word(0);
    EXPECT_EQ(ParsedBlob(old).program, nullptr);
    EXPECT_EQ(GetSubProgramBlobType(old.Begin(), old.End()), 0);

    BlobBytes oldest;
    oldest.Header(201609011, 7).NoCodeNoChannels().Word(0).Word(0);
    ParsedBlob accepted(oldest);
    ASSERT_NE(accepted.program, nullptr);
    EXPECT_EQ(accepted.program->m_GpuProgramType, 7);
    EXPECT_EQ(GetSubProgramBlobType(oldest.Begin(), oldest.End()), 7);
    // The type is the second word and ends at byte 8, so seven bytes are one too few and the
    // answer is 0, as for a refused version.
    EXPECT_EQ(GetSubProgramBlobType(oldest.Begin(), oldest.Begin() + 7), 0);

    // A code length that wraps, and code that ends the record without its padding.
    BlobBytes huge;
    // Rounding this length up to a multiple of four in 32 bits would give 0, making the code look
    // empty.
    huge.Header(kShaderBlobCurrentVersion).Word(0xFFFFFFFFu).Word(0).Word(0);
    EXPECT_EQ(ParsedBlob(huge).program, nullptr);
    BlobBytes unpadded;
    // Six bytes of code end the record at byte 38, while the padded code would reach byte 40.
    unpadded.Header(kShaderBlobCurrentVersion).Word(6);
    unpadded.bytes.insert(unpadded.bytes.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
    const ParsedBlob unpaddedParse(unpadded);
    EXPECT_EQ(unpaddedParse.program, nullptr);
    // The code itself fits: its offset is known although the record then ends too soon.
    EXPECT_EQ(unpaddedParse.codeOffset, 32);
    // This record lacks its group count and would be refused in any case. The offset still being
    // -1 shows that parsing stopped at the code length and did not go on past it.
    EXPECT_EQ(ParsedBlob(huge).codeOffset, -1);
}

// A known offset does not mean a usable record: callers have to go by the returned pointer.
TEST(ShaderSubProgramBlobTest, TheCodeOffsetIsWrittenBeforeALaterReadFails)
{
    BlobBytes blob;
    blob.Header(kShaderBlobCurrentVersion).Word(6);
    // The two zeros pad the code to 8 bytes, so the record ends cleanly at byte 40, just where the
    // next word is due.
    blob.bytes.insert(blob.bytes.end(), {'a', 'b', 'c', 'd', 'e', 'f', 0, 0});
    // The channel source map is missing.
    ParsedBlob parsed(blob);
    EXPECT_EQ(parsed.program, nullptr);
    EXPECT_EQ(parsed.codeOffset, 32);
}

TEST(ShaderSubProgramBlobTest, StructRecordsFollowTheParametersOnlyAfterTheirVersion)
{
    // Group 0 with one loose vector, group 1 a constant buffer with one vector: without a struct
    // count at 201703279, with one (0) after it.
    for (uint32_t version : {201703279u, 201703280u})
    {
        const bool structs = version > 201703279u;
        BlobBytes blob;
        // The last word is the number of groups. Each group has a name, a size, a parameter count
        // with its parameters and, in the later version, a struct count.
        blob.Header(version).NoCodeNoChannels().Word(2);
        blob.String("").Word(0).Word(1).Param("_Loose", 4, 0);
        if (structs)
            blob.Word(0);
        blob.String("CB").Word(16).Word(1).Param("_InBuffer", 4, 0);
        if (structs)
            blob.Word(0);
        // The binding count; even a record without bindings needs it.
        blob.Word(0);
        ParsedBlob parsed(blob);
        ASSERT_NE(parsed.program, nullptr) << version;
        ASSERT_EQ(parsed.program->m_VectorParams.size(), 1u);
        EXPECT_EQ(parsed.program->m_VectorParams[0].m_Name, "_Loose");
        // Names in a record are plain text, so the parameter has no name index.
        EXPECT_EQ(parsed.program->m_VectorParams[0].m_NameIndex, -1);
        ASSERT_EQ(parsed.program->m_ConstantBuffers.size(), 1u);
        EXPECT_EQ(parsed.program->m_ConstantBuffers[0].m_Name, "CB");
        EXPECT_EQ(parsed.program->m_ConstantBuffers[0].m_Size, 16);
        ASSERT_EQ(parsed.program->m_ConstantBuffers[0].m_VectorParams.size(), 1u);
        EXPECT_EQ(parsed.program->m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_InBuffer");

        // Read with the other version's layout, the record falls apart.
        BlobBytes other = blob;
        const uint32_t otherVersion = structs ? 201703279u : 201703280u;
        // The version is the first word, so this changes how the record is read and nothing else.
        // Read as the older layout, the struct count 0 becomes an empty group name, the length 2
        // of "CB" its size, and the letters a parameter count of 16963 on a little-endian machine,
        // far more than the record holds. The other way round, that 2 is taken for a struct count
        // and the letters for a name length.
        std::memcpy(other.bytes.data(), &otherVersion, 4);
        EXPECT_EQ(ParsedBlob(other).program, nullptr) << version;
    }
}

TEST(ShaderSubProgramBlobTest, TextureBindingsCarryTheMultisampledWordOnlyAfterItsVersion)
{
    struct Case
    {
        uint32_t version;
        uint32_t b;
        int32_t sampler;
        int32_t dimension;
        bool multisampled;
    };
    // The third word after the name packs two values: the low byte is the dimension and the signed
    // upper 24 bits are the sampler. 770 is 0x302, so dimension 2 and sampler 3; 0xFFFFFF05 gives
    // dimension 5 and sampler -1.
    const Case cases[] = {
        {201708219u, 0xFFFFFF05u, -1, 5, false},
        {201708220u, 770u, 3, 2, true},
        {201708220u, 0x00000102u, 1, 2, false},
    };
    for (const Case& c : cases)
    {
        BlobBytes blob;
        blob.Header(c.version).NoCodeNoChannels().Word(0).Word(1);
        // After the name come the binding kind, 0 for a texture, the index and the packed word.
        blob.String("_MainTex").Word(0).Word(4).Word(c.b);
        if (c.version > 201708219u)
            blob.Word(c.multisampled ? 1 : 0);
        ParsedBlob parsed(blob);
        ASSERT_NE(parsed.program, nullptr) << c.version;
        ASSERT_EQ(parsed.program->m_TextureParams.size(), 1u);
        const TextureParameter& texture = parsed.program->m_TextureParams[0];
        EXPECT_EQ(texture.m_Name, "_MainTex");
        EXPECT_EQ(texture.m_Index, 4);
        EXPECT_EQ(texture.m_SamplerIndex, c.sampler);
        EXPECT_EQ(texture.m_Dim, c.dimension);
        EXPECT_EQ(texture.m_MultiSampled, c.multisampled);
        // Without the fourth word the record is one word short at the later version.
        if (c.version > 201708219u)
        {
            // Dropping the last four bytes leaves exactly the layout that is complete at the
            // earlier version, so this also shows that the version decides how much is read.
            ParsedBlob shortOne(blob.Begin(), blob.End() - 4);
            EXPECT_EQ(shortOne.program, nullptr);
        }
    }
}

TEST(ShaderSubProgramBlobTest, StructMembersChannelsAndBindingsAreBuiltAsRecorded)
{
    BlobBytes blob;
    blob.Header(kShaderBlobCurrentVersion).Word(0);
    // Channels: map bit 0; (3, 14) then (5, 14) replace each other; (2, -1) only sets bit 2.
    blob.Word(1).Word(3).Word(3).Word(14).Word(5).Word(14).Word(2).Word(0xFFFFFFFFu);
    blob.Word(2);
    // Group 0: a struct is dropped and its members stay loose under their dotted names.
    blob.String("").Word(0).Word(0).Word(1);
    // A struct record holds its name, index, array size, struct size and member count, followed by
    // the members as ordinary parameter records.
    blob.String("S").Word(0).Word(0).Word(32).Word(1).Param("m", 4, 0);
    // Group 1: a vector named like a struct member before the struct exists stays whole; the
    // struct's members become members.
    blob.String("CB").Word(20).Word(1).Param("T.x", 4, 0).Word(1);
    // Member names are recorded without the struct's name. The matrix flag decides which member
    // list each one joins, so "a" and "b" end up in different lists.
    blob.String("T").Word(16).Word(2).Word(32).Word(2).Param("a", 4, 0).Param("b", 4, 16, true);
    // Five bindings follow, one of each kind from 1 to 4 and one of an unknown kind.
    blob.Word(5);
    // These kinds have three words after the name: kind, index and one extra. The multisampled
    // word belongs to textures alone.
    blob.String("CB").Word(1).Word(2).Word(0);
    blob.String("_Buffer").Word(2).Word(3).Word(0);
    // For kind 3 the extra word is the original index, kept apart from the index in use.
    blob.String("_Target").Word(3).Word(1).Word(9);
    // For kind 4 the index is the bind point and the extra word the sampler value; the name is not
    // kept.
    blob.String("ignored").Word(4).Word(6).Word(0x21);
    // A kind the parser does not know adds nothing and does not get the record refused.
    blob.String("unknown").Word(9).Word(0).Word(0);
    ParsedBlob parsed(blob);
    ASSERT_NE(parsed.program, nullptr);
    const SerializedSubProgram& p = *parsed.program;

    ASSERT_EQ(p.m_Channels.m_Channels.size(), 1u);
    EXPECT_EQ(p.m_Channels.m_Channels[0].source, 5);
    EXPECT_EQ(p.m_Channels.m_Channels[0].target, 14);
    // Bit 3 stays set although source 5 took over target 14, so the map can name sources that have
    // no channel left: 1 + 4 + 8 + 32 = 45.
    EXPECT_EQ(p.m_Channels.m_SourceMap, (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5));

    ASSERT_EQ(p.m_VectorParams.size(), 1u);
    // Loose parameters have no struct list to go into, so the struct's name survives only as a
    // prefix.
    EXPECT_EQ(p.m_VectorParams[0].m_Name, "S.m");
    ASSERT_EQ(p.m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& buffer = p.m_ConstantBuffers[0];
    ASSERT_EQ(buffer.m_VectorParams.size(), 1u);
    EXPECT_EQ(buffer.m_VectorParams[0].m_Name, "T.x");
    ASSERT_EQ(buffer.m_StructParams.size(), 1u);
    const StructParameter& structParam = buffer.m_StructParams[0];
    EXPECT_EQ(structParam.m_Name, "T");
    EXPECT_EQ(structParam.m_Index, 16);
    EXPECT_EQ(structParam.m_ArraySize, 2);
    EXPECT_EQ(structParam.m_StructSize, 32);
    ASSERT_EQ(structParam.m_VectorMembers.size(), 1u);
    EXPECT_EQ(structParam.m_VectorMembers[0].m_Name, "a");
    ASSERT_EQ(structParam.m_MatrixMembers.size(), 1u);
    EXPECT_EQ(structParam.m_MatrixMembers[0].m_Name, "b");
    EXPECT_EQ(structParam.m_MatrixMembers[0].m_RowCount, 4);

    ASSERT_EQ(p.m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(p.m_ConstantBufferBindings[0].m_Index, 2);
    ASSERT_EQ(p.m_BufferParams.size(), 1u);
    EXPECT_EQ(p.m_BufferParams[0].m_Index, 3);
    ASSERT_EQ(p.m_UAVParams.size(), 1u);
    EXPECT_EQ(p.m_UAVParams[0].m_Index, 1);
    EXPECT_EQ(p.m_UAVParams[0].m_OriginalIndex, 9);
    ASSERT_EQ(p.m_Samplers.size(), 1u);
    EXPECT_EQ(p.m_Samplers[0].sampler, 0x21u);
    EXPECT_EQ(p.m_Samplers[0].bindPoint, 6);
}

TEST(ShaderSubProgramBlobTest, WrittenRecordsParseBackAndEveryTruncationIsRefused)
{
    SerializedSubProgram source;
    source.m_GpuProgramType = 5;
    source.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("BLOB_KEYWORD_A"));
    source.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("BLOB_KEYWORD_B"));
    const char code[] = "void main() {}";
    // The terminating zero is left out, which makes 14 bytes of code; the writer has to add the
    // padding itself.
    source.m_ProgramCode.resize(sizeof(code) - 1);
    std::memcpy(source.m_ProgramCode.data(), code, sizeof(code) - 1);
    source.m_Channels.Bind(0, 12);
    source.m_Channels.Bind(3, 15);
    source.AddVectorParam(core::string("_Color"), 0, 0, 0, 4);
    source.AddMatrixParam(core::string("_World"), 16, 2, 0, 4);
    // From here on added parameters go into this buffer, so "_Color" and "_World" must be added
    // before it to stay loose.
    source.AddConstantBuffer(core::string("Globals"), 96);
    source.AddVectorParam(core::string("_Tint"), 0, 0, 0, 3);
    // The struct must exist before its members are added: the "Light." prefix then leads them into
    // it, and they are stored as "color" and "space".
    source.AddStructParam(core::string("Light"), 16, 4, 32);
    source.AddVectorParam(core::string("Light.color"), 0, 0, 0, 4);
    source.AddMatrixParam(core::string("Light.space"), 16, 0, 0, 3);
    source.AddConstantBufferBinding(core::string("Globals"), 1);
    source.AddTextureParam(core::string("_MainTex"), 0, -1, false, 2);
    source.AddTextureParam(core::string("_DepthTex"), 1, 2, true, 5);
    source.AddBufferParam(core::string("_Data"), 4);
    source.AddUAVParam(core::string("_Out"), 1, 7);
    source.AddSampler(0x1234, 3);

    dynamic_array<uint8_t> bytes(kMemShader);
    WriteShaderSubProgramBlob(source, bytes);
    int32_t codeOffset = -1;
    SerializedSubProgram* read = ParseShaderSubProgramBlob(bytes.data(), bytes.data() + bytes.size(), codeOffset);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetSubProgramBlobType(bytes.data(), bytes.data() + bytes.size()), 5);
    EXPECT_EQ(std::memcmp(bytes.data() + codeOffset, code, sizeof(code) - 1), 0);

    dynamic_array<uint8_t> again(kMemShader);
    WriteShaderSubProgramBlob(*read, again);
    // Comparing a second writing byte by byte covers whatever the writer puts out without listing
    // the fields. The checks below compare with the source, to catch something lost on the first
    // writing, which both writings would lack alike.
    EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0);
    EXPECT_EQ(read->m_KeywordSet, source.m_KeywordSet);
    EXPECT_EQ(read->m_Channels.m_SourceMap, source.m_Channels.m_SourceMap);
    ASSERT_EQ(read->m_ConstantBuffers.size(), 1u);
    ASSERT_EQ(read->m_ConstantBuffers[0].m_StructParams.size(), 1u);
    EXPECT_EQ(read->m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers[0].m_Name, "color");
    EXPECT_EQ(read->m_ConstantBuffers[0].m_StructParams[0].m_MatrixMembers[0].m_RowCount, 3);
    ASSERT_EQ(read->m_TextureParams.size(), 2u);
    EXPECT_EQ(read->m_TextureParams[1].m_SamplerIndex, 2);
    EXPECT_TRUE(read->m_TextureParams[1].m_MultiSampled);
    DeleteLabelled(read, kMemShader);

    // Starts with an empty record and stops one byte short of the full one, which is valid.
    // Lengths that are not a multiple of four are tried as well, so reads cut off inside a word
    // are covered.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        int32_t offset = -1;
        SerializedSubProgram* cut = ParseShaderSubProgramBlob(bytes.data(), bytes.data() + length, offset);
        EXPECT_EQ(cut, nullptr) << length;
        // A failed EXPECT_EQ does not end the test, so a record that was wrongly accepted still
        // has to be freed here.
        if (cut != nullptr)
            DeleteLabelled(cut, kMemShader);
    }
}
