#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ShadersTestSupport.h"
#include "core/strings/String.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "serialize/transfer/TypeTreeListing.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/serialized/SerializedTransferHelpers.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Without a property the name ID is -1, which marks a plain constant; otherwise the value is tied
// to a property by its ID.
SerializedShaderFloatValue Value(float val, const char* property = nullptr)
{
    SerializedShaderFloatValue v;
    v.val = val;
    v.name = property != nullptr ? GetPropertyID(property) : -1;
    return v;
}

// Leaves the name index alone; it is assigned when a pass builds its name table.
VectorParameter Vector(const char* name, int32_t index)
{
    VectorParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = 0;
    p.m_Type = 0;
    p.m_Dim = 4;
    return p;
}

MatrixParameter Matrix(const char* name, int32_t index)
{
    MatrixParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_Type = 0;
    p.m_RowCount = 4;
    return p;
}

// A sub-program with a member of every parameter family and the given keywords.
SerializedSubProgram FullSubProgram(const char* prefix, const std::vector<const char*>& keywords)
{
    // The prefix keeps the names of different stages apart, so each gets its own entry in the
    // pass's name table. Negative values such as the program type -2 and the channel target -1
    // show whether the sign survives storage in a single byte.
    const std::string p(prefix);
    SerializedSubProgram sub;
    sub.m_BlobIndex = 3;
    sub.m_GpuProgramType = -2;
    sub.m_ShaderHardwareTier = 1;
    sub.m_ShaderRequirements = 0x41;
    ShaderBindChannel channel;
    channel.source = 2;
    channel.target = -1;
    sub.m_Channels.m_Channels.push_back(channel);
    sub.m_Channels.m_SourceMap = 4;
    sub.m_VectorParams.push_back(Vector((p + "_Vec").c_str(), 0));
    sub.m_MatrixParams.push_back(Matrix((p + "_Mat").c_str(), 16));
    TextureParameter tex;
    tex.m_Name = (p + "_Tex").c_str();
    tex.m_SamplerIndex = 1;
    tex.m_MultiSampled = true;
    tex.m_Dim = 2;
    sub.m_TextureParams.push_back(tex);
    UAVParameter uav;
    uav.m_Name = (p + "_UAV").c_str();
    uav.m_OriginalIndex = 5;
    sub.m_UAVParams.push_back(uav);
    ConstantBuffer cb;
    cb.m_Name = (p + "_CB").c_str();
    cb.m_Size = 128;
    cb.m_VectorParams.push_back(Vector((p + "_CBVec").c_str(), 64));
    cb.m_MatrixParams.push_back(Matrix((p + "_CBMat").c_str(), 0));
    StructParameter st;
    st.m_Name = (p + "_Struct").c_str();
    st.m_StructSize = 32;
    st.m_VectorMembers.push_back(Vector((p + "_SVec").c_str(), 0));
    st.m_MatrixMembers.push_back(Matrix((p + "_SMat").c_str(), 16));
    cb.m_StructParams.push_back(st);
    sub.m_ConstantBuffers.push_back(cb);
    BufferBinding binding;
    // Deliberately the name of the constant buffer above: both records have to end up with one
    // shared entry in the name table.
    binding.m_Name = (p + "_CB").c_str();
    binding.m_Index = 2;
    sub.m_ConstantBufferBindings.push_back(binding);
    BufferBinding buffer;
    buffer.m_Name = (p + "_Buf").c_str();
    buffer.m_Index = 1;
    sub.m_BufferParams.push_back(buffer);
    SamplerParameter sampler;
    sampler.sampler = 0x10;
    sampler.bindPoint = 3;
    sub.m_Samplers.push_back(sampler);
    // Keywords get their numbers on first request, so the order of this list can decide which of
    // two new keywords has the lower number.
    for (const char* keyword : keywords)
        sub.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
    return sub;
}

// The mask names stages 1 and 2, the same ones that get sub-programs below. The two must agree,
// because a stage outside the mask is left out when the name table is built.
SerializedPass FullPass()
{
    SerializedPass pass;
    pass.m_Type = 0;
    pass.m_Name = "FORWARD";
    pass.m_UseName = "Other/PASS";
    pass.m_TextureName = "_GrabTexture";
    pass.m_HasInstancingVariant = true;
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.programs[1].m_SubPrograms.push_back(FullSubProgram("v", {"SER_KW_B", "SER_KW_A"}));
    pass.programs[2].m_SubPrograms.push_back(FullSubProgram("f", {"SER_KW_A"}));
    pass.m_State.m_Name = "state";
    pass.m_State.zTest = Value(4);
    pass.m_State.culling = Value(2, "_Cull");
    pass.m_State.rtBlend[0].srcBlend = Value(5, "_SrcBlend");
    // A slot other than 0 is set as well, so a transfer that handled just the first render target
    // would be noticed.
    pass.m_State.rtBlend[3].colMask = Value(7);
    pass.m_State.rtSeparateBlend = true;
    pass.m_State.stencilOpFront.comp = Value(8);
    pass.m_State.fogColor.x = Value(0.5f);
    pass.m_State.fogColor.name = GetPropertyID("_FogColor");
    pass.m_State.fogMode = 2;
    pass.m_State.m_LOD = 300;
    pass.m_State.lighting = true;
    pass.m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    pass.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    return pass;
}

// Combines two properties, a full pass, a nearly empty second pass and a dependency, so filled and
// default members appear side by side in one stream.
SerializedShader FullShader()
{
    SerializedShader shader;
    shader.m_Name = "Sprites/Default";
    shader.m_FallbackName = "Diffuse";
    shader.m_CustomEditorName = "Editor";
    shader.m_DisableNoSubshadersMessage = true;
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Tint";
    color.m_Attributes.push_back(core::string("PerRendererData"));
    color.m_DefValue[0] = 1;
    color.m_DefValue[3] = 0.5f;
    shader.m_PropInfo.m_Props.push_back(color);
    SerializedProperty tex;
    tex.m_Name = "_MainTex";
    tex.m_Type = 4;
    tex.m_Flags = 0x20;
    tex.m_DefTexture.m_DefaultName = "white";
    tex.m_DefTexture.m_TexDim = 2;
    shader.m_PropInfo.m_Props.push_back(tex);
    SerializedSubShader sub;
    sub.m_LOD = 100;
    sub.m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent");
    sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Transparent");
    sub.m_Passes.push_back(FullPass());
    SerializedPass grab;
    grab.m_Type = 2;
    grab.m_TextureName = "_Grab";
    sub.m_Passes.push_back(grab);
    shader.m_SubShaders.push_back(sub);
    SerializedShaderDependency dependency;
    dependency.from = "BaseMap";
    dependency.to = "Hidden/Base";
    shader.m_Dependencies.push_back(dependency);
    return shader;
}

// Written in the other byte order (swapped by its own tree), converted back: the same bytes.
template<class T>
void ExpectSwappedReadMatches(T& sample)
{
    // The tree drives both steps: it tells the swapper the width of each value, and the reader how
    // to interpret the result.
    TypeTree tree;
    GenerateTypeTree(sample, tree);
    std::vector<uint8_t> written;
    ASSERT_TRUE(WriteToBytes(sample, written));
    std::vector<uint8_t> swapped = written;
    // The swapper returns the number of bytes it walked. A figure other than the full size would
    // mean that tree and stream disagree about the layout.
    ASSERT_EQ(swapped.size(), SwapByTree(RootOf(tree), swapped, 0));
    T read{};
    ASSERT_TRUE(ReadFromBytesConverting(read, tree, swapped, kTransferSwapBytes));
    std::vector<uint8_t> rewritten;
    // Writing the copy again and comparing bytes covers all stored fields without needing an
    // equality operator on each record type.
    ASSERT_TRUE(WriteToBytes(read, rewritten));
    EXPECT_EQ(written, rewritten);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    // The whole line has to match, so an expected line without the trailing " A" does not accept a
    // node that has it.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Returns lines.size() for a line that is not there. A less-than check therefore fails if its left
// line is missing, and a comparison with lines.size() tests presence alone.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}
} // namespace

TEST(SerializedShaderTransfer, RecordsConformInEveryBackEndAndByteOrder)
{
    {
        SerializedShader shader = FullShader();
        ExpectTransferConformance(shader);
        SerializedShader again = FullShader();
        ExpectSwappedReadMatches(again);
    }
    {
        SerializedPass pass = FullPass();
        ExpectTransferConformance(pass);
        SerializedPass again = FullPass();
        ExpectSwappedReadMatches(again);
    }
    {
        SerializedShaderState state = FullPass().m_State;
        ExpectTransferConformance(state);
        ExpectSwappedReadMatches(state);
    }
    {
        SerializedSubProgram sub = FullSubProgram("s", {});
        // The indices are set by hand because this sub-program stands alone, with no pass to build
        // them. Three two-byte indices take 6 bytes, so the alignment after the list is exercised
        // too.
        sub.m_KeywordIndices.push_back(1);
        sub.m_KeywordIndices.push_back(4);
        sub.m_KeywordIndices.push_back(9);
        ExpectTransferConformance(sub);
        ExpectSwappedReadMatches(sub);
    }
    {
        SerializedProgram program;
        program.m_SubPrograms.push_back(FullSubProgram("p", {}));
        // A default record after a full one covers empty lists and shows that the reader finds the
        // start of the next element.
        program.m_SubPrograms.push_back(SerializedSubProgram());
        ExpectTransferConformance(program);
        ExpectSwappedReadMatches(program);
    }
}

TEST(SerializedShaderTransfer, ShaderRoundTripRestoresEveryField)
{
    // Comparing bytes alone would not reveal a field that both writing and reading leave out;
    // checking values by name does.
    SerializedShader shader = FullShader();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(shader, bytes));
    SerializedShader read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    ASSERT_EQ(1u, read.m_SubShaders.size());
    ASSERT_EQ(2u, read.m_SubShaders[0].m_Passes.size());
    const SerializedPass& pass = read.m_SubShaders[0].m_Passes[0];
    EXPECT_STREQ("Sprites/Default", read.m_Name.c_str());
    EXPECT_STREQ("Diffuse", read.m_FallbackName.c_str());
    EXPECT_TRUE(read.m_DisableNoSubshadersMessage);
    ASSERT_EQ(2u, read.m_PropInfo.m_Props.size());
    EXPECT_STREQ("PerRendererData", read.m_PropInfo.m_Props[0].m_Attributes.at(0).c_str());
    EXPECT_EQ(0.5f, read.m_PropInfo.m_Props[0].m_DefValue[3]);
    EXPECT_EQ(2, read.m_PropInfo.m_Props[1].m_DefTexture.m_TexDim);
    // The file holds the property's text, and reading turns it back into an ID, so IDs are
    // compared here.
    EXPECT_EQ(GetPropertyID("_SrcBlend"), pass.m_State.rtBlend[0].srcBlend.name);
    EXPECT_EQ(5.0f, pass.m_State.rtBlend[0].srcBlend.val);
    EXPECT_EQ(7.0f, pass.m_State.rtBlend[3].colMask.val);
    EXPECT_TRUE(pass.m_State.rtSeparateBlend);
    EXPECT_EQ(GetPropertyID("_FogColor"), pass.m_State.fogColor.name);
    EXPECT_EQ(300, pass.m_State.m_LOD);
    EXPECT_TRUE(pass.m_State.lighting);
    EXPECT_EQ(GetShaderTagID("ForwardBase"), pass.m_Tags.tags.at(GetShaderTagID("LightMode")));
    EXPECT_EQ(100, read.m_SubShaders[0].m_LOD);
    const SerializedSubProgram& sub = pass.programs[1].m_SubPrograms.at(0);
    EXPECT_EQ(-2, sub.m_GpuProgramType);
    EXPECT_EQ(1, sub.m_ShaderHardwareTier);
    EXPECT_EQ(-1, sub.m_Channels.m_Channels[0].target);
    // The most deeply nested name. FullShader never calls BuildNameIndices, so this text can come
    // back only if writing the pass fills the name table itself.
    EXPECT_STREQ("v_SMat", sub.m_ConstantBuffers.at(0).m_StructParams.at(0).m_MatrixMembers.at(0).m_Name.c_str());
    EXPECT_TRUE(sub.m_TextureParams.at(0).m_MultiSampled);
    EXPECT_EQ(2, read.m_SubShaders[0].m_Passes[1].m_Type);
}

namespace
{
// Poses as an earlier SerializedShaderState through its type string and version 1. The blend
// values sit directly in the state, where version 2 has the rtBlend slots. It holds no destBlend
// and no rtSeparateBlend.
struct OldState
{
    std::string m_Name = "old";
    SerializedShaderFloatValue srcBlend{5.0f, -1};
    SerializedShaderFloatValue colMask{3.0f, -1};
    SerializedShaderFloatValue zTest{6.0f, -1};
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(colMask, "colMask");
        transfer.Transfer(zTest, "zTest");
    }
};
} // namespace

TEST(SerializedShaderTransfer, VersionOneStateHoldsRenderTargetZerosBlend)
{
    // The single blend state in the state's own fields.
    OldState old;
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));

    SerializedShaderState state;
    // Set beforehand so that the check below proves the old file clears it; otherwise a default of
    // false could hide a missing reset.
    state.rtSeparateBlend = true;
    ASSERT_TRUE(ReadFromBytesConverting(state, tree, bytes));
    EXPECT_STREQ("old", state.m_Name.c_str());
    EXPECT_EQ(5.0f, state.rtBlend[0].srcBlend.val);
    EXPECT_EQ(3.0f, state.rtBlend[0].colMask.val);
    // The old record has no such field, so it comes out as 0.
    EXPECT_EQ(0.0f, state.rtBlend[0].destBlend.val);
    EXPECT_EQ(6.0f, state.zTest.val);
    EXPECT_FALSE(state.rtSeparateBlend);
    // The old values go to slot 0 alone: the other slots show the default mask 15, not the 3 from
    // the file.
    const SerializedShaderRTBlendState defaults;
    for (int i = 1; i < kShaderRenderTargetBlendStates; ++i)
    {
        EXPECT_EQ(defaults.srcBlend.val, state.rtBlend[i].srcBlend.val) << i;
        EXPECT_EQ(15.0f, state.rtBlend[i].colMask.val) << i;
        EXPECT_EQ(-1, state.rtBlend[i].srcBlend.name) << i;
    }
}

TEST(SerializedShaderTransfer, PropertyNamesAreStoredAsTexts)
{
    SerializedShaderFloatValue none = Value(1.0f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(none, bytes));
    // The float, the length 9, "<noninit>" and three bytes of padding.
    ASSERT_EQ(20u, bytes.size());
    int32_t length = 0;
    // The length follows the four-byte float. The text then runs from byte 8 to byte 16, which
    // leaves bytes 17 to 19 as padding up to 20.
    memcpy(&length, bytes.data() + 4, 4);
    EXPECT_EQ(9, length);
    EXPECT_EQ(0, memcmp(bytes.data() + 8, "<noninit>", 9));
    EXPECT_EQ(0, bytes[17] | bytes[18] | bytes[19]);

    // Starts with a property set, so the -1 afterwards must come from the stored "<noninit>" text.
    SerializedShaderFloatValue read = Value(0.0f, "_Something");
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_EQ(-1, read.name);
    EXPECT_EQ(1.0f, read.val);

    SerializedShaderFloatValue named = Value(2.0f, "_ZWriteMode");
    ASSERT_TRUE(WriteToBytes(named, bytes));
    SerializedShaderFloatValue namedRead;
    ASSERT_TRUE(ReadFromBytes(namedRead, bytes));
    EXPECT_EQ(GetPropertyID("_ZWriteMode"), namedRead.name);
}

namespace
{
// Reads or writes a tag map as a plain list of text pairs. A list keeps the stored order and
// allows a key twice, neither of which can be seen or produced through the real map.
struct TagTexts
{
    std::vector<std::pair<std::string, std::string>> pairs;
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAsMap(transfer, pairs, "tags");
    }
};
} // namespace

TEST(SerializedShaderTransfer, TagMapsAreWrittenByKeyNameAndReadFirstValueWins)
{
    SerializedTagMap map;
    // IDs handed out in the opposite order of the names.
    map.tags[GetShaderTagID("ZzSerTagKey")] = GetShaderTagID("One");
    map.tags[GetShaderTagID("AaSerTagKey")] = GetShaderTagID("Two");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(map, bytes));
    TagTexts texts;
    ASSERT_TRUE(ReadFromBytes(texts, bytes));
    ASSERT_EQ(2u, texts.pairs.size());
    // The order comes from the key texts. Sorting by ID would put "ZzSerTagKey" first and make the
    // bytes depend on which tag happened to be registered earlier.
    EXPECT_EQ("AaSerTagKey", texts.pairs[0].first);
    EXPECT_EQ("Two", texts.pairs[0].second);
    EXPECT_EQ("ZzSerTagKey", texts.pairs[1].first);

    SerializedTagMap read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_EQ(map.tags, read.tags);
    std::vector<uint8_t> rewritten;
    ASSERT_TRUE(WriteToBytes(read, rewritten));
    EXPECT_EQ(bytes, rewritten);

    // A repeated key keeps its first value; keys the file lacks stay.
    TagTexts repeated;
    repeated.pairs = {{"Queue", "Geometry"}, {"Queue", "Overlay"}};
    ASSERT_TRUE(WriteToBytes(repeated, bytes));
    SerializedTagMap merged;
    // One key that the file lacks and one that it has with a different value, to tell keeping from
    // replacing.
    merged.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    merged.tags[GetShaderTagID("Queue")] = GetShaderTagID("Background");
    ASSERT_TRUE(ReadFromBytes(merged, bytes));
    EXPECT_EQ(2u, merged.tags.size());
    // "First value wins" applies among the file's own entries: "Geometry" replaces the
    // "Background" already in memory, and the later "Overlay" is dropped.
    EXPECT_EQ(GetShaderTagID("Geometry"), merged.tags[GetShaderTagID("Queue")]);
    EXPECT_EQ(GetShaderTagID("Opaque"), merged.tags[GetShaderTagID("RenderType")]);
}

namespace
{
// A pass file with nothing but a name table that lists "_Color" twice, with indices 0 and 1. A
// list of pairs is needed because a map could not hold the repeated key.
struct PassWithNamesOnly
{
    std::vector<std::pair<std::string, int32_t>> names{{"_Color", 0}, {"_Color", 1}};
    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferAsMap(transfer, names, "m_NameIndices"); }
};
} // namespace

namespace
{
// A sub-shader file with an empty pass list and no other field.
struct SubShaderWithoutTags
{
    std::vector<SerializedPass> m_Passes;
    static const char* GetTypeString() { return "SerializedSubShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferAligned(transfer, m_Passes, "m_Passes"); }
};
} // namespace

namespace
{
// Uses version 2, the current version of this record, so the missing blob index is tested by
// itself and not as part of a version change.
struct SubProgramWithoutBlob
{
    int32_t m_ShaderRequirements = 9;
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
    }
};
} // namespace

TEST(SerializedShaderTransfer, FieldsAFileLacksKeepTheirDefaults)
{
    // A name table with one name twice: the first index stays.
    PassWithNamesOnly names;
    TypeTree tree;
    GenerateTypeTree(names, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(names, bytes));
    SerializedPass pass;
    ASSERT_TRUE(ReadFromBytesConverting(pass, tree, bytes));
    ASSERT_EQ(1u, pass.m_NameIndices.size());
    EXPECT_EQ(0, pass.m_NameIndices.begin()->second);
    // These members have defaults other than zero, so a reader that cleared absent fields would
    // fail here.
    EXPECT_EQ(-1, pass.m_State.fogMode);
    EXPECT_EQ(15.0f, pass.m_State.rtBlend[0].colMask.val);

    // A sub-shader without tags or LOD.
    SubShaderWithoutTags bare;
    TypeTree bareTree;
    GenerateTypeTree(bare, bareTree);
    ASSERT_TRUE(WriteToBytes(bare, bytes));
    SerializedSubShader sub;
    ASSERT_TRUE(ReadFromBytesConverting(sub, bareTree, bytes));
    EXPECT_TRUE(sub.m_Tags.tags.empty());
    EXPECT_EQ(0, sub.m_LOD);

    // A sub-program without its blob index.
    SubProgramWithoutBlob noBlob;
    TypeTree noBlobTree;
    GenerateTypeTree(noBlob, noBlobTree);
    ASSERT_TRUE(WriteToBytes(noBlob, bytes));
    SerializedSubProgram program;
    ASSERT_TRUE(ReadFromBytesConverting(program, noBlobTree, bytes));
    // The requirement value 9 comes from the file, while the blob index and the tier 3 are the
    // defaults of a fresh record.
    EXPECT_EQ(kNoShaderBlobIndex, program.m_BlobIndex);
    EXPECT_EQ(9, program.m_ShaderRequirements);
    EXPECT_EQ(3, program.m_ShaderHardwareTier);
}

TEST(SerializedShaderTransfer, TypeTreesCarryVersionsAlignMarksAndOrders)
{
    SerializedShader shader = FullShader();
    TypeTree tree;
    GenerateTypeTree(shader, tree);
    for (const TypeTreeNode& n : tree.m_Nodes)
    {
        const std::string type = tree.GetString(n.m_TypeStrOffset);
        // Only these two record types are at version 2. Raising the version of another one means
        // changing this line as well.
        const int expected = (type == "SerializedShaderState" || type == "SerializedSubProgram") ? 2 : 1;
        EXPECT_EQ(expected, n.m_Version) << type;
        const std::string name = tree.GetString(n.m_NameStrOffset);
        // Only the strings' arrays carry a meta flag.
        const uint32_t meta = n.m_MetaFlag & ~(kMetaAlignAfter | kMetaAnyChildAligns);
        // The test goes by node name, so the inner nodes of other arrays are exempt along with
        // those of strings.
        if (type != "Array" && name != "size" && name != "data")
        {
            EXPECT_EQ(0u, meta) << name;
        }
    }
    // Each line gives depth, type and name, with " A" for a node that aligns afterwards. The depth
    // follows the nesting: m_SubShaders is 1, its Array 2, the element 3, m_Passes 4, Array 5, the
    // pass 6, m_State 7, and thus rtBlend0 is 8.
    const std::vector<std::string> lines = FlattenTree(tree);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(HasLine(lines, "8 SerializedShaderRTBlendState rtBlend" + std::to_string(i))) << i;
    EXPECT_TRUE(HasLine(lines, "1 bool m_DisableNoSubshadersMessage A"));
    EXPECT_TRUE(HasLine(lines, "2 Array Array A")); // m_SubShaders and m_Props
    EXPECT_TRUE(HasLine(lines, "8 bool rtSeparateBlend A"));
    EXPECT_TRUE(HasLine(lines, "8 bool lighting A"));
    EXPECT_TRUE(HasLine(lines, "7 bool m_HasInstancingVariant A"));
    EXPECT_TRUE(HasLine(lines, "11 ParserBindChannels m_Channels"));
    EXPECT_TRUE(HasLine(lines, "12 vector m_Channels A"));
    // Makes sure that the next line exists before it is indexed; a missing entry would otherwise
    // lead past the end of the list.
    ASSERT_LT(IndexOf(lines, "12 vector m_Channels A") + 1, lines.size());
    EXPECT_EQ("13 Array Array A", lines[IndexOf(lines, "12 vector m_Channels A") + 1]);
    EXPECT_TRUE(HasLine(lines, "11 SInt8 m_GpuProgramType A"));
    EXPECT_TRUE(HasLine(lines, "14 SInt8 m_Dim A"));
    EXPECT_TRUE(HasLine(lines, "14 SInt8 m_RowCount A"));
    // The name table comes ahead of the pass's other members in the stream.
    EXPECT_LT(IndexOf(lines, "7 map m_NameIndices"), IndexOf(lines, "7 int m_Type"));

    // On its own the sub-program is the root, so its members are at depth 1, those of a constant
    // buffer at 4 and those of a struct at 7.
    SerializedSubProgram sub = FullSubProgram("t", {});
    TypeTree subTree;
    GenerateTypeTree(sub, subTree);
    const std::vector<std::string> subLines = FlattenTree(subTree);
    // The order is not uniform: vectors come before matrices in the sub-program and in structs,
    // but after them in a constant buffer. Making these alike would change the stored layout.
    EXPECT_LT(IndexOf(subLines, "1 vector m_VectorParams"), IndexOf(subLines, "1 vector m_MatrixParams"));
    EXPECT_LT(IndexOf(subLines, "4 vector m_MatrixParams"), IndexOf(subLines, "4 vector m_VectorParams"));
    EXPECT_LT(IndexOf(subLines, "7 vector m_VectorMembers"), IndexOf(subLines, "7 vector m_MatrixMembers"));
    // Shows that the last line compared above is present, since a missing one would also satisfy
    // the less-than check.
    EXPECT_LT(IndexOf(subLines, "7 vector m_MatrixMembers"), subLines.size());
}

namespace
{
// Wraps a single list so that the size of one stored record can be measured without its usual
// surroundings.
struct VectorList
{
    std::vector<VectorParameter> params;
    static const char* GetTypeString() { return "Test"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferAligned(transfer, params, "m_VectorParams"); }
};
} // namespace

TEST(SerializedShaderTransfer, ProgramRecordsTakeTheirStoredSizes)
{
    VectorList list;
    list.params.push_back(Vector("_V", 3));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(list, bytes));
    // Four bytes of count, then one record: 12 bytes ahead of m_Type, one each for m_Type and
    // m_Dim, and two of padding, which makes 16.
    EXPECT_EQ(4u + 16u, bytes.size());
    EXPECT_EQ(4, bytes[4 + 12 + 1]); // m_Dim after m_Type

    ShaderBindChannel channel;
    channel.source = 3;
    channel.target = -1;
    ASSERT_TRUE(WriteToBytes(channel, bytes));
    // Two single-byte fields with no padding after them; -1 is stored as 0xFF.
    ASSERT_EQ(2u, bytes.size());
    EXPECT_EQ(0xFF, bytes[1]);
    ShaderBindChannel channelRead;
    // Preset to another value, so the -1 must have been read.
    channelRead.target = 7;
    ASSERT_TRUE(ReadFromBytes(channelRead, bytes));
    EXPECT_EQ(-1, channelRead.target);
    EXPECT_EQ(3, channelRead.source);

    // An odd keyword count: two bytes of padding before the tier.
    SerializedSubProgram sub;
    sub.m_KeywordIndices.push_back(0x1234);
    sub.m_ShaderHardwareTier = 2;
    ASSERT_TRUE(WriteToBytes(sub, bytes));
    // blob index 4, channels (count 4, source map 4), keyword count 4, one index 2.
    const size_t afterIndices = 4 + 8 + 4 + 2;
    EXPECT_EQ(0, bytes[afterIndices] | bytes[afterIndices + 1]);
    EXPECT_EQ(2, bytes[afterIndices + 2]);
    SerializedSubProgram read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    ASSERT_EQ(1u, read.m_KeywordIndices.size());
    EXPECT_EQ(0x1234, read.m_KeywordIndices[0]);
    EXPECT_EQ(2, read.m_ShaderHardwareTier);
}

TEST(SerializedShaderTransfer, NameIndicesFollowFamilyOrderWithKeywordsLast)
{
    SerializedPass pass;
    pass.m_ProgramMask = 1u << 1;
    // KW2 is listed first so that it is registered first, which sets registration order against
    // alphabetical order.
    pass.programs[1].m_SubPrograms.push_back(FullSubProgram("n", {"SER_NI_KW2", "SER_NI_KW1"}));
    // A stage outside the mask: stored, but not in the name table.
    pass.programs[3].m_SubPrograms.push_back(FullSubProgram("outside", {}));
    pass.BuildNameIndices();

    // Expected indices equal the positions here. A constant buffer is followed by its own vectors,
    // matrices and structs before the plain buffers come. Vectors precede matrices even inside the
    // constant buffer, unlike in its stored form.
    const char* order[] = {"n_Vec", "n_Mat", "n_Tex", "n_UAV", "n_CB", "n_CBVec", "n_CBMat", "n_Struct", "n_SVec", "n_SMat", "n_Buf"};
    for (int i = 0; i < int(sizeof(order) / sizeof(order[0])); ++i)
    {
        auto found = pass.m_NameIndices.find(core::string(order[i]));
        ASSERT_NE(found, pass.m_NameIndices.end()) << order[i];
        EXPECT_EQ(i, found->second) << order[i];
    }
    // The constant-buffer binding shares the buffer's name and index.
    const SerializedSubProgram& sub = pass.programs[1].m_SubPrograms[0];
    // The binding finds "n_CB" already in the table and reuses index 4 instead of adding an entry.
    EXPECT_EQ(4, sub.m_ConstantBufferBindings[0].m_NameIndex);
    const int32_t kw2 = ShaderKeywordMap::GetOrCreateKeyword("SER_NI_KW2");
    const int32_t kw1 = ShaderKeywordMap::GetOrCreateKeyword("SER_NI_KW1");
    ASSERT_LT(kw2, kw1); // registered first
    ASSERT_EQ(2u, sub.m_KeywordIndices.size());
    // Parameters take 0 to 10, so keywords start at 11. They follow keyword number, not text: KW2
    // gets 11 and KW1 gets 12, for 13 entries in total.
    EXPECT_EQ(11, sub.m_KeywordIndices[0]);
    EXPECT_EQ(pass.m_NameIndices.at(core::string("SER_NI_KW2")), sub.m_KeywordIndices[0]);
    EXPECT_EQ(pass.m_NameIndices.at(core::string("SER_NI_KW1")), sub.m_KeywordIndices[1]);
    EXPECT_EQ(13u, pass.m_NameIndices.size());
    EXPECT_EQ(0u, pass.m_NameIndices.count(core::string("outside_Vec")));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(pass, bytes));
    SerializedPass read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    // The copy starts without any names, so each text below was looked up through a stored index.
    const SerializedSubProgram& readSub = read.programs[1].m_SubPrograms.at(0);
    EXPECT_STREQ("n_Vec", readSub.m_VectorParams.at(0).m_Name.c_str());
    EXPECT_STREQ("n_UAV", readSub.m_UAVParams.at(0).m_Name.c_str());
    EXPECT_STREQ("n_CB", readSub.m_ConstantBufferBindings.at(0).m_Name.c_str());
    EXPECT_STREQ("n_SVec", readSub.m_ConstantBuffers.at(0).m_StructParams.at(0).m_VectorMembers.at(0).m_Name.c_str());
    EXPECT_STREQ("n_Buf", readSub.m_BufferParams.at(0).m_Name.c_str());
    EXPECT_TRUE(readSub.m_KeywordSet == sub.m_KeywordSet);
    EXPECT_EQ(2, readSub.m_KeywordSet.Count());
    // The outside stage's sub-program is read, its names stay unresolved.
    ASSERT_EQ(1u, read.programs[3].m_SubPrograms.size());
    // Building the table skipped this stage, so its index was stored as -1, and reading has no
    // entry from which to take a text.
    EXPECT_EQ(-1, read.programs[3].m_SubPrograms[0].m_VectorParams.at(0).m_NameIndex);
    EXPECT_TRUE(read.programs[3].m_SubPrograms[0].m_VectorParams.at(0).m_Name.empty());

    // Records of a stage outside the mask that do carry table indices resolve like the others.
    SerializedSubProgram& outside = read.programs[3].m_SubPrograms[0];
    // Gives the record valid indices by hand while the mask stays as it was. This shows the
    // asymmetry: building the table obeys the mask, resolving does not.
    outside.m_VectorParams.at(0).m_NameIndex = read.m_NameIndices.at(core::string("n_Tex"));
    outside.m_KeywordIndices.clear();
    outside.m_KeywordIndices.push_back(uint16_t(read.m_NameIndices.at(core::string("SER_NI_KW1"))));
    read.ResolveNameIndices();
    EXPECT_STREQ("n_Tex", outside.m_VectorParams.at(0).m_Name.c_str());
    // Resolving also fills the keyword set from the index list: the single index gives exactly one
    // enabled keyword.
    EXPECT_TRUE(outside.m_KeywordSet.IsEnabled(kw1));
    EXPECT_EQ(1, outside.m_KeywordSet.Count());
}
