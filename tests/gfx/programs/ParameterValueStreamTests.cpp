/*
 * Checks the byte stream that carries a program's parameter values, and the patches that record
 * which of its bytes came from outside the local sheet. The fixture declares one program and
 * splits its values between a local and a global sheet; the tests write streams and compare them
 * with bytes built by hand, read bindings out of them or play them back into a recording device.
 * The blocks follow a fixed order: global values, one block for each constant buffer, textures,
 * buffers, samplers. Nothing in the stream says where a block starts, so a reader has to walk them
 * in that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/GfxTestSupport.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "support/LogCapture.h"

namespace
{
// Expected stream bytes, built by hand.
class Bytes
{
public:
    // The setters append the value's bytes as they lie in memory and return the object, so a chain
    // reads in stream order, and Size() taken between two chains is the offset of whatever is
    // appended next.
    Bytes& U32(uint32_t value) { return Raw(&value, 4); }
    Bytes& I32(int32_t value) { return Raw(&value, 4); }
    Bytes& F(float value) { return Raw(&value, 4); }
    Bytes& Vec(float x, float y, float z, float w)
    {
        const float v[4] = {x, y, z, w};
        return Raw(v, 16);
    }
    Bytes& Mat(const Matrix4x4f& m) { return Raw(m.m_Data, 64); }
    Bytes& Zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // Packs the element count into the upper half and the parameter's index within its block into
    // the lower: three elements of parameter 2 give 0x00030002. A block ends with the word 0xFFFF,
    // whose count is zero, so it can't be mistaken for an entry of one or more elements.
    Bytes& Entry(uint32_t count, uint32_t index) { return U32((count << 16) | index); }
    Bytes& U64(uint64_t value) { return Raw(&value, 8); }
    size_t Size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;

private:
    Bytes& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
};

// Drops the bytes that were in the output before the write, so a stream appended to existing data
// can be compared on its own.
std::vector<uint8_t> Tail(const dynamic_array<uint8_t>& output, size_t from)
{
    return std::vector<uint8_t>(output.begin() + from, output.end());
}

// A program whose global values sort into a known order: _Gloss (scalar), _Time (two
// columns), _Arr (three columns, array of 3), _Color (four columns), _Mat (matrix). The
// ordinary buffer holds _CBFloat and _InCB, the instancing buffer _InstColor[2], the built-in
// buffer _StereoVec.
class ParameterValueStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The parameters are added in an order other than the sorted one, so the indices expected
        // in the streams (_Gloss 0 up to _Mat 4) don't come from the order of these calls.
        params.AddSerializedMatrixParam("_Mat", 0, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
        params.AddVectorParam("_Color", 64, 0, kShaderParamFloat, 4, -1, -1, nullptr);
        params.AddVectorParam("_Arr", 80, 3, kShaderParamFloat, 3, -1, -1, nullptr);
        params.AddVectorParam("_Time", 128, 0, kShaderParamFloat, 2, -1, -1, nullptr);
        params.AddVectorParam("_Gloss", 144, 0, kShaderParamFloat, 1, -1, -1, nullptr);
        params.AddConstantBuffer("CB0", 20, 0, kConstantBufferOrdinary);
        // The 0 after the column count ties the value to CB0; the -1 in the calls above means no
        // buffer. _InCB takes bytes 0 to 15 and _CBFloat 16 to 19, which together fill the 20
        // bytes of CB0.
        params.AddVectorParam("_InCB", 0, 0, kShaderParamFloat, 4, 0, -1, nullptr);
        params.AddVectorParam("_CBFloat", 16, 0, kShaderParamFloat, 1, 0, -1, nullptr);
        params.AddConstantBuffer("TolvaInstancingProps", 32, 1, kConstantBufferInstancing);
        params.AddVectorParam("_InstColor", 0, 2, kShaderParamFloat, 4, 1, -1, nullptr);
        params.AddConstantBuffer("TolvaStereoGlobals", 16, 2, kConstantBufferBuiltin);
        params.AddVectorParam("_StereoVec", 0, 0, kShaderParamFloat, 4, 2, -1, nullptr);
        params.AddTextureParam("_MainTex", 0, -1, false, 2, nullptr);
        params.AddTextureParam("_Missing", 1, 3, false, 2, nullptr);
        params.AddBufferParam("_Rw", 5, -1, nullptr);
        params.AddSampler(0x0000000500000002ull);
        params.SealParameters();

        // These three values are the local ones. _Time is left to the device's built-in values,
        // and _Mat, _CBFloat and _Missing are in neither sheet, so they exercise the defaults.
        local.SetFloat(GetPropertyID("_Gloss"), 0.5f);
        local.SetVector(GetPropertyID("_Color"), Vector4f(1, 2, 3, 4));
        local.SetTextureFromID(GetPropertyID("_MainTex"), TextureID(7), 2, 0);

        // Set although no expected stream contains it: the built-in buffer is skipped because of
        // its kind, not for want of a value.
        global.SetVector(GetPropertyID("_StereoVec"), Vector4f(6, 6, 6, 6));
        // One element for a parameter declared with three, so the two kinds of stream differ: the
        // full one pads to three, the sheet's own one writes a single element.
        const Vector4f nine(9, 9, 9, 9);
        global.SetArrayProperty(GetPropertyID("_Arr"), kShaderPropVector, &nine, 1);
        global.SetVector(GetPropertyID("_InCB"), Vector4f(5, 6, 7, 8));
        global.SetBuffer(GetPropertyID("_Rw"), 77);
        const Vector4f instanceColors[2] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1)};
        global.SetArrayProperty(GetPropertyID("_InstColor"), kShaderPropVector, instanceColors, 2);
    }

    GpuProgramParamSet params;
    ShaderPropertySheet local{kMemTempAlloc};
    ShaderPropertySheet global{kMemTempAlloc};
};

// sourceIndex is the value's place in its source: an index into the global sheet, a built-in index
// such as 74 for _Time, or -1 when a default was written. sourceCount is what the source holds and
// elementCount what the stream has room for, 1 and 3 for _Arr. Unit and sampler stay 0 for
// anything but a texture.
void ExpectPatch(const ValuePatch& patch, uint64_t offset, const char* name, int32_t sourceIndex, uint16_t sourceCount,
                 uint16_t elementCount, int32_t unit = 0, uint16_t sampler = 0)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(patch.streamOffset, offset);
    EXPECT_EQ(patch.name, GetPropertyID(name));
    EXPECT_EQ(patch.sourceIndex, sourceIndex);
    EXPECT_EQ(patch.sourceCount, sourceCount);
    EXPECT_EQ(patch.elementCount, elementCount);
    EXPECT_EQ(patch.textureUnit, unit);
    EXPECT_EQ(patch.samplerIndex, sampler);
}
}

TEST_F(ParameterValueStreamTest, TheFullStreamGivesEveryParameterAnEntryAndPatchesWhatIsNotLocal)
{
    // WriteValueStream() isn't handed any built-in values; _Time reaches it through the main
    // device, so this device has to exist before the write.
    ScopedMainRecordingDevice device;
    device.Get().GetBuiltinParamValues().vectors[74] = Vector4f(10, 20, 30, 40);

    dynamic_array<uint8_t> output(kMemTempAlloc);
    // The output isn't empty at the start. The write has to append, leave these eight bytes alone
    // and count patch offsets from its own first byte plus the base of 1000: _Time's value lies 12
    // bytes into the stream, so its patch says 1012, not 1020.
    output.resize_initialized(8, uint8_t(0xAB));
    ValuePatchSet patches;
    bool usedDefault = false;
    params.WriteValueStream(&local, &global, output, 1000, &patches, &usedDefault);

    Bytes expected;
    expected.Entry(1, 0).F(0.5f);
    expected.Entry(1, 1);
    const size_t timeAt = expected.Size();
    // _Time has two columns but takes a full 16-byte vector in the stream; a scalar such as _Gloss
    // takes 4 bytes.
    expected.Vec(10, 20, 30, 40);
    expected.Entry(3, 2);
    const size_t arrAt = expected.Size();
    // Three elements need 48 bytes: the one the global sheet holds, then zeros for the two it
    // lacks.
    expected.Vec(9, 9, 9, 9).Zeros(32);
    expected.Entry(1, 3).Vec(1, 2, 3, 4);
    expected.Entry(1, 4);
    const size_t matAt = expected.Size();
    expected.Mat(Matrix4x4f()).U32(0xFFFF);
    // The ordinary buffer: _CBFloat (default 0), then _InCB from the global sheet.
    expected.Entry(1, 0);
    const size_t cbFloatAt = expected.Size();
    expected.F(0.0f).Entry(1, 1);
    const size_t inCBAt = expected.Size();
    expected.Vec(5, 6, 7, 8).U32(0xFFFF);
    // The instancing and built-in buffers are written by the device.
    expected.U32(0xFFFF).U32(0xFFFF);
    // Two bindings follow the count, each as bind point, sampler bind point, multisampled flag and
    // texture ID. _Missing still gets its 16 bytes, with ID 0, so a patch has a place to point at.
    expected.U32(2).I32(0).I32(-1).I32(0).I32(7);
    const size_t missingAt = expected.Size();
    expected.I32(1).I32(3).I32(0).I32(0);
    expected.U32(0);
    const size_t rwAt = expected.Size();
    // After the buffer's value, -1 ends the buffer block. The sampler block is a count followed by
    // the sampler's 64-bit value just as it was added.
    expected.U32(77).I32(-1).U32(1).U64(0x0000000500000002ull);

    EXPECT_EQ(Tail(output, 8), expected.bytes);
    EXPECT_EQ(output[7], 0xAB);
    // valuesSize is an upper bound: the stream may be shorter but not longer.
    EXPECT_LE(output.size() - 8, size_t(params.valuesSize));
    EXPECT_TRUE(usedDefault);

    ASSERT_EQ(patches.lists[kValuePatchFloats].size(), 1u);
    ExpectPatch(patches.lists[kValuePatchFloats][0], 1000 + cbFloatAt, "_CBFloat", -1, 1, 1);
    ASSERT_EQ(patches.lists[kValuePatchVectors].size(), 3u);
    ExpectPatch(patches.lists[kValuePatchVectors][0], 1000 + timeAt, "_Time", 74, 1, 1);
    ExpectPatch(patches.lists[kValuePatchVectors][1], 1000 + arrAt, "_Arr", global.FindProperty(GetPropertyID("_Arr"), kShaderPropVector), 1, 3);
    ExpectPatch(patches.lists[kValuePatchVectors][2], 1000 + inCBAt, "_InCB", global.FindProperty(GetPropertyID("_InCB"), kShaderPropVector), 1, 1);
    ASSERT_EQ(patches.lists[kValuePatchMatrices].size(), 1u);
    ExpectPatch(patches.lists[kValuePatchMatrices][0], 1000 + matAt, "_Mat", -1, 1, 1);
    // The local texture makes no patch; the default one only raises the flag.
    EXPECT_TRUE(patches.lists[kValuePatchTextures].empty());
    ASSERT_EQ(patches.lists[kValuePatchBuffers].size(), 1u);
    ExpectPatch(patches.lists[kValuePatchBuffers][0], 1000 + rwAt, "_Rw", global.FindProperty(GetPropertyID("_Rw"), kShaderPropBuffer), 1, 1);
    // A counter sums the elements of its list, not the patches: the three vector patches stand for
    // 1 + 3 + 1 = 5 vectors.
    const uint64_t counters[kValuePatchListCount] = {1, 5, 1, 0, 1};
    for (int i = 0; i < kValuePatchListCount; ++i)
        EXPECT_EQ(patches.counters[i], counters[i]) << i;

    // A texture from the global sheet is patched with its unit and sampler.
    ShaderPropertySheet withGlobalTexture(kMemTempAlloc, global);
    withGlobalTexture.SetTextureFromID(GetPropertyID("_Missing"), TextureID(9), 2, 0);
    patches.Clear();
    output.clear();
    params.WriteValueStream(&local, &withGlobalTexture, output, 0, &patches, nullptr);
    ASSERT_EQ(patches.lists[kValuePatchTextures].size(), 1u);
    // missingAt still holds, because giving _Missing a texture changes the contents of its binding
    // and not the length of anything before it. The offset is that of the binding's first word,
    // not of the texture ID inside it.
    ExpectPatch(patches.lists[kValuePatchTextures][0], missingAt, "_Missing",
                withGlobalTexture.FindProperty(GetPropertyID("_Missing"), kShaderPropTexture), 1, 1, 1, 3);
    EXPECT_EQ(patches.counters[kValuePatchTextures], 1u);
}

TEST_F(ParameterValueStreamTest, TheSheetStreamHoldsOnlyWhatTheSheetHas)
{
    dynamic_array<uint8_t> output(kMemTempAlloc);
    params.WriteSheetValueStream(global, output);

    // Parameters the sheet lacks get no entry, yet the indices stay those of the full stream: _Arr
    // is still 2 with nothing before it.
    Bytes expected;
    // _Arr: the sheet's one element, not the declared three.
    expected.Entry(1, 2).Vec(9, 9, 9, 9).U32(0xFFFF);
    expected.Entry(1, 1).Vec(5, 6, 7, 8).U32(0xFFFF);
    // The instancing buffer gets its full block here; the built-in buffer only its end.
    expected.Entry(2, 0).Vec(1, 0, 0, 1).Vec(0, 1, 0, 1).U32(0xFFFF);
    expected.U32(0xFFFF);
    expected.U32(0);
    // The last word is a sampler count of 0: the program's sampler isn't part of a sheet's stream.
    expected.U32(0).U32(77).I32(-1).U32(0);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.end()), expected.bytes);

    // A texture is written when the sheet holds it with an ID and a matching dimension.
    output.clear();
    ShaderPropertySheet textures(kMemTempAlloc);
    textures.SetTextureFromID(GetPropertyID("_MainTex"), TextureID(7), 2, 0);
    // _Missing is declared with dimension 2, so a texture of dimension 3 is left out and the count
    // below is 1.
    textures.SetTextureFromID(GetPropertyID("_Missing"), TextureID(8), 3, 0);
    params.WriteSheetValueStream(textures, output);
    Bytes textureBlock;
    // The four empty value blocks still write their end words, which lets a reader count its way
    // to the textures.
    textureBlock.U32(0xFFFF).U32(0xFFFF).U32(0xFFFF).U32(0xFFFF);
    textureBlock.U32(1).I32(0).I32(-1).I32(0).I32(7).I32(-1).U32(0);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.end()), textureBlock.bytes);
}

TEST_F(ParameterValueStreamTest, TextureAndSamplerBlocksReachTheDevice)
{
    GfxDeviceRecording device;
    dynamic_array<uint8_t> output(kMemTempAlloc);
    // Null for the patches and the flag asks for the bytes alone.
    params.WriteValueStream(&local, &global, output, 0, nullptr, nullptr);
    // Skip the value blocks: the texture block follows the fourth end marker.
    const uint8_t* position = output.data();
    // Walks word by word and stops just after the fourth end word, one for the global values and
    // three for the constant buffers. Values and markers are looked at alike, so this holds as
    // long as no value in the fixture has the bit pattern 0xFFFF.
    for (int ends = 0; ends < 4; position += 4)
    {
        uint32_t word;
        std::memcpy(&word, position, 4);
        ends += word == 0xFFFF ? 1 : 0;
    }
    device.ClearCalls();
    position = ApplyTextureBlock(position, device, kShaderFragment);
    position += 8 + 4; // the buffer entry and its end
    // Each apply call returns the position after its block, so the calls must run in stream order,
    // and this last one has to stop exactly at the end of the output.
    position = ApplySamplerBlock(position, device, kShaderFragment);
    EXPECT_EQ(position, output.data() + output.size());
    ASSERT_EQ(device.GetCalls().size(), 2u);
    // 0:7 is _MainTex at bind point 0 with texture 7; 1:0 is _Missing at bind point 1 with no
    // texture.
    EXPECT_EQ(device.GetCallTexts()[0], "SetTextures(2, 2, \"0:7 1:0\")");
    EXPECT_EQ(device.GetCalls()[1].name, "SetTexturesHook");
    EXPECT_EQ(device.GetCalls()[1].arguments.substr(0, 5), "2, 1,");
}

TEST(ParameterValueStreamMultisampleTest, AMultisampleMismatchBindsTheDefaultTextureWithAnError)
{
    RecordingGfxServices services;
    GpuProgramParamSet params;
    params.AddTextureParam("_MS", 0, -1, true, 2, nullptr);
    params.AddTextureParam("_Plain", 1, -1, false, 2, nullptr);
    params.SealParameters();
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetTextureFromID(GetPropertyID("_MS"), TextureID(3), 2, 0);
    sheet.SetTextureFromID(GetPropertyID("_Plain"), TextureID(4), 2, 0);
    // Makes sure that the sheet really holds the plain texture before the bindings made from it
    // are judged.
    const int32_t plain = sheet.FindTextureOffset(GetPropertyID("_Plain"));
    ShaderTextureSlot slot;
    std::memcpy(&slot, sheet.GetValueBuffer().data() + plain, sizeof(slot));
    ASSERT_EQ(slot.textureID, 4);

    LogCapture capture;
    dynamic_array<uint8_t> output(kMemTempAlloc);
    params.WriteSheetValueStream(sheet, output);
    EXPECT_TRUE(capture.Contains("A non-multisampled texture being bound to a multisampled sampler. Disabling in order "
                                 "to avoid undefined behavior. Please enable the bindMS flag on the texture."));
    // The bindings: _MS falls back to the (absent) default texture with the texture's own
    // (plain) state; _Plain keeps its own.
    GfxTextureBinding bindings[2];
    // The eight bytes skipped are the end word of the empty global block and the texture count;
    // with no constant buffers declared, nothing else comes first.
    std::memcpy(bindings, output.data() + 8, sizeof(bindings));
    EXPECT_EQ(bindings[0].texture.m_ID, 0);
    EXPECT_EQ(bindings[0].multisampled, 0);
    EXPECT_EQ(bindings[1].texture.m_ID, 4);
}
