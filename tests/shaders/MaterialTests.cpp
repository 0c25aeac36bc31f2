/*
 * Tests a material through its shared data record, a reference-counted object that holds the built
 * property sheet, keywords, tags and hashes. Setters write to the material, which moves to another
 * record when someone else still holds the current one, so an acquired record stays as it was.
 * Later tests follow that record through property builds, lazy hash updates, applying a pass,
 * shutdown and the loss of the shader. The last part checks the serialized byte layout against
 * streams built by hand, in both byte orders and with fields left out, and the checksum over the
 * saved values. Tests that acquire a record must release it themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "ShaderObjectTestSupport.h"
#include "ShadersTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "shaders/material/Material.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/shader/Shader.h"
#include "support/LogCapture.h"

namespace
{
// Gives each test an error shader and a small lit shader with one pass and four declared
// properties. Tests rely on the declared defaults, such as 0.5 for _Glossiness, and on _ZWrite
// being tied to the pass state.
class MaterialTest : public ShaderObjectTest
{
protected:
    MaterialTest()
    {
        MakeErrorShader();
        SerializedPass pass = MakeTestPass("P", "vs", "fs");
        // Binding the depth write state to a property makes _ZWrite the one declared float that
        // changes the pass state. The hash test depends on this difference between _ZWrite and
        // _Glossiness.
        pass.m_State.zWrite.name = GetPropertyID("_ZWrite");
        pass.m_State.zWrite.val = 1.0f;
        SerializedShader source = MakeOneSubShaderSource("Test/Lit", {pass});
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_Color", 0, 1, 0, 0, 1));
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_Glossiness", 2, 0.5f));
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_ZWrite", 2, 1.0f));
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_MainTex", 4));
        m_Shader = MakeShader("Test/Lit", source);
    }

    // Accepts a null shader too, in which case the material ends up with the error shader. The
    // instance ID is recorded, not the pointer, so the list itself keeps no address of a material.
    Material* Make(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
    // For materials that were not created through Make, such as renderer instances and objects
    // from Object::Produce. It returns its argument so that it can wrap the creating call.
    Material* Track(Material* material)
    {
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
    // Reads straight from a record's sheet, past the material, so a held record and the current
    // one can be compared. A missing property gives -1000, a value no test stores, so it cannot
    // pass for a real 0.
    static float SheetFloat(const SharedMaterialData& record, const char* name)
    {
        const int32_t index = record.properties.FindProperty(GetPropertyID(name), kShaderPropFloat);
        return index >= 0 ? record.properties.GetFloat(index) : -1000.0f;
    }

    // Set by the constructor and shared by the materials of one test, so a test that destroys a
    // shader makes its own instead.
    Shader* m_Shader = nullptr;
};

// Builds a serialized string: a four-byte length in host order, the characters without their
// terminator, then zeros up to a multiple of four. "Opaque" takes 4 + 6 = 10 bytes and is padded
// to 12; "M" takes 5 and is padded to 8.
std::vector<uint8_t> String(const char* text)
{
    std::vector<uint8_t> out;
    const int32_t length = int32_t(std::strlen(text));
    out.resize(4);
    std::memcpy(out.data(), &length, 4);
    out.insert(out.end(), text, text + length);
    // The padding counts from the start of this string, so the result fits a stream only where
    // that stream is itself at a multiple of four.
    while (out.size() % 4 != 0)
        out.push_back(0);
    return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }
// Appends the bytes as they lie in memory, in host order and without any alignment. T must be a
// plain value; the callers name it explicitly so that a literal 0 gets the width the layout needs.
template<class T>
void AppendValue(std::vector<uint8_t>& out, T value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Every multi-byte value of a stream swapped, field by field as the layout gives them.
struct SwappedWriter
{
    std::vector<uint8_t> out;
    // Swapping relative to the host gives the opposite byte order on any machine. On a
    // little-endian host the value 5 is written as 0, 0, 0, 5.
    void Int(uint32_t v) { AppendValue(out, __builtin_bswap32(v)); }
    // Only the length is swapped, since single characters have no byte order. The padding here
    // counts the whole stream, which keeps the next field at a multiple of four.
    void Str(const char* text)
    {
        const uint32_t length = uint32_t(std::strlen(text));
        Int(length);
        out.insert(out.end(), text, text + length);
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
};
} // namespace

// Copy on write: a setter must not change a record that somebody else has acquired.
TEST_F(MaterialTest, AcquiredRecordsKeepTheirValuesWhenTheMaterialChanges)
{
    Material* material = Make(m_Shader);
    SharedMaterialData* first = material->AcquireSharedMaterialData();
    SharedMaterialData* second = material->AcquireSharedMaterialData();
    // Acquiring hands out the same record while nothing is written, so two calls cost two
    // references and no copy.
    ASSERT_EQ(first, second);
    // One reference belongs to the material and two to the calls above.
    EXPECT_EQ(first->GetRefCount(), 3);
    material->SetFloat(GetPropertyID("_Glossiness"), 0.9f);
    // The write found the record shared and put the material on a new one. Its reference to the
    // old record went with it, which leaves the 2 expected below.
    EXPECT_NE(material->GetSharedMaterialData(), first);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_FLOAT_EQ(SheetFloat(*first, "_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(SheetFloat(*material->GetSharedMaterialData(), "_Glossiness"), 0.9f);
    EXPECT_FLOAT_EQ(material->GetFloat(GetPropertyID("_Glossiness")), 0.9f);
    // Each acquire needs its own release, even though both pointers are equal.
    first->Release();
    second->Release();
    // A record in use is not ready; an up-to-date one is.
    SharedMaterialData* ready = material->AcquireSharedMaterialDataIfReady();
    ASSERT_NE(ready, nullptr);
    ready->Release();
}

// The reader uses its record without a lock. That works because a write by the material goes to a
// different record as long as this one is held.
TEST_F(MaterialTest, AnotherThreadReadsItsAcquiredRecordWhileTheMaterialIsWritten)
{
    Material* material = Make(m_Shader);
    const int32_t gloss = GetPropertyID("_Glossiness");
    std::atomic<bool> done{false};
    float seen = 0.0f;
    // Acquired before the thread starts, so there is no moment in which the material could still
    // write to this record in place.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    // The lambda captures locals by reference, so the thread has to be joined before they go out
    // of scope. The loop tests its condition last and so reads at least once, even if the writer
    // has already finished.
    std::thread reader([&] {
        // Only the reference count changes under it; the values stay what they were.
        do
            seen = SheetFloat(*held, "_Glossiness");
        while (!done.load(std::memory_order_acquire));
        // The reference is dropped on the reader's thread while the main thread may be counting on
        // other records, so the count has to work across threads.
        held->Release();
    });
    for (int i = 0; i < 200; ++i)
    {
        // Holding the current record during the write forces a change of record in each of the 200
        // rounds. Without it the material could keep writing to one private record.
        SharedMaterialData* frame = material->AcquireSharedMaterialData();
        material->SetFloat(gloss, float(i));
        frame->Release();
    }
    // Pairs with the acquire load in the reader and ends its loop.
    done.store(true, std::memory_order_release);
    reader.join();
    // Plain access to seen is fine here, because join orders the reader's last write before this
    // read. The value is still the declared default, while the material holds the last one
    // written, 199.
    EXPECT_FLOAT_EQ(seen, 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat(gloss), 199.0f);
}

// Asking for a renderer's own material copies the source once and ties the copy to that renderer.
TEST_F(MaterialTest, InstancesArePerRendererAndNamedAsInstances)
{
    Material* material = Make(m_Shader);
    material->SetName("Shiny");
    material->EnableKeyword(core::string("KEY_ON"));
    Material* renderer = Make(m_Shader); // any object stands for the renderer
    LogCapture capture;
    // The message about instantiating in edit mode is expected only while the game world is not
    // running. The flag goes back to true right after the call, before any check can fail.
    SetIsGameWorldRunning(false);
    Material* instance = Track(Material::GetInstantiatedMaterial(material, *renderer, 0));
    SetIsGameWorldRunning(true);
    EXPECT_TRUE(capture.Contains(kInstantiateInEditModeMessage));
    EXPECT_NE(instance, material);
    EXPECT_STREQ(instance->GetName(), "Shiny (Instance)");
    EXPECT_EQ(instance->GetOwnerRenderer(), renderer->GetInstanceID());
    EXPECT_EQ(instance->GetShaderKeywords(), "KEY_ON");
    EXPECT_EQ(instance->GetSharedMaterialData()->ownerMaterial, instance->GetInstanceID());
    // A count of 1 shows that the instance has a record of its own and does not share the
    // source's, although name and keywords were taken over.
    EXPECT_EQ(instance->GetSharedMaterialData()->GetRefCount(), 1);
    capture.Clear();
    // A material already owned by this renderer is returned as it is. Without this, repeated calls
    // would pile up instances of instances.
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *renderer, 0), instance);
    EXPECT_TRUE(capture.Lines().empty());
}

// Sets everything first to something other than its default, so that each later check tells a
// reset value from one that was kept.
TEST_F(MaterialTest, ResetKeepsLightmapFlagsAndKeywords)
{
    Material* material = Make(m_Shader);
    material->SetCustomRenderQueue(3000);
    material->SetLightmapFlags(2);
    material->SetEnableInstancingVariants(true);
    material->SetDoubleSidedGI(true);
    material->EnableKeyword(core::string("FOG"));
    // Written directly into the saved values, because SetFloat does not save a property that the
    // shader does not declare.
    material->GetSavedPropertiesForWriting().m_Floats[GetPropertyID("_Extra")] = 3.0f;
    material->Reset();
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_FALSE(material->GetEnableInstancingVariants());
    EXPECT_FALSE(material->GetDoubleSidedGI());
    EXPECT_EQ(material->GetLightmapFlags(), 2u);
    EXPECT_EQ(material->GetShaderKeywords(), "FOG");
    // Emptied, then the rebuild saved the shader's defaults again.
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(GetPropertyID("_Extra")), 0u);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(GetPropertyID("_Glossiness")), 1u);

    // Produced without a shader and without a reset, so nothing has been built for it yet and its
    // reported size is 0. The built material above has to report more.
    Material* unbuilt = static_cast<Material*>(
        Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    Track(unbuilt);
    EXPECT_EQ(unbuilt->GetRuntimeMemorySize(), 0);
    EXPECT_GT(material->GetRuntimeMemorySize(), 152);
}

// A float the shader does not declare can be set and read back, but it exists only in the built
// sheet and does not reach the saved values.
TEST_F(MaterialTest, UnsavedFloatsLiveOnlyInTheSheetUntilTheNextBuild)
{
    Material* material = Make(m_Shader);
    const int32_t extra = GetPropertyID("_NotDeclared");
    material->SetFloat(extra, 7.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(extra), 0u);
    EXPECT_FLOAT_EQ(material->GetFloat(extra), 7.0f);
    // The build makes the sheet anew from the shader's declarations and the saved values.
    // _NotDeclared is in neither and disappears, while _Glossiness below is saved and survives the
    // same step.
    material->BuildProperties();
    EXPECT_FALSE(material->HasProperty(extra));
    material->SetFloat(GetPropertyID("_Glossiness"), 0.25f);
    material->BuildProperties();
    EXPECT_FLOAT_EQ(material->GetFloat(GetPropertyID("_Glossiness")), 0.25f);
}

// Hashes are updated lazily: a setter only marks them out of date, and SetPass computes them when
// they are needed.
TEST_F(MaterialTest, OnlyStateAffectingPropertiesMarkTheHashesAndSetPassRecomputesThem)
{
    Material* material = Make(m_Shader);
    const SharedMaterialData* record = material->GetSharedMaterialData();
    ASSERT_TRUE(record->HasFlag(SharedMaterialData::kPropertiesBuilt));
    // Copied by value, since the record behind the pointer may be written in place by the setters
    // that follow.
    const uint32_t before = record->stateHash;
    material->SetFloat(GetPropertyID("_Glossiness"), 0.1f);
    // _Glossiness is bound to no pass state, so changing it leaves the hashes valid and saves the
    // work.
    EXPECT_FALSE(material->GetSharedMaterialData()->HasFlag(SharedMaterialData::kHashesOutOfDate));
    material->SetFloat(GetPropertyID("_ZWrite"), 0.0f);
    EXPECT_TRUE(material->GetSharedMaterialData()->HasFlag(SharedMaterialData::kHashesOutOfDate));
    // The mark alone changes nothing: until SetPass runs, the old hash is still stored and must
    // not be used without looking at the flag.
    EXPECT_EQ(material->GetSharedMaterialData()->stateHash, before);

    ShaderPassContext context;
    EXPECT_GE(material->SetPass(0, context, -1), -1);
    EXPECT_FALSE(material->GetSharedMaterialData()->HasFlag(SharedMaterialData::kHashesOutOfDate));
    // Depth write went from 1 to 0, so the recomputed hash has to differ.
    EXPECT_NE(material->GetSharedMaterialData()->stateHash, before);
    // Keywords always mark them.
    material->EnableKeyword(core::string("ANY"));
    EXPECT_TRUE(material->GetSharedMaterialData()->HasFlag(SharedMaterialData::kHashesOutOfDate));
}

// Keywords exist twice, as text on the material and as a set in the record. Both have to change
// together.
TEST_F(MaterialTest, KeywordsKeepTheStringAndTheSetInStep)
{
    Material* material = Make(m_Shader);
    material->EnableKeyword(core::string("KW_B"));
    material->EnableKeyword(core::string("KW_A"));
    // KW_B was enabled first, yet KW_A is listed first, so the text does not follow the order of
    // the calls.
    EXPECT_EQ(material->GetShaderKeywords(), "KW_A KW_B");
    const SharedMaterialData* record = material->GetSharedMaterialData();
    material->EnableKeyword(core::string("KW_A"));
    EXPECT_EQ(material->GetShaderKeywords(), "KW_A KW_B");
    // Enabling a keyword again neither repeats it in the text nor replaces the record. Disabling
    // KW_C, which was never enabled, likewise leaves the text alone.
    EXPECT_EQ(material->GetSharedMaterialData(), record);
    material->DisableKeyword(core::string("KW_C"));
    EXPECT_EQ(material->GetShaderKeywords(), "KW_A KW_B");
    material->DisableKeyword(core::string("KW_B"));
    EXPECT_EQ(material->GetShaderKeywords(), "KW_A");
    EXPECT_TRUE(material->GetSharedMaterialData()->keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("KW_A")));
    EXPECT_FALSE(material->GetSharedMaterialData()->keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("KW_B")));
}

// Getters return a usable value for an unknown property and log which kind was asked for. With the
// error shader the message is left out, since there nearly any property would be missing.
TEST_F(MaterialTest, MissingPropertiesGiveNeutralValuesAndMessagesUnlessTheErrorShaderIsInUse)
{
    Material* material = Make(m_Shader);
    const int32_t unknown = GetPropertyID("_Unknown");
    LogCapture capture;
    const Vector4f st = material->GetTextureScaleAndOffset(unknown);
    // Scale 1 and offset 0 leave texture coordinates unchanged.
    EXPECT_EQ(st, Vector4f(1, 1, 0, 0));
    EXPECT_TRUE(capture.Contains("Material doesn't have a texture property '_Unknown'"));
    EXPECT_FLOAT_EQ(material->GetFloat(unknown), 0.0f);
    EXPECT_TRUE(capture.Contains("Material doesn't have a float or range property '_Unknown'"));
    EXPECT_EQ(material->GetColor(unknown), Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(capture.Contains("Material doesn't have a color property '_Unknown'"));
    EXPECT_EQ(material->GetTexture(unknown), nullptr);

    // A declared texture: scale and offset as set, the texture as saved.
    const int32_t mainTex = GetPropertyID("_MainTex");
    TestShaderTexture* texture = MakeTestShaderTexture();
    material->SetTexture(mainTex, texture);
    material->SetTextureScaleAndOffset(mainTex, Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    EXPECT_EQ(material->GetTextureScaleAndOffset(mainTex), Vector4f(2, 3, 0.5f, 0.25f));
    // Components are numbered as scale x, scale y, offset x, offset y. Writing 0.75 to component 3
    // turns (2, 3, 0.5, 0.25) into (2, 3, 0.5, 0.75).
    material->SetTextureScaleAndOffsetComponent(mainTex, 3, 0.75f);
    EXPECT_EQ(material->GetTextureScaleAndOffset(mainTex), Vector4f(2, 3, 0.5f, 0.75f));
    EXPECT_EQ(material->GetTexture(mainTex), texture);
    DestroyTestObject(texture);

    // Earlier messages have to go first, because the check below expects a count of 0.
    capture.Clear();
    Material* errorMaterial = Make(nullptr);
    EXPECT_EQ(errorMaterial->GetShader(), Shader::GetErrorShader());
    EXPECT_EQ(errorMaterial->GetTextureScaleAndOffset(unknown), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(capture.Count("Material doesn't have"), 0u);
}

// SetPass has to build missing properties itself, without touching a record held elsewhere, and
// has to hand the caller's context back with its keywords as they were.
TEST_F(MaterialTest, SetPassAppliesAFreshPrivateRecordAndRestoresTheCallersKeywords)
{
    Material* material = Make(m_Shader);
    material->EnableKeyword(core::string("MAT_KEY"));
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    // The record is held, so clearing moves the material to another one rather than emptying the
    // one in use.
    material->ClearBuiltProperties();
    EXPECT_NE(material->GetSharedMaterialData(), held);

    ShaderPassContext context;
    context.keywords = MakeKeywordSet({"GLOBAL_KEY"});
    // A copy, not a reference, because the context's set is what SetPass works on. The material's
    // MAT_KEY must not remain in it.
    const ShaderKeywordSet callers = context.keywords;
    material->SetPass(0, context, -1);
    EXPECT_EQ(context.keywords, callers);
    const SharedMaterialData* applied = material->GetSharedMaterialData();
    EXPECT_NE(applied, held);
    EXPECT_TRUE(applied->HasFlag(SharedMaterialData::kPropertiesBuilt));
    // Nobody else has acquired the applied record, so the material's own reference is the only
    // one.
    EXPECT_EQ(applied->GetRefCount(), 1);
    EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), 1u);
    held->Release();
    EXPECT_EQ(material->GetPassCount(), 1);
}

// ApplyPass is static and works from a record, so a holder can draw without going back to the
// material.
TEST_F(MaterialTest, AnAcquiredRecordAppliesAPassAndReportsTheVariantsItApplied)
{
    Material* material = Make(m_Shader);
    material->EnableKeyword(core::string("MAT_KEY"));
    SharedMaterialData* record = material->AcquireSharedMaterialData();
    ShaderPassContext context;
    context.keywords = MakeKeywordSet({"GLOBAL_KEY"});
    const ShaderKeywordSet callers = context.keywords;
    // Starts as all null, so a non-null entry afterwards proves that the call filled it in.
    ProgramVariant* variants[kShaderStageCount] = {};
    ShaderPass& pass = m_Shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    const int32_t channels = SharedMaterialData::ApplyPass(*record, context, m_Shader, pass, 0, nullptr, variants);
    EXPECT_EQ(context.keywords, callers);
    ASSERT_NE(variants[kShaderVertex], nullptr);
    EXPECT_NE(variants[kShaderFragment], nullptr);
    // The return value is the channel mask of the vertex variant that was applied.
    EXPECT_EQ(channels, variants[kShaderVertex]->GetChannelMask());
    EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), 1u);
    record->Release();
}

// Materials that outlive the shutdown's object passes must drop their built values when the
// callback runs, and still have a record afterwards.
TEST_F(MaterialTest, MaterialsLeftAfterTheShutdownsObjectPassesLetGoOfTheirBuiltValues)
{
    Material* material = Make(m_Shader);
    material->SetFloat(GetPropertyID("_Glossiness"), 0.25f);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_TRUE(material->GetSharedMaterialData()->HasFlag(SharedMaterialData::kPropertiesBuilt));
    // Invoked directly, so the test sees the effect without a real shutdown and the material stays
    // alive for the checks.
    GlobalCallbacks::Get().afterShutdownObjectsDestroyed.Invoke();
    const SharedMaterialData* own = material->GetSharedMaterialData();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->HasFlag(SharedMaterialData::kPropertiesBuilt));
    EXPECT_FALSE(own->properties.HasProperty(GetPropertyID("_Glossiness")));
    // The record a renderer still holds is left as it was.
    EXPECT_NE(own, held);
    EXPECT_FLOAT_EQ(SheetFloat(*held, "_Glossiness"), 0.25f);
    held->Release();
}

// Fixes the byte layout: one stream is compared byte for byte with the writer's output, a second
// one in the other byte order is read back through a type tree.
TEST_F(MaterialTest, StreamLayoutOfVersionSixInBothByteOrders)
{
    // Made without a shader, so that the stream has an empty shader reference and no shader
    // defaults among the saved values. Only _F, added below, is expected there.
    Material* material = Track(static_cast<Material*>(
        Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault)));
    material->Reset();
    material->SetName("M");
    material->SetShaderKeywords(core::string("K"));
    material->SetLightmapFlags(5);
    material->SetEnableInstancingVariants(true);
    material->SetCustomRenderQueue(2450);
    material->SetOverrideTag(kShaderTagRenderType, GetShaderTagID("Opaque"));
    material->GetSavedPropertiesForWriting().m_Floats[GetPropertyID("_F")] = 1.5f;

    std::vector<uint8_t> expected;
    Append(expected, String("M"));
    // The shader reference takes 12 bytes, a four-byte part and an eight-byte part, both zero
    // here.
    AppendValue<int32_t>(expected, 0);
    AppendValue<int64_t>(expected, 0);
    Append(expected, String("K"));
    AppendValue<uint32_t>(expected, 5);
    // Two one-byte flags, instancing on and double-sided lighting off, then two bytes that align
    // the stream before the queue.
    expected.push_back(1);
    expected.push_back(0);
    expected.push_back(0);
    expected.push_back(0);
    AppendValue<int32_t>(expected, 2450);
    // A map is written as its count followed by key and value, both as tag names rather than as
    // numeric IDs.
    AppendValue<int32_t>(expected, 1);
    Append(expected, String("RenderType"));
    Append(expected, String("Opaque"));
    // The count of disabled passes, none in this material.
    AppendValue<int32_t>(expected, 0);
    AppendValue<int32_t>(expected, 0); // m_TexEnvs
    AppendValue<int32_t>(expected, 1); // m_Floats
    Append(expected, String("_F"));
    AppendValue<float>(expected, 1.5f);
    AppendValue<int32_t>(expected, 0); // m_Colors

    ObjectView<Material> view(material);
    std::vector<uint8_t> written;
    ASSERT_TRUE(WriteToBytes(view, written));
    EXPECT_EQ(written, expected);

    // The same material from a file of the other byte order, with a disabled pass.
    SwappedWriter swapped;
    swapped.Str("M");
    // Three zero words cover the same 12 bytes of the shader reference. Writing the eight-byte
    // part as two halves is fine only because it is zero.
    swapped.Int(0);
    swapped.Int(0);
    swapped.Int(0);
    swapped.Str("K");
    swapped.Int(5);
    swapped.out.insert(swapped.out.end(), {1, 0, 0, 0});
    swapped.Int(2450);
    swapped.Int(1);
    swapped.Str("RenderType");
    swapped.Str("Opaque");
    // Differs from the stream above on purpose: one disabled pass, to cover reading a list that is
    // not empty.
    swapped.Int(1);
    swapped.Str("Always");
    swapped.Int(0);
    swapped.Int(1);
    swapped.Str("_F");
    // The bits of 1.5f: sign 0, exponent 127 (0x3F8 in the top bits) and the highest fraction bit
    // set, which adds 0.5 and gives 0x3FC. Floats are swapped as four-byte words.
    swapped.Int(0x3FC00000u);
    swapped.Int(0);
    TypeTree tree;
    // The tree describes the layout of the stream, and the converting read follows it field by
    // field.
    GenerateTypeTree(view, tree);
    ObjectView<Material> read;
    ASSERT_TRUE(ReadFromBytesConverting(read, tree, swapped.out, kTransferSwapBytes));
    EXPECT_EQ(read.object->GetLightmapFlags(), 5u);
    EXPECT_EQ(read.object->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(read.object->GetOverrideTag(kShaderTagRenderType), GetShaderTagID("Opaque"));
    ASSERT_EQ(read.object->GetSharedMaterialData()->disabledPasses.size(), 1u);
    EXPECT_EQ(read.object->GetSharedMaterialData()->disabledPasses[0], GetShaderTagID("Always"));
    EXPECT_FLOAT_EQ(read.object->GetSavedProperties().m_Floats.at(GetPropertyID("_F")), 1.5f);
    ExpectTransferConformance(view);
}

namespace
{
// A material of a file written before the tag map and the disabled passes existed.
struct OldMaterial
{
    core::string name{"Old", kMemString};
    ObjectReferenceField<Shader> shader;
    core::string keywords{kMemString};
    uint32_t lightmapFlags = 4;
    bool instancing = false;
    bool doubleSided = false;
    int32_t queue = -1;
    TolvaPropertySheet saved;

    // Gives the tree the same type name as a real material, so that its data can be read into one.
    static const char* GetTypeString() { return "Material"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same version number as the full layout, so a reader has to notice the absent fields
        // by themselves and cannot go by the version.
        transfer.SetVersion(6);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(keywords, "m_ShaderKeywords");
        transfer.Transfer(lightmapFlags, "m_LightmapFlags");
        transfer.Transfer(instancing, "m_EnableInstancingVariants");
        transfer.Transfer(doubleSided, "m_DoubleSidedGI");
        // Fills the two flags up to four bytes, as in the full layout; the queue that follows
        // would otherwise start in the middle of a word.
        transfer.Align();
        transfer.Transfer(queue, "m_CustomRenderQueue");
        transfer.Transfer(saved, "m_SavedProperties");
    }
};
} // namespace

TEST_F(MaterialTest, FilesWithoutTagMapOrDisabledPassesLoadEmptyLists)
{
    Material* material = Make(m_Shader);
    // The material has a tag before loading, so an empty map afterwards proves that the load
    // cleared it and did not just skip it.
    material->SetOverrideTag(kShaderTagRenderType, GetShaderTagID("Opaque"));
    ObjectView<Material> view(material);
    OldMaterial old;
    TypeTree tree;
    // Generated from the old type, since the tree must describe the bytes being read and not the
    // object that receives them.
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
    EXPECT_TRUE(material->GetSharedMaterialData()->tags.empty());
    EXPECT_TRUE(material->GetSharedMaterialData()->disabledPasses.empty());
    // Shows that the fields which are present were really read.
    EXPECT_STREQ(material->GetName(), "Old");
}

// Changes one saved value at a time. Each new value differs from the one before it, otherwise an
// equal checksum would be correct.
TEST_F(MaterialTest, CrcChangesWithEverySavedValue)
{
    Material* material = Make(m_Shader);
    std::vector<uint32_t> seen{material->ComputeCRC()};
    auto expectNew = [&](const char* what) {
        const uint32_t crc = material->ComputeCRC();
        // Compares with all earlier checksums, not only the last, so falling back to a former
        // value is noticed as well.
        for (uint32_t earlier : seen)
            EXPECT_NE(crc, earlier) << what;
        seen.push_back(crc);
    };
    material->SetFloat(GetPropertyID("_Glossiness"), 0.75f);
    expectNew("float");
    material->SetColor(GetPropertyID("_Color"), Vector4f(0, 1, 0, 1));
    expectNew("colour");
    material->SetTextureScaleAndOffset(GetPropertyID("_MainTex"), Vector2f(2, 2), Vector2f(0, 0));
    expectNew("scale");
    material->SetTextureScaleAndOffsetComponent(GetPropertyID("_MainTex"), 2, 0.5f);
    expectNew("offset");
    material->EnableKeyword(core::string("CRC_KEY"));
    expectNew("keyword");
    material->SetShader(nullptr);
    expectNew("shader");
    // Nothing changed since the last step, so the result must repeat.
    EXPECT_EQ(material->ComputeCRC(), seen.back());
}

// A record keeps a pointer to its shader. Destroying the shader has to replace that pointer in the
// record itself, not only in what GetShader returns.
TEST_F(MaterialTest, DestroyedShadersAreReplacedByTheErrorShaderInRecords)
{
    SerializedShader source = MakeOneSubShaderSource("Doomed", {MakeTestPass("P", "vs", "fs")});
    Shader* doomed = MakeShader("Doomed", source);
    Material* material = Make(doomed);
    ASSERT_EQ(material->GetSharedMaterialData()->shader, doomed);
    Destroy(doomed);
    EXPECT_EQ(material->GetSharedMaterialData()->shader, Shader::GetErrorShader());
    EXPECT_EQ(material->GetShader(), Shader::GetErrorShader());
    // No standard shader was made for this test, so the default material gets the error shader.
    // The second call below must return the same object instead of creating another.
    Material* standard = Material::GetDefaultStandardMaterial();
    EXPECT_EQ(standard->GetShader(), Shader::GetErrorShader());
    EXPECT_EQ(standard->GetHideFlags(), kBuiltinMaterialHideFlags);
    EXPECT_EQ(Material::GetDefaultStandardMaterial(), standard);
    Track(standard);
}
