/*
 * Saves and loads TolvaPropertySheet in its current form and in other stored forms, then moves
 * values between it and a runtime ShaderPropertySheet. The small sheet structs below write what a
 * file might hold: each reports a type name and version, and ConvertInto writes one with its type
 * tree and reads the bytes into a sheet through that tree. In memory the maps are keyed by
 * property ID, in a saved file by name, so the two orders can differ. IDs follow the order in
 * which names are first seen, so tests that depend on that order use names of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShadersTestSupport.h"
#include "core/strings/String.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "shaders/properties/TolvaPropertySheet.h"
#include "support/LogCapture.h"

namespace
{
// GetPropertyID registers a name on first use, so the order in which a test first calls this sets
// the order of the IDs.
int32_t ID(const char* name)
{
    return GetPropertyID(name);
}

// The key of files of version 2 and older.
struct OldKey
{
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

// A saved sheet as files of version 2 stored it (floats and colours only).
struct OldSavedSheet
{
    // Vectors of pairs, not maps, so that a test can write repeated keys in a chosen order.
    std::vector<std::pair<OldKey, float>> floats;
    std::vector<std::pair<OldKey, ColorRGBAf>> colors;
    // The same type name as the real sheet, so that the tree passes for that of a saved
    // TolvaPropertySheet; the version 2 set below goes with keys that are records holding a name.
    static const char* GetTypeString() { return "TolvaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferAsMap(transfer, floats, "m_Floats");
        TransferAsMap(transfer, colors, "m_Colors");
    }
};

// A version 2 key record that lacks its "name" field.
struct NamelessKey
{
    int32_t other = 7;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(other, "other");
    }
};

struct NamelessSavedSheet
{
    std::vector<std::pair<NamelessKey, float>> floats;
    static const char* GetTypeString() { return "TolvaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferAsMap(transfer, floats, "m_Floats");
    }
};

// Only the colours, to write files that lack the other maps.
struct ColorsOnlySheet
{
    std::vector<std::pair<std::string, ColorRGBAf>> colors;
    static const char* GetTypeString() { return "TolvaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferAsMap(transfer, colors, "m_Colors");
    }
};

// Gives false when either the write or the converting read fails. The target is not cleared first,
// so a test can see which of its old entries the read leaves alone.
template<class T>
bool ConvertInto(T& source, TolvaPropertySheet& target)
{
    TypeTree tree;
    GenerateTypeTree(source, tree);
    std::vector<uint8_t> bytes;
    if (!WriteToBytes(source, bytes))
        return false;
    return ReadFromBytesConverting(target, tree, bytes);
}

struct NoMapsSheet
{
    static const char* GetTypeString() { return "TolvaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
    }
};

// A material's list of disabled passes.
struct DisabledPasses
{
    std::vector<core::string> passes;
    static const char* GetTypeString() { return "DisabledPasses"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStringList(transfer, passes, "disabledShaderPasses");
    }
};

// Notes each ID it is asked about, in order, and gives it back unchanged, so that the walk does
// not alter the sheet.
class RecordingRemap : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id;
    }
    std::vector<int32_t> seen;
};
}

TEST(TolvaPropertySheetTest, EveryBackEndAgreesOnTheSavedForm)
{
    // Names registered in name order, so map order and written order agree for the harness.
    TolvaPropertySheet sheet;
    sheet.m_TexEnvs[ID("_ConfA_Tex")].m_Texture.SetInstanceID(12);
    sheet.m_TexEnvs[ID("_ConfA_Tex")].m_Scale = Vector2f(2, 3);
    sheet.m_TexEnvs[ID("_ConfB_Tex")].m_Offset = Vector2f(0.5f, 0.25f);
    sheet.m_Floats[ID("_ConfC_Float")] = 0.75f;
    sheet.m_Colors[ID("_ConfD_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    ExpectTransferConformance(sheet);

    TypeTree tree;
    GenerateTypeTree(sheet, tree);
    const TypeTreeIterator root = RootOf(tree);
    EXPECT_EQ(root.GetNode().m_Version, 3);
    const TypeTreeIterator texEnvs = root.Children();
    EXPECT_STREQ(texEnvs.GetName(), "m_TexEnvs");
    EXPECT_STREQ(texEnvs.GetType(), "map");
    // From the map node, Children() goes to its array and the next Children() and Next() to the
    // array's element, a pair whose first child is the key and whose second is the value.
    const TypeTreeIterator pair = texEnvs.Children().Children().Next();
    EXPECT_STREQ(pair.GetType(), "pair");
    EXPECT_STREQ(pair.Children().GetType(), "string");
    const TypeTreeIterator env = pair.Children().Next();
    EXPECT_STREQ(env.GetType(), "TolvaTexEnv");
    EXPECT_STREQ(env.Children().GetType(), "PPtr<Texture>");
    EXPECT_STREQ(env.Children().Next().GetName(), "m_Scale");
    EXPECT_EQ(env.Children().Next().GetNode().m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_STREQ(env.Children().Next().Next().GetName(), "m_Offset");
    EXPECT_STREQ(texEnvs.Next().GetName(), "m_Floats");
    EXPECT_STREQ(texEnvs.Next().Next().GetName(), "m_Colors");
    EXPECT_STREQ(texEnvs.Next().Next().Children().Children().Next().Children().Next().GetType(), "ColorRGBA");

    // Big-endian files: counts, floats, colours, scales and references are swapped on read.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sheet, bytes));
    std::vector<uint8_t> swapped = bytes;
    SwapByTree(root, swapped, 0);
    // If the swap changed nothing, the read below would pass without showing anything about byte
    // order.
    ASSERT_NE(swapped, bytes);
    TolvaPropertySheet big;
    ASSERT_TRUE(ReadFromBytesConverting(big, tree, swapped, kTransferSwapBytes));
    // The sizes are checked first because operator[] adds a missing key, which would hide a lost
    // entry behind a default value.
    ASSERT_EQ(big.m_Floats.size(), 1u);
    EXPECT_EQ(big.m_Floats[ID("_ConfC_Float")], 0.75f);
    ASSERT_EQ(big.m_Colors.size(), 1u);
    EXPECT_EQ(big.m_Colors[ID("_ConfD_Color")].g, 0.5f);
    EXPECT_EQ(big.m_Colors[ID("_ConfD_Color")].b, 0.25f);
    ASSERT_EQ(big.m_TexEnvs.size(), 2u);
    EXPECT_EQ(big.m_TexEnvs[ID("_ConfA_Tex")].m_Scale.y, 3.0f);
    EXPECT_EQ(big.m_TexEnvs[ID("_ConfB_Tex")].m_Offset.x, 0.5f);
}

TEST(TolvaPropertySheetTest, WritingListsEachMapByNameWhateverTheIDs)
{
    // "_Zebras" is registered before "_Apples" and so has the smaller ID (names no engine
    // unit registers at start).
    TolvaPropertySheet sheet;
    sheet.m_Floats[ID("_Zebras")] = 0.5f;
    sheet.m_Floats[ID("_Apples")] = 0.25f;
    // The precondition of the test: with the IDs in this order, a map walked by ID would write
    // "_Zebras" first.
    ASSERT_LT(ID("_Zebras"), ID("_Apples"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sheet, bytes));
    // Empty texture map (count 0), then the floats: count 2, "_Apples" first.
    const uint8_t expected[] = {0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, '_', 'A', 'p', 'p', 'l', 'e', 's', 0};
    // The expected 20 bytes are two counts of four bytes, the name length 7, the seven characters
    // and one zero that fills them up to a multiple of four. The size is checked first because the
    // range below reads that far.
    ASSERT_GE(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof(expected)),
              std::vector<uint8_t>(expected, expected + sizeof(expected)));

    TolvaPropertySheet read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_EQ(read.m_Floats.size(), 2u);
    EXPECT_EQ(read.m_Floats[ID("_Apples")], 0.25f);

    std::vector<std::pair<int32_t, float>> sorted;
    sheet.SortedFloats(sorted);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].first, ID("_Apples"));

    TolvaPropertySheet named;
    named.m_TexEnvs[ID("_MainTex")];
    named.m_TexEnvs[ID("_Color")];
    named.m_TexEnvs[ID("_Cutoff")];
    std::vector<std::pair<int32_t, TolvaTexEnv>> envs;
    named.SortedTexEnvs(envs);
    ASSERT_EQ(envs.size(), 3u);
    // Names are compared and not IDs: "_Color" comes before "_Cutoff" because 'o' sorts before
    // 'u'.
    EXPECT_STREQ(FastPropertyName::GetName(envs[0].first), "_Color");
    EXPECT_STREQ(FastPropertyName::GetName(envs[1].first), "_Cutoff");
    EXPECT_STREQ(FastPropertyName::GetName(envs[2].first), "_MainTex");
}

TEST(TolvaPropertySheetTest, OldFilesWithNameRecordsLoadLikeCurrentOnes)
{
    OldSavedSheet old;
    old.floats.push_back({OldKey{"_Glossiness"}, 0.5f});
    old.floats.push_back({OldKey{"_Glossiness"}, 0.9f});
    old.colors.push_back({OldKey{"_Color"}, ColorRGBAf(1, 0, 0, 1)});
    TolvaPropertySheet fromOld;
    ASSERT_TRUE(ConvertInto(old, fromOld));

    TolvaPropertySheet current;
    current.m_Floats[ID("_Glossiness")] = 0.5f;
    current.m_Colors[ID("_Color")] = ColorRGBAf(1, 0, 0, 1);
    TypeTree tree;
    GenerateTypeTree(current, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(current, bytes));
    TolvaPropertySheet fromCurrent;
    ASSERT_TRUE(ReadFromBytesConverting(fromCurrent, tree, bytes));

    // The repeated key keeps its first value.
    EXPECT_EQ(fromOld.m_Floats, fromCurrent.m_Floats);
    EXPECT_EQ(fromOld.m_Floats[ID("_Glossiness")], 0.5f);
    ASSERT_EQ(fromOld.m_Colors.size(), 1u);
    EXPECT_EQ(fromOld.m_Colors.begin()->first, ID("_Color"));
    EXPECT_EQ(fromOld.m_Colors.begin()->second.r, 1.0f);
    EXPECT_TRUE(fromOld.m_TexEnvs.empty());

    // A key record without its name is not interned: the entry is kept under key -1.
    NamelessSavedSheet nameless;
    nameless.floats.push_back({NamelessKey{}, 0.125f});
    TolvaPropertySheet fromNameless;
    ASSERT_TRUE(ConvertInto(nameless, fromNameless));
    ASSERT_EQ(fromNameless.m_Floats.size(), 1u);
    EXPECT_EQ(fromNameless.m_Floats.begin()->first, -1);
    EXPECT_EQ(fromNameless.m_Floats.begin()->second, 0.125f);
}

TEST(TolvaPropertySheetTest, AnAbsentMapKeepsItsEntriesWhileAnEmptyOneClearsThem)
{
    // One sheet goes through the three conversions below, so the steps build on each other: first
    // both maps stay, then the colours go, then new colours come in.
    TolvaPropertySheet sheet;
    sheet.m_Colors[ID("_Tint")] = ColorRGBAf(0, 1, 0, 1);
    sheet.m_Floats[ID("_Kept")] = 3.0f;

    // A file without m_Colors (and here without the other maps) leaves the maps alone.
    NoMapsSheet none;
    ASSERT_TRUE(ConvertInto(none, sheet));
    EXPECT_EQ(sheet.m_Colors.size(), 1u);
    EXPECT_EQ(sheet.m_Floats.size(), 1u);

    // Its map is written with a count of 0, which says there are no colours, while the floats are
    // simply not mentioned.
    ColorsOnlySheet empty;
    ASSERT_TRUE(ConvertInto(empty, sheet));
    EXPECT_TRUE(sheet.m_Colors.empty());
    EXPECT_EQ(sheet.m_Floats.size(), 1u);

    ColorsOnlySheet two;
    two.colors.push_back({"_Twice", ColorRGBAf(1, 1, 1, 1)});
    two.colors.push_back({"_Twice", ColorRGBAf(0, 0, 0, 0)});
    ASSERT_TRUE(ConvertInto(two, sheet));
    ASSERT_EQ(sheet.m_Colors.size(), 1u);
    EXPECT_EQ(sheet.m_Colors[ID("_Twice")].r, 1.0f);

    // The stream form keeps the first of repeated keys too, and a bad count empties nothing
    // it should not: the map read is refused as a whole.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(two, bytes));
    // A plain stream has no field names, so the maps before m_Colors need their places filled: the
    // eight zero bytes are the counts 0 of m_TexEnvs and m_Floats.
    std::vector<uint8_t> stream = {0, 0, 0, 0, 0, 0, 0, 0};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    TolvaPropertySheet streamed;
    ASSERT_TRUE(ReadFromBytes(streamed, stream));
    ASSERT_EQ(streamed.m_Colors.size(), 1u);
    EXPECT_EQ(streamed.m_Colors[ID("_Twice")].r, 1.0f);
    // Read little-endian, these bytes are the count 0x7FFFFFFF = 2147483647 of the first map, with
    // no data behind it.
    const std::vector<uint8_t> hostile = {0xFF, 0xFF, 0xFF, 0x7F};
    TolvaPropertySheet refused;
    LogCapture capture;
    EXPECT_FALSE(ReadFromBytes(refused, hostile));
    EXPECT_TRUE(capture.Contains("a count of 2147483647 does not fit"));
    EXPECT_TRUE(refused.m_TexEnvs.empty());
}

TEST(TolvaPropertySheetTest, TheRemapperVisitsOnlyTextureReferencesInIDOrder)
{
    TolvaPropertySheet sheet;
    // "_RemapZ" is registered first and gets the smaller ID, so 5 is expected before 0. Going by
    // name, as writing does, would turn that round. The null reference 0 is passed to the functor
    // too.
    sheet.m_TexEnvs[ID("_RemapZ")].m_Texture.SetInstanceID(5);
    sheet.m_TexEnvs[ID("_RemapA")].m_Texture.SetInstanceID(0);
    sheet.m_Floats[ID("_RemapF")] = 1.0f;
    sheet.m_Colors[ID("_RemapC")] = ColorRGBAf(1, 1, 1, 1);
    RecordingRemap remap;
    RemapReferences(sheet, remap, true);
    EXPECT_EQ(remap.seen, (std::vector<int32_t>{5, 0}));
}

TEST(TolvaPropertySheetTest, DisabledPassListsTransferAsAVectorOfStrings)
{
    DisabledPasses passes;
    passes.passes = {core::string("SHADOWCASTER"), core::string("Always")};
    ExpectTransferConformance(passes);
    TypeTree tree;
    GenerateTypeTree(passes, tree);
    EXPECT_STREQ(RootOf(tree).Children().GetType(), "vector");
    EXPECT_STREQ(RootOf(tree).Children().Children().Children().Next().GetType(), "string");
    // One name read over a list of two must replace it, not append to it. The tree made from the
    // longer list still fits, since it describes types and not how many elements there are.
    DisabledPasses shorter;
    shorter.passes = {core::string("ONE")};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(shorter, bytes));
    ASSERT_TRUE(ReadFromBytesConverting(passes, tree, bytes));
    ASSERT_EQ(passes.passes.size(), 1u);
    EXPECT_EQ(passes.passes[0], "ONE");
}

TEST(TolvaPropertySheetTest, ApplyingWritesOnlyDeclaredPropertiesAndTexturesResolveByReference)
{
    TestShaderTexture* texture = MakeTestShaderTexture();
    ShaderPropertySheet runtime;
    // Setting a value is what declares a property here; ApplyTo then fills these and passes over
    // the rest.
    runtime.SetFloat(ID("_ApplyFloat"), 0.0f);
    runtime.SetVector(ID("_ApplyColor"), Vector4f(0, 0, 0, 0));
    ShaderTexturePropertyName mainTex(ID("_ApplyTex"));
    runtime.AddTextureProperty(mainTex, nullptr);

    TolvaPropertySheet saved;
    saved.m_Floats[ID("_ApplyFloat")] = 0.5f;
    saved.m_Floats[ID("_Undeclared")] = 9.0f;
    saved.m_Colors[ID("_ApplyColor")] = ColorRGBAf(1, 2, 3, 4);
    // The saved sheet holds only the instance ID, so the texture has to be alive when ApplyTo
    // looks it up.
    saved.m_TexEnvs[ID("_ApplyTex")].m_Texture.SetInstanceID(texture->GetInstanceID());
    saved.m_TexEnvs[ID("_ApplyTex")].m_Scale = Vector2f(2, 2);
    saved.ApplyTo(runtime);

    EXPECT_FALSE(runtime.HasProperty(ID("_Undeclared")));
    EXPECT_EQ(saved.m_Floats.count(ID("_Undeclared")), 1u);
    EXPECT_EQ(runtime.GetFloat(runtime.FindProperty(ID("_ApplyFloat"), kShaderPropFloat)), 0.5f);
    // Colours go into vectors as r, g, b, a to x, y, z, w, so z is the blue value 3.
    EXPECT_EQ(runtime.GetVector(runtime.FindProperty(ID("_ApplyColor"), kShaderPropVector)).z, 3.0f);
    const ShaderTextureSlot* slot = runtime.FindTextureSlot(ID("_ApplyTex"));
    ASSERT_NE(slot, nullptr);
    // 7 and 2 are the default ID and dimension of TestShaderTexture, which shows that the
    // reference was resolved.
    EXPECT_EQ(slot->textureID, 7);
    EXPECT_EQ(slot->dimension, 2);
    // scaleOffsetIndex counts from the first vector property, so the start of that kind is added.
    // The vector holds the scale in x and y and the offset in z and w.
    const Vector4f st = runtime.GetVector(runtime.GetKindBegin(kShaderPropVector) + slot->scaleOffsetIndex);
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.z, 0.0f);
    DestroyTestObject(texture);
}

TEST(TolvaPropertySheetTest, MissingEntriesComeFromTheRuntimeSheetOnce)
{
    ShaderPropertySheet runtime;
    runtime.SetFloat(ID("_MissFloat"), 0.25f);
    runtime.SetVector(ID("_MissColor"), Vector4f(1, 0, 1, 1));
    // The saved sheet has no map for matrices, so this one must be passed over.
    runtime.SetMatrix(ID("_MissMatrix"), Matrix4x4f());
    ShaderTexturePropertyName tex(ID("_MissTex"));
    runtime.AddTextureProperty(tex, nullptr);
    runtime.SetTextureScaleOffset(tex, Vector2f(2, 2), Vector2f(0.5f, 0));

    TolvaPropertySheet saved;
    // Already saved, so it must keep 0.75 and not take the runtime value 0.25.
    saved.m_Floats[ID("_MissFloat")] = 0.75f;
    EXPECT_TRUE(saved.AddMissingFromSheet(runtime));
    EXPECT_EQ(saved.m_Floats[ID("_MissFloat")], 0.75f);
    ASSERT_EQ(saved.m_Colors.size(), 1u);
    EXPECT_EQ(saved.m_Colors[ID("_MissColor")].b, 1.0f);
    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    const TolvaTexEnv& env = saved.m_TexEnvs[ID("_MissTex")];
    EXPECT_EQ(env.m_Scale.x, 2.0f);
    EXPECT_EQ(env.m_Scale.y, 2.0f);
    EXPECT_EQ(env.m_Offset.x, 0.5f);
    EXPECT_EQ(env.m_Offset.y, 0.0f);
    EXPECT_EQ(env.m_Texture.GetInstanceID(), 0);

    const TolvaPropertySheet before = saved;
    // False means that nothing was added, so the return value tells a caller whether the sheet
    // changed.
    EXPECT_FALSE(saved.AddMissingFromSheet(runtime));
    EXPECT_EQ(saved.m_Floats, before.m_Floats);
    EXPECT_EQ(saved.m_Colors.size(), before.m_Colors.size());

    TolvaPropertySheet other;
    other.m_Floats[ID("_MissFloat")] = 1.0f;
    other.m_Floats[ID("_OtherFloat")] = 2.0f;
    other.m_TexEnvs[ID("_OtherTex")].m_Scale = Vector2f(3, 3);
    // Merging from a saved sheet follows the same rule: _MissFloat keeps 0.75 against 1, while the
    // two names not yet present are taken over.
    saved.AddMissingFrom(other);
    EXPECT_EQ(saved.m_Floats[ID("_MissFloat")], 0.75f);
    EXPECT_EQ(saved.m_Floats[ID("_OtherFloat")], 2.0f);
    EXPECT_EQ(saved.m_TexEnvs[ID("_OtherTex")].m_Scale.x, 3.0f);
}
