/*
 * Checks a property sheet that keeps two orders at once: properties are indexed by kind, while
 * their values lie in one byte buffer in the order they were added. The tests set floats, vectors,
 * matrices, arrays, textures and buffers, then read them back through indices, byte offsets or
 * texture slots. A texture set through a property-name holder also owns three companion vectors,
 * which its slot addresses relative to the start of the vector range. Further tests cover size
 * limits, hashing, flat copies and reference counting. An index found earlier goes stale once a
 * property of an earlier kind is added, so the tests look indices up again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "support/LogCapture.h"

TEST(ShaderPropertySheetTest, PropertiesStandByKindWhileValuesStayInAdditionOrder)
{
    ShaderPropertySheet sheet;
    EXPECT_TRUE(sheet.IsEmpty());
    // A lookup on a sheet that holds nothing has to report -1 rather than touch a value.
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_A"), kShaderPropFloat), -1);
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_A")));

    sheet.SetVector(GetPropertyID("_V0"), Vector4f(1, 2, 3, 4));
    sheet.SetMatrix(GetPropertyID("_M"), Matrix4x4f());
    sheet.SetVector(GetPropertyID("_V1"), Vector4f(5, 6, 7, 8));
    // The matrix was added between the two vectors but does not separate them: _V0 is 0, _V1 is 1
    // and _M has moved up to 2.
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_V1"), kShaderPropVector), 1);
    // A float goes before every vector: the vectors' indices shift by one.
    sheet.SetFloat(GetPropertyID("_F"), 0.25f);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_F"), kShaderPropFloat), 0);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_V0"), kShaderPropVector), 1);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_V1"), kShaderPropVector), 2);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_M"), kShaderPropMatrix), 3);
    // The kind is part of the lookup: _F exists as a float, yet asking for it as a vector misses.
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_F"), kShaderPropVector), -1);
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropVector), 1);
    // The end of a kind is one past its last index. One float, two vectors and one matrix put the
    // matrix range at 3 to 4, which here equals the property count.
    EXPECT_EQ(sheet.GetKindEnd(kShaderPropMatrix), 4);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.GetKindOfIndex(2), kShaderPropVector);
    // Values sit in addition order: V0 (16), M (64), V1 (16), F (4).
    EXPECT_EQ(sheet.GetValueOffset(1), 0u);
    // Index 3 is _M, added second, so it starts after the 16 bytes of _V0. _V1 follows at 16 + 64
    // = 80 and _F at 80 + 16 = 96, and the float's 4 bytes end the buffer at 100. Adding _F
    // changed indices but moved no stored value.
    EXPECT_EQ(sheet.GetValueOffset(3), 16u);
    EXPECT_EQ(sheet.GetValueOffset(2), 80u);
    EXPECT_EQ(sheet.GetValueOffset(0), 96u);
    EXPECT_EQ(sheet.GetValueBuffer().size(), 100u);
    EXPECT_EQ(sheet.GetFloat(0), 0.25f);
    EXPECT_EQ(sheet.GetVector(2).z, 7.0f);

    // Setting again overwrites in place.
    sheet.SetFloat(GetPropertyID("_F"), 0.5f);
    // The count would become 5 if a second set appended a property instead of finding the first
    // one.
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.GetFloat(0), 0.5f);

    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    // The index is looked up in the copy itself, so this covers the copied names and kinds as well
    // as the copied values.
    EXPECT_EQ(copy.GetVector(copy.FindProperty(GetPropertyID("_V0"), kShaderPropVector)).w, 4.0f);
    ShaderPropertySheet assigned;
    assigned.CopyFrom(sheet);
    EXPECT_EQ(assigned.GetPropertyCount(), 4);
    assigned.Clear(true);
    EXPECT_TRUE(assigned.IsEmpty());
    // Clearing has to drop the names too; a name left behind would still resolve to an index with
    // no value under it.
    EXPECT_EQ(assigned.FindProperty(GetPropertyID("_F"), kShaderPropFloat), -1);
}

// Two different caps apply: a new array is cut to 1023 elements, and an existing one keeps the
// size it was made with.
TEST(ShaderPropertySheetTest, ArraysAreCappedAtMadeAndMaximumSizes)
{
    ShaderPropertySheet sheet;
    LogCapture capture;
    std::vector<float> values(1500, 2.0f);
    const int32_t big = sheet.SetArrayProperty(GetPropertyID("_Big"), kShaderPropFloat, values.data(), 1500);
    // An oversized source is cut and stored, and the call still returns a usable index.
    // AddProperty differs: it refuses a size of 1024 outright.
    EXPECT_EQ(sheet.GetArraySize(big), 1023);
    EXPECT_TRUE(capture.Contains("Property (_Big) exceeds maximum allowed array size (1500). Cap to (1023)."));

    std::vector<Vector4f> ten(10, Vector4f(1, 1, 1, 1));
    std::vector<Vector4f> twenty(20, Vector4f(3, 3, 3, 3));
    const int32_t small = sheet.SetArrayProperty(GetPropertyID("_Small"), kShaderPropVector, ten.data(), 10);
    // The property keeps its index and its 10 elements; the first 10 of the 20 source vectors
    // replace the old ones. Growing it would need room in the middle of the value buffer whenever
    // other values follow.
    EXPECT_EQ(sheet.SetArrayProperty(GetPropertyID("_Small"), kShaderPropVector, twenty.data(), 20), small);
    EXPECT_TRUE(capture.Contains("Property (_Small) exceeds previous array size (20 vs 10). Cap to previous size."));
    EXPECT_EQ(sheet.GetArraySize(small), 10);
    EXPECT_EQ(sheet.GetVector(small).x, 3.0f);
    // No source zero-fills; a count of 0 does nothing.
    sheet.SetArrayProperty(GetPropertyID("_Small"), kShaderPropVector, nullptr, 2);
    // The first vector held 3 before the call, so a 0 here shows that a null source overwrites old
    // contents instead of leaving them.
    EXPECT_EQ(sheet.GetVector(small).x, 0.0f);
    // The source pointer is valid, so the zero count alone makes the call return -1, and the name
    // must not be registered as a side effect.
    EXPECT_EQ(sheet.SetArrayProperty(GetPropertyID("_None"), kShaderPropFloat, values.data(), 0), -1);
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_None")));
}

// Binding a bare ID stores a texture slot and nothing else, in contrast to SetTexture, which also
// makes the companion vectors.
TEST(ShaderPropertySheetTest, RawTextureIDsGetFreshSlotsWithoutCompanions)
{
    ShaderPropertySheet sheet;
    sheet.SetTextureFromID(GetPropertyID("_MainTex"), TextureID(42), 2, 7);
    const ShaderTextureSlot* slot = sheet.FindTextureSlot(GetPropertyID("_MainTex"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureID, 42);
    EXPECT_EQ(slot->dimension, 2);
    // The declared dimension is kept apart from the bound one: binding a texture of dimension 2
    // leaves the declaration at 1.
    EXPECT_EQ(slot->declaredDimension, 1);
    EXPECT_EQ(slot->secondValue, 7);
    EXPECT_EQ(slot->multisampled, 0);
    EXPECT_EQ(slot->defaultTextureName, -1);
    // An index of -1 marks a companion that does not exist. Code that follows these indices must
    // test for it before adding the start of the vector range.
    EXPECT_EQ(slot->scaleOffsetIndex, -1);
    EXPECT_EQ(slot->hdrIndex, -1);
    EXPECT_EQ(sheet.GetKindCount(kShaderPropVector), 0);
    // The slot is the first value in the buffer, so 0 is a valid offset. Callers have to compare
    // with -1 and cannot treat 0 as missing.
    EXPECT_EQ(sheet.FindTextureOffset(GetPropertyID("_MainTex")), 0);
    EXPECT_EQ(sheet.FindTextureOffset(GetPropertyID("_Other")), -1);
    sheet.SetTextureFromID(GetPropertyID("_MainTex"), TextureID(43), 3, 0);
    EXPECT_EQ(sheet.FindTextureSlot(GetPropertyID("_MainTex"))->textureID, 43);
    // Binding a second ID reuses the slot, so the name still has one property.
    EXPECT_EQ(sheet.GetPropertyCount(), 1);
    sheet.SetBuffer(GetPropertyID("_Buffer"), 9);
    EXPECT_EQ(sheet.GetKindOfIndex(1), kShaderPropBuffer);
}

TEST(ShaderPropertySheetTest, PropertiesThatTheDescriptorCannotAddressAreRefused)
{
    ShaderPropertySheet sheet;
    LogCapture capture;
    // The sizes 0 and 1024 lie just outside the accepted range of 1 to 1023 at either end.
    EXPECT_EQ(sheet.AddProperty(GetPropertyID("_Zero"), kShaderPropFloat, 0), -1);
    EXPECT_EQ(sheet.AddProperty(GetPropertyID("_Huge"), kShaderPropFloat, 1024), -1);
    EXPECT_TRUE(capture.Contains("Shader property '_Huge' cannot be added: array size 1024 is outside 1 to 1023"));

    // 1023 matrices are 65472 bytes; value offsets have 20 bits.
    const int32_t full = GetPropertyID("_Full");
    int32_t added = 0;
    for (int i = 0; i < 20; ++i)
    {
        if (sheet.AddProperty(full, kShaderPropMatrix, 1023) >= 0)
            ++added;
    }
    // The limit applies to where a value starts, not where it ends. Sixteen arrays take 16 * 65472
    // = 1047552 bytes, so the seventeenth still starts below 1048576. An eighteenth would start at
    // 1113024, which 20 bits cannot hold.
    EXPECT_EQ(added, 17);
    EXPECT_TRUE(capture.Contains("Shader property '_Full' cannot be added: the sheet's values pass 1048576 bytes"));
    EXPECT_EQ(sheet.GetPropertyCount(), 17);
    // Setters give up quietly beyond the error.
    sheet.SetFloat(GetPropertyID("_Late"), 1.0f);
    // Even a 4-byte float would start at 1113024 now, so the setter has nowhere to put it and must
    // not leave a name without a value.
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_Late")));
}

namespace
{
// Stands in for a real texture with fixed answers. They differ from the values used when no
// texture is bound, so a test can tell which of the two reached the companions.
class FakeTexture : public ShaderTextureSource
{
public:
    TextureID GetShaderTextureID() const override { return id; }
    int32_t GetShaderTextureDimension() const override { return dimension; }
    bool IsShaderTextureMultisampled() const override { return multisampled; }
    // Describes a texture 2 wide and 4 high: the reciprocals 1/2 and 1/4 come first, then the
    // sizes themselves.
    Vector4f GetShaderTexelSize() const override { return Vector4f(0.5f, 0.25f, 2, 4); }
    Vector4f GetShaderHDRDecodeValues(bool) const override { return Vector4f(2, 1, 0, 0); }

    TextureID id{11};
    int32_t dimension = 2;
    bool multisampled = false;
};

// Turns a slot's relative companion index into a sheet index by adding the start of the vector
// range. The slot must really have that companion: -1 would address the property just before the
// vectors.
Vector4f CompanionOf(const ShaderPropertySheet& sheet, int32_t relative)
{
    return sheet.GetVector(sheet.GetKindBegin(kShaderPropVector) + relative);
}
}

// Companion indices are stored relative to the vector range so that adding a float, which moves
// the whole range, does not require rewriting the texture slots.
TEST(ShaderPropertySheetTest, TextureCompanionsStayFoundWhenFloatsShiftTheVectors)
{
    ShaderPropertySheet sheet;
    FakeTexture texture;
    // Takes relative vector index 0, so the companions start at 1. Without it, a relative index of
    // 0 could hide a missing addition.
    sheet.SetVector(GetPropertyID("_Before"), Vector4f(9, 9, 9, 9));
    ShaderTexturePropertyName mainTex(GetPropertyID("_CompTex"));
    sheet.SetTexture(mainTex, &texture);
    // The companions are ordinary named vectors: their names are the texture's name with _ST,
    // _TexelSize and _HDR appended.
    EXPECT_EQ(mainTex.scaleOffset, GetPropertyID("_CompTex_ST"));
    EXPECT_EQ(mainTex.texelSize, GetPropertyID("_CompTex_TexelSize"));
    EXPECT_EQ(mainTex.hdr, GetPropertyID("_CompTex_HDR"));
    // The slot is copied by value, so this reading stays as it was while the sheet changes below.
    const ShaderTextureSlot before = *sheet.FindTextureSlot(mainTex.name);
    EXPECT_EQ(before.textureID, 11);
    EXPECT_EQ(before.scaleOffsetIndex, 1);
    const int32_t vectorIndex = sheet.FindProperty(GetPropertyID("_CompTex_TexelSize"), kShaderPropVector);
    EXPECT_TRUE(sheet.IsCompanion(vectorIndex));
    EXPECT_FALSE(sheet.IsCompanion(sheet.FindProperty(GetPropertyID("_Before"), kShaderPropVector)));

    sheet.SetFloat(GetPropertyID("_Shift"), 1.0f);
    // The absolute index moves by one, while the relative indices in the slot still lead to the
    // same three vectors, as the reads below show.
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_CompTex_TexelSize"), kShaderPropVector), vectorIndex + 1);
    const ShaderTextureSlot after = *sheet.FindTextureSlot(mainTex.name);
    EXPECT_EQ(CompanionOf(sheet, after.scaleOffsetIndex).x, 1.0f);
    EXPECT_EQ(CompanionOf(sheet, after.texelSizeIndex).w, 4.0f);
    EXPECT_EQ(CompanionOf(sheet, after.hdrIndex).x, 2.0f);

    // Without a texture the companions take the no-texture values.
    ShaderTexturePropertyName byName(GetPropertyID("_CompTex"));
    // A second holder made from the same name ID reaches the same slot. The vector count stays at
    // 4: _Before and the three companions, now overwritten.
    sheet.SetTexture(byName, nullptr);
    const ShaderTextureSlot cleared = *sheet.FindTextureSlot(mainTex.name);
    EXPECT_EQ(cleared.textureID, 0);
    EXPECT_EQ(CompanionOf(sheet, cleared.texelSizeIndex).x, 1.0f);
    EXPECT_EQ(CompanionOf(sheet, cleared.hdrIndex).y, 1.0f);
    EXPECT_EQ(sheet.GetKindCount(kShaderPropVector), 4);

    // The legacy GUI form binds the ID and size the texture reports for GUI drawing.
    sheet.SetTextureWithScaleOffset(byName, &texture, TextureID(99), 8, 16, Vector2f(2, 2), Vector2f(0, 0));
    const ShaderTextureSlot gui = *sheet.FindTextureSlot(mainTex.name);
    EXPECT_EQ(gui.textureID, 99);
    // The passed ID 99 and the size 8 by 16 win over what the texture object reports (11, and 2 by
    // 4): 1/8 = 0.125 in x and the height 16 in w.
    EXPECT_EQ(CompanionOf(sheet, gui.texelSizeIndex).x, 0.125f);
    EXPECT_EQ(CompanionOf(sheet, gui.texelSizeIndex).w, 16.0f);
    EXPECT_EQ(CompanionOf(sheet, gui.scaleOffsetIndex).x, 2.0f);
}

TEST(ShaderPropertySheetTest, BindingsByIDAndPreparedDataClearLikeNoTextureWithoutAnID)
{
    ShaderPropertySheet sheet;
    ShaderTexturePropertyName tex(GetPropertyID("_ByIDTex"));
    const Vector4f noTexel(1, 1, 1, 1), noHDR(1, 1, 0, 0);
    struct Case
    {
        int32_t id;
        int32_t dimension;
        Vector4f texel;
    };
    // A 2D texture known by ID and sizes; ID 0 is no texture.
    const Case byID[] = {{7, 2, Vector4f(0.25f, 0.5f, 4, 2)}, {0, 0, noTexel}};
    for (const Case& c : byID)
    {
        sheet.SetTexture2DFromID(tex, TextureID(c.id), 4, 2, 0.25f, 0.5f);
        const ShaderTextureSlot slot = *sheet.FindTextureSlot(tex.name);
        EXPECT_EQ(slot.textureID, c.id);
        EXPECT_EQ(slot.dimension, c.dimension);
        EXPECT_EQ(CompanionOf(sheet, slot.texelSizeIndex), c.texel) << c.id;
        // The HDR values are the neutral ones for ID 7 as well, since this call receives no decode
        // values.
        EXPECT_EQ(CompanionOf(sheet, slot.hdrIndex), noHDR) << c.id;
    }

    ShaderTextureSlotData prepared;
    prepared.texture = TextureID(12);
    prepared.dimension = 4;
    prepared.secondValue = 3;
    prepared.multisampled = 1;
    prepared.texelSize = Vector4f(0.5f, 0.5f, 2, 2);
    prepared.hdr = Vector4f(2, 1, 0, 0);
    // Only the ID differs from the prepared data. Dimension, second value, sample flag and both
    // vectors stay filled in, so the clearing can come from the ID alone.
    ShaderTextureSlotData withoutID = prepared;
    withoutID.texture = TextureID(0);
    struct DataCase
    {
        const ShaderTextureSlotData* data;
        ShaderTextureSlot expected;
        Vector4f texel, hdr;
    };
    // Just the four fields compared in the loop are filled in; the companion indices of the real
    // slot are not compared with this one.
    ShaderTextureSlot bound;
    bound.textureID = 12;
    bound.dimension = 4;
    bound.secondValue = 3;
    bound.multisampled = 1;
    const ShaderTextureSlot cleared;
    // Bound and cleared rows alternate, so each clearing row has real values to remove, and the
    // third row shows that a cleared slot can be bound again.
    const DataCase cases[] = {
        {&prepared, bound, prepared.texelSize, prepared.hdr},
        {&withoutID, cleared, noTexel, noHDR},
        {&prepared, bound, prepared.texelSize, prepared.hdr},
        {nullptr, cleared, noTexel, noHDR},
    };
    for (const DataCase& c : cases)
    {
        sheet.SetTextureFromSlotData(tex, c.data);
        const ShaderTextureSlot slot = *sheet.FindTextureSlot(tex.name);
        EXPECT_EQ(slot.textureID, c.expected.textureID);
        EXPECT_EQ(slot.dimension, c.expected.dimension);
        EXPECT_EQ(slot.secondValue, c.expected.secondValue);
        EXPECT_EQ(slot.multisampled, c.expected.multisampled);
        EXPECT_EQ(CompanionOf(sheet, slot.texelSizeIndex), c.texel);
        EXPECT_EQ(CompanionOf(sheet, slot.hdrIndex), c.hdr);
    }
    // One slot and its three companions throughout.
    EXPECT_EQ(sheet.GetKindCount(kShaderPropTexture), 1);
    EXPECT_EQ(sheet.GetKindCount(kShaderPropVector), 3);
}

// Scale and offset are judged as two separate pairs. A pair snaps to its default, 1 for scale and
// 0 for offset, if both of its components are near it; otherwise both are stored exactly as given.
TEST(ShaderPropertySheetTest, ScaleAndOffsetSnapOnlyWhenBothComponentsAreNearTheirDefault)
{
    ShaderPropertySheet sheet;
    ShaderTexturePropertyName tex(GetPropertyID("_SnapTex"));
    struct Case
    {
        Vector2f scale;
        Vector2f offset;
        Vector4f stored;
    };
    // In the second row the y scale of 2 keeps the x scale at 1.0000005, although that x alone
    // would be near enough. The fourth row does the same for the offset, where 0.5 protects
    // 0.0000005.
    const Case cases[] = {
        {Vector2f(1.0000005f, 1), Vector2f(0, 0), Vector4f(1, 1, 0, 0)},
        {Vector2f(1.0000005f, 2), Vector2f(0, 0), Vector4f(1.0000005f, 2, 0, 0)},
        {Vector2f(1, 1), Vector2f(0.0000005f, 0), Vector4f(1, 1, 0, 0)},
        {Vector2f(1, 1), Vector2f(0.0000005f, 0.5f), Vector4f(1, 1, 0.0000005f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        sheet.SetTextureScaleOffset(tex, c.scale, c.offset);
        // The first row runs on an empty sheet, so setting a scale and offset must itself create
        // the slot and its companions, or this dereference would fail.
        const Vector4f st = CompanionOf(sheet, sheet.FindTextureSlot(tex.name)->scaleOffsetIndex);
        // Exact comparison is needed: 1.0000005f is four float steps above 1, which
        // EXPECT_FLOAT_EQ would accept as equal, hiding whether the value snapped.
        EXPECT_EQ(st.x, c.stored.x);
        EXPECT_EQ(st.y, c.stored.y);
        EXPECT_EQ(st.z, c.stored.z);
        EXPECT_EQ(st.w, c.stored.w);
    }
    // Component 2 is z, the x offset. The w value of 0.5 comes from the last row of the table and
    // must survive a write to its neighbour.
    sheet.SetTextureScaleOffsetComponent(tex, 2, 0.25f);
    EXPECT_EQ(CompanionOf(sheet, sheet.FindTextureSlot(tex.name)->scaleOffsetIndex).z, 0.25f);
    EXPECT_EQ(CompanionOf(sheet, sheet.FindTextureSlot(tex.name)->scaleOffsetIndex).w, 0.5f);
}

TEST(ShaderPropertySheetTest, AMismatchedDimensionIsReportedAndBoundAnyway)
{
    ShaderPropertySheet sheet;
    ShaderTexturePropertyName tex(GetPropertyID("_VolumeTex"));
    ShaderTextureDefault declared;
    declared.dimension = 2;
    declared.defaultTextureName = "white";
    sheet.AddTextureProperty(tex, &declared);
    // The field is signed and the expected value has its top bit set, so the cast lets the two be
    // compared as the same unsigned pattern.
    EXPECT_EQ(uint32_t(sheet.FindTextureSlot(tex.name)->defaultTextureName), 0xC0000000u);
    EXPECT_EQ(sheet.FindTextureSlot(tex.name)->declaredDimension, 2);
    FakeTexture volume;
    volume.dimension = 3;
    LogCapture capture;
    sheet.SetTexture(tex, &volume);
    EXPECT_TRUE(capture.Contains("Error assigning 3D texture to 2D texture property '_VolumeTex': Dimensions must match"));
    // The error is a report, not a refusal: the slot takes the ID and dimension of the 3D texture.
    EXPECT_EQ(sheet.FindTextureSlot(tex.name)->textureID, 11);
    EXPECT_EQ(sheet.FindTextureSlot(tex.name)->dimension, 3);

    // A destroyed texture leaves its slots with ID 0 and everything else.
    ShaderTexturePropertyName other(GetPropertyID("_OtherTex"));
    sheet.SetTexture(other, &volume);
    // Works from the ID alone, without property names, and has to reach both slots that hold 11.
    sheet.ClearTextureID(TextureID(11));
    EXPECT_EQ(sheet.FindTextureSlot(tex.name)->textureID, 0);
    EXPECT_EQ(sheet.FindTextureSlot(other.name)->textureID, 0);
    EXPECT_EQ(sheet.FindTextureSlot(other.name)->dimension, 3);
}

TEST(ShaderPropertySheetTest, FlatCopiesReadInPlaceHashAndLookUpLikeTheirSheet)
{
    ShaderPropertySheet empty;
    // An empty sheet has the fixed hash 0, and the filled sheet below is expected to differ from
    // it.
    EXPECT_EQ(empty.ComputeHash(), 0);
    EXPECT_EQ(empty.GetLayoutHash(), 0);

    ShaderPropertySheet sheet;
    FakeTexture texture;
    sheet.SetFloat(GetPropertyID("_FlatF"), 0.5f);
    sheet.SetVector(GetPropertyID("_FlatV"), Vector4f(1, 2, 3, 4));
    sheet.SetMatrix(GetPropertyID("_FlatM"), Matrix4x4f());
    ShaderTexturePropertyName tex(GetPropertyID("_FlatTex"));
    sheet.SetTexture(tex, &texture);
    const int32_t hash = sheet.ComputeHash();
    EXPECT_NE(hash, 0);
    const int32_t layout = sheet.GetLayoutHash();

    std::vector<uint8_t> block(sheet.GetFlatSize());
    // On top of the values come 8 bytes per property and a fixed 32. The sheet has seven
    // properties, the four set by name and three companions, so that part is 56 + 32 = 88 bytes.
    EXPECT_EQ(block.size(), sheet.GetValueBuffer().size() + 8 * size_t(sheet.GetPropertyCount()) + 32);
    sheet.WriteFlat(block.data());
    ShaderPropertySheet flat;
    ASSERT_TRUE(flat.ReadFlatInPlace(block.data(), block.size()));
    // Read before ComputeHash is called on the flat sheet, so this hash arrived with the block.
    // Computing it afresh two lines below must give the same number.
    EXPECT_EQ(flat.GetFullHash(), hash);
    EXPECT_EQ(flat.GetLayoutHash(), layout);
    EXPECT_EQ(flat.ComputeHash(), hash);
    EXPECT_EQ(flat.GetFloat(flat.FindProperty(GetPropertyID("_FlatF"), kShaderPropFloat)), 0.5f);
    EXPECT_EQ(flat.GetVector(flat.FindProperty(GetPropertyID("_FlatV"), kShaderPropVector)).w, 4.0f);
    EXPECT_EQ(flat.FindTextureSlot(tex.name)->textureID, 11);
    EXPECT_EQ(flat.FindProperty(GetPropertyID("_Absent"), kShaderPropFloat), -1);

    // A changed value changes the full hash but not the layout hash.
    sheet.SetFloat(GetPropertyID("_FlatF"), 0.25f);
    // GetFullHash returns a stored result, so the hash is computed again after the change before
    // it is read.
    sheet.ComputeHash();
    EXPECT_NE(sheet.GetFullHash(), hash);
    EXPECT_EQ(sheet.GetLayoutHash(), layout);

    // A block that is not a flat sheet is refused.
    std::vector<uint8_t> broken = block;
    // Forty bytes cannot hold even the 88 that seven properties need before their values, so the
    // stated contents do not fit in the given size.
    broken.resize(40);
    EXPECT_FALSE(flat.ReadFlatInPlace(broken.data(), broken.size()));
    // A refused block also drops what the sheet held before; it does not go on showing the
    // earlier, valid block.
    EXPECT_TRUE(flat.IsEmpty());

    // Copying a texture property brings its companions.
    ShaderPropertySheet copy;
    copy.SetFloat(GetPropertyID("_CopyFirst"), 1.0f);
    copy.SetVector(GetPropertyID("_CopyVector"), Vector4f());
    ShaderTexturePropertyName copied(GetPropertyID("_FlatTex"));
    copy.CopyTextureProperty(copied, sheet);
    const ShaderTextureSlot* slot = copy.FindTextureSlot(copied.name);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureID, 11);
    // _CopyVector is relative vector 0 in the target, so the companions copied along start at 1.
    EXPECT_EQ(slot->scaleOffsetIndex, 1);
    EXPECT_EQ(CompanionOf(copy, slot->texelSizeIndex).z, 2.0f);
    EXPECT_TRUE(copy.IsCompanion(copy.GetKindBegin(kShaderPropVector) + slot->hdrIndex));
}

TEST(ShaderPropertySheetTest, SharedSheetsLiveUntilTheirLastRelease)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempAlloc);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetDrawFlag(), 1);
    // The count goes from 1 to 2 and back, so the first Release must leave the sheet usable for
    // the write that follows.
    sheet->AddRef();
    sheet->Release();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->SetFloat(GetPropertyID("_Owned"), 1.0f);
    // Drops the creator's reference, the last one. The pointer must not be used after this.
    sheet->Release();
}

TEST(ShaderPropertySheetTest, FloatAndVectorOffsetsPointAtTheirValues)
{
    ShaderPropertySheet sheet;
    EXPECT_EQ(sheet.FindFloatOffset(5), -1) << "a sheet without names";
    EXPECT_EQ(sheet.FindVectorOffset(5), -1);
    // The vector goes in first and takes bytes 0 to 15; the floats follow at 16 and 20. By index
    // the order is the reverse, floats before the vector, so an index mistaken for an offset would
    // read the wrong value.
    sheet.SetVector(7, Vector4f(1, 2, 3, 4));
    sheet.SetFloat(5, 0.5f);
    sheet.SetFloat(6, 1.5f);
    struct Case
    {
        int32_t name;
        bool vector;
        float first;
    };
    const Case cases[] = {{5, false, 0.5f}, {6, false, 1.5f}, {7, true, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t offset = c.vector ? sheet.FindVectorOffset(c.name) : sheet.FindFloatOffset(c.name);
        // Stops the test on a miss, since adding -1 to the buffer's start would read in front of
        // it.
        ASSERT_GE(offset, 0);
        float value = 0;
        // Offsets count bytes from the start of the value buffer; copying the bytes out reads the
        // float without casting the byte pointer.
        std::memcpy(&value, sheet.GetValueBuffer().data() + offset, sizeof(value));
        EXPECT_EQ(value, c.first);
        // The other kind's search does not find it.
        EXPECT_EQ(c.vector ? sheet.FindFloatOffset(c.name) : sheet.FindVectorOffset(c.name), -1);
    }
}

TEST(ShaderPropertySheetTest, FloatAndVectorEntriesAreFoundOnlyInTheirOwnKind)
{
    ShaderPropertySheet sheet;
    EXPECT_EQ(sheet.FindFloat(5), -1) << "a sheet without properties";
    EXPECT_EQ(sheet.FindVector(5), -1);
    sheet.SetVector(7, Vector4f(1, 2, 3, 4));
    sheet.SetFloat(5, 0.5f);
    sheet.SetFloat(6, 1.5f);
    // Added after the floats, yet indexed directly after the other vector: names 5 and 6 stand at
    // 0 and 1, names 7 and 8 at 2 and 3.
    sheet.SetVector(8, Vector4f(5, 6, 7, 8));
    struct Case
    {
        int32_t name;
        bool vector;
        float first;
    };
    const Case cases[] = {{5, false, 0.5f}, {6, false, 1.5f}, {7, true, 1.0f}, {8, true, 5.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t index = c.vector ? sheet.FindVector(c.name) : sheet.FindFloat(c.name);
        ASSERT_GE(index, 0);
        // Both searches return an index into the whole sheet, not one counted within the kind, so
        // it goes straight to the getter.
        EXPECT_EQ(c.vector ? sheet.GetVector(index).x : sheet.GetFloat(index), c.first);
        EXPECT_EQ(c.vector ? sheet.FindFloat(c.name) : sheet.FindVector(c.name), -1);
    }
    // Unlike the first lookups, this one searches a filled float range and must run off its end
    // without a match.
    EXPECT_EQ(sheet.FindFloat(9), -1) << "an absent name";
}
