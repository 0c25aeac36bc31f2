// The engine object serializers over real engine objects: textures, meshes, materials,
// sprites, gradients and audio clips round trip, and shorter bodies leave later properties.
#include "EngineTestWorld.h"
#include "support/TestAudioManagers.h"
#include "SaveKitEngineFolder.h"

#include <cstring>

#include "api/audio/AudioClip.h"
#include "api/curves/Gradient.h"
#include "api/rendering/Material.h"
#include "api/rendering/Mesh.h"
#include "api/rendering/ImageConversion.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/textures/Cubemap.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"
#include "audio/manager/AudioManager.h"
#include "sound/System.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "objects/managers/GameManager.h"
#include "player/time/TimeManager.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace EngineTests
{
namespace
{
using savekit::SaveKitReader;
using savekit::SaveKitSettings;
using savekit::SaveKitTypeRegistry;
using savekit::SaveKitWriter;
using TolvaEngine::BoneWeight;
using TolvaEngine::Bounds;
using TolvaEngine::Color;
using TolvaEngine::Color32;
using TolvaEngine::Material;
using TolvaEngine::Matrix4x4;
using TolvaEngine::Mesh;
using TolvaEngine::Object;
using TolvaEngine::Rect;
using TolvaEngine::Shader;
using TolvaEngine::Sprite;
using TolvaEngine::Texture;
using TolvaEngine::Texture2D;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using TolvaEngine::Vector4;

// The fixture behind the serializer tests: a real engine world with audio managers, a data folder,
// property names and two named shaders. The helpers turn a value into plain bytes through the type
// registry and back, so a test can compare a round trip or feed a body written by hand. Whatever
// engine object a test makes or reads has its instance ID put in m_Made.
class EngineObjectSerializerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base world comes up before anything is made in it. The folder opens before the
        // shaders are made, and its ASSERT ends SetUp early when no folder can be made, so
        // m_Shaders is then still null.
        EngineTest::SetUp();
        m_Managers.Start();
        ASSERT_TRUE(m_Folder.Open());
        // Property names to IDs (a material keeps its values by ID), and shaders by name, as
        // the player's shader map gives them.
        m_OwnsPropertyNames = !IsPropertyNameRegistryCreated();
        // The registry may already exist when the test starts. Only one created here is cleaned up
        // in TearDown, so the flag must be taken before this call.
        if (m_OwnsPropertyNames)
            InitializePropertyNameRegistry();
        m_Shaders = static_cast<ScriptMapper*>(::Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault));
        m_Shaders->Reset();
        for (const char* name : {"Sprites/Default", "Custom/Tinted"})
        {
            ::Shader* shader = static_cast<::Shader*>(::Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemTest, kCreateObjectDefault));
            shader->SetName(name);
            // The name goes in twice: on the shader itself, which get_name reads back, and in the
            // mapper under the instance ID, which is what a lookup by name needs.
            m_Shaders->AddShader(shader->GetInstanceID(), name);
            m_Made.push_back(shader->GetInstanceID());
        }
        SetGameManagerByIndex(kScriptMapperIndex, m_Shaders);
    }
    void TearDown() override
    {
        // The engine world goes first, while the shader mapper, the property names and the folder
        // still exist for objects that may use them. The rest then follows in the reverse of the
        // order in SetUp, with the audio managers last.
        EngineTest::TearDown();
        // The slot is emptied before the mapper is destroyed, so the manager table does not point
        // at a dead object in between.
        SetGameManagerByIndex(kScriptMapperIndex, nullptr);
        DestroySingleObject(m_Shaders);
        if (m_OwnsPropertyNames)
            CleanupPropertyNameRegistry();
        m_Folder.Close();
        m_Managers.Stop();
    }
    // Gives new settings on each call, because a read can change them: reading a mesh overwrites
    // its saveNormals flag. Encryption is off so that the bytes are the plain fields which the
    // tests write and read by hand.
    static Ref<SaveKitSettings> Memory()
    {
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
        settings->encrypt = false;
        return settings;
    }
    // Runs the callback on a new in-memory writer and returns what it wrote. Nothing is added
    // around it here, so the bytes begin with the first field the callback writes.
    template<class F>
    static Ref<cilnat::Array<uint8_t>> Body(F write)
    {
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
        write(writer);
        return writer->storage->GetBytes();
    }
    // The serializer is looked up by the static type C, not by the object's own class. The read
    // gets settings of its own, so nothing passes from writer to reader except the bytes. The
    // result is not kept: for an engine object the caller must call Keep.
    template<class C>
    static Ref<C> RoundTrip(Ref<C> value)
    {
        Ref<savekit::SaveKitTypeSerializer> serializer = SaveKitTypeRegistry::GetType(System::TypeOps::Of<C>());
        Ref<cilnat::Array<uint8_t>> body = Body([&](Ref<SaveKitWriter> w) { serializer->Write(Ref<System::Object>(value), w); });
        return cilnat::Cast<C>(serializer->Read(cilnat::NewObject<SaveKitReader>(body, Memory())));
    }
    // A null or already destroyed object converts to false and is skipped, so a result can be
    // passed without a check. The same object may be recorded more than once, as the material test
    // with texture entries does.
    void Keep(Ref<TolvaEngine::Object> made)
    {
        if (TolvaEngine::Object::op_Implicit(made))
            m_Made.push_back(made->GetInstanceID());
    }

    // The default argument is evaluated at each call, so every reader gets fresh settings unless
    // the caller passes its own to look at them after the read.
    static Ref<SaveKitReader> ReaderOver(Ref<cilnat::Array<uint8_t>> body, Ref<SaveKitSettings> settings = Memory())
    {
        return cilnat::NewObject<SaveKitReader>(body, settings);
    }
    template<class C>
    static Ref<savekit::SaveKitTypeSerializer> SerializerOf()
    {
        return SaveKitTypeRegistry::GetType(System::TypeOps::Of<C>());
    }
    // A 2 x 2 texture with four different pixels.
    Ref<TolvaEngine::Texture2D> NewTexture()
    {
        Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(2), int32_t(2));
        Keep(texture);
        // Green at (1, 0) and blue at (0, 1) make swapped axes or a flipped image show up as a
        // mismatch.
        texture->SetPixel(0, 0, TolvaEngine::Color(1, 0, 0, 1));
        texture->SetPixel(1, 0, TolvaEngine::Color(0, 1, 0, 1));
        texture->SetPixel(0, 1, TolvaEngine::Color(0, 0, 1, 1));
        // White under zero alpha: the comparison also fails if the colour of a fully transparent
        // pixel is lost.
        texture->SetPixel(1, 1, TolvaEngine::Color(1, 1, 1, 0));
        texture->Apply();
        return texture;
    }
    // Compares exactly, without a tolerance. The size and length checks guard the indexing below;
    // when one fails it leaves this helper alone, and the calling test goes on.
    static void ExpectSamePixels(Ref<TolvaEngine::Texture2D> read, Ref<TolvaEngine::Texture2D> written)
    {
        ASSERT_EQ(read->get_width(), written->get_width());
        ASSERT_EQ(read->get_height(), written->get_height());
        Ref<cilnat::Array<TolvaEngine::Color>> a = read->GetPixels();
        Ref<cilnat::Array<TolvaEngine::Color>> b = written->GetPixels();
        ASSERT_EQ(a->Length(), b->Length());
        for (int32_t i = 0; i < a->Length(); ++i)
            EXPECT_EQ((*a)[i], (*b)[i]) << "pixel " << i;
    }

    // Started before the folder opens and stopped after it closes, so it outlasts everything else
    // the fixture adds.
    TestAudioManagers m_Managers;
    ScriptMapper* m_Shaders = nullptr;
    bool m_OwnsPropertyNames = false;
    SaveKitEngineFolder m_Folder;
};

TEST_F(EngineObjectSerializerTest, AGradientKeepsItsKeys)
{
    Ref<TolvaEngine::Gradient> gradient = cilnat::NewObject<TolvaEngine::Gradient>();
    auto colours = cilnat::Array<TolvaEngine::GradientColorKey>::New(3);
    (*colours)[0] = TolvaEngine::GradientColorKey(TolvaEngine::Color(1, 0, 0, 1), 0.0f);
    (*colours)[1] = TolvaEngine::GradientColorKey(TolvaEngine::Color(0, 1, 0, 1), 0.5f);
    (*colours)[2] = TolvaEngine::GradientColorKey(TolvaEngine::Color(0, 0, 1, 1), 1.0f);
    auto alphas = cilnat::Array<TolvaEngine::GradientAlphaKey>::New(2);
    (*alphas)[0] = TolvaEngine::GradientAlphaKey(0.25f, 0.0f);
    (*alphas)[1] = TolvaEngine::GradientAlphaKey(0.75f, 1.0f);
    gradient->SetKeys(colours, alphas);
    // The engine keeps key times in fixed point: the stored keys are what it gives back.
    colours = gradient->get_colorKeys();
    alphas = gradient->get_alphaKeys();
    Ref<TolvaEngine::Gradient> read = RoundTrip(gradient);
    ASSERT_NE(read.Get(), nullptr);
    // The read has to build a gradient of its own; getting the same object back would make the
    // comparisons below meaningless.
    ASSERT_NE(read.Get(), gradient.Get());
    Ref<cilnat::Array<TolvaEngine::GradientColorKey>> readColours = read->get_colorKeys();
    Ref<cilnat::Array<TolvaEngine::GradientAlphaKey>> readAlphas = read->get_alphaKeys();
    // The loops index by the fixed counts 3 and 2, so the lengths must be right before they run.
    ASSERT_EQ(readColours->Length(), 3);
    ASSERT_EQ(readAlphas->Length(), 2);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*readColours)[i].keyColor, (*colours)[i].keyColor) << i;
        EXPECT_FLOAT_EQ((*readColours)[i].keyTime, (*colours)[i].keyTime) << i;
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ((*readAlphas)[i].keyAlpha, (*alphas)[i].keyAlpha) << i;
        EXPECT_FLOAT_EQ((*readAlphas)[i].keyTime, (*alphas)[i].keyTime) << i;
    }
}

TEST_F(EngineObjectSerializerTest, AnAudioClipKeepsNameShapeAndSamplesAndAShortBodyMakesNone)
{
    // 16 samples in each of 2 channels, which is why the arrays below hold 32 interleaved floats.
    Ref<TolvaEngine::AudioClip> clip = TolvaEngine::AudioClip::Create(Str("tone"), 16, 2, 22050, false);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(clip));
    Keep(clip);
    auto samples = cilnat::Array<float>::New(32);
    // Gives steps of 0.125 from -0.25 (i = 0) to 0.5 (i = 6), then starts again. The period of 7
    // does not divide by the 2 channels, so swapped or shifted channels would not match.
    for (int32_t i = 0; i < 32; ++i)
        (*samples)[i] = float(i % 7) / 8.0f - 0.25f;
    ASSERT_TRUE(clip->SetData(samples, 0));
    Ref<TolvaEngine::AudioClip> read = RoundTrip(clip);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(read));
    Keep(read);
    EXPECT_NE(read.Get(), clip.Get());
    EXPECT_EQ(Text(read->get_name()), "tone");
    EXPECT_EQ(read->get_samples(), 16);
    EXPECT_EQ(read->get_channels(), 2);
    EXPECT_EQ(read->get_frequency(), 22050);
    auto back = cilnat::Array<float>::New(32);
    ASSERT_TRUE(read->GetData(back, 0));
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_NEAR((*back)[i], (*samples)[i], 1e-6f) << i;

    // The count of 4 covers the name, 16 samples, 1 channel and 44100 Hz, and the body ends there
    // with no sample data. The serializer then returns null rather than a silent clip, so there is
    // no object to keep.
    Ref<cilnat::Array<uint8_t>> shortBody = Body([](Ref<SaveKitWriter> w) {
        w->binaryWriter->Write(uint8_t(4));
        w->binaryWriter->Write(Str("short"));
        w->binaryWriter->Write(int32_t(16));
        w->binaryWriter->Write(int32_t(1));
        w->binaryWriter->Write(int32_t(44100));
    });
    Ref<System::Object> none = SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::AudioClip>())->Read(cilnat::NewObject<SaveKitReader>(shortBody, Memory()));
    EXPECT_EQ(none.Get(), nullptr);
}
TEST_F(EngineObjectSerializerTest, ATextureRoundTripsWithItsSizeAndSettings)
{
    Ref<TolvaEngine::Texture2D> texture = NewTexture();
    texture->set_filterMode(TolvaEngine::FilterMode(0));
    texture->set_anisoLevel(3);
    texture->set_wrapMode(TolvaEngine::TextureWrapMode(1));
    texture->set_mipMapBias(0.5f);
    Ref<TolvaEngine::Texture2D> read = RoundTrip(texture);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(read));
    Keep(read);
    EXPECT_NE(read.Get(), texture.Get());
    ExpectSamePixels(read, texture);   // from the 0 x 0 texture a read starts with
    EXPECT_EQ(int32_t(read->get_filterMode()), 0);
    EXPECT_EQ(read->get_anisoLevel(), 3);
    EXPECT_EQ(int32_t(read->get_wrapMode()), 1);
    EXPECT_FLOAT_EQ(read->get_mipMapBias(), 0.5f);
}

// The count byte says how many properties a reader may take. Each case writes the same fields
// after it, so a setting that keeps its old value does so because of the count and not because its
// bytes are absent.
TEST_F(EngineObjectSerializerTest, ShorterTextureBodiesLeaveTheLaterSettings)
{
    Ref<TolvaEngine::Texture2D> source = NewTexture();
    Ref<cilnat::Array<uint8_t>> png = TolvaEngine::ImageConversion::EncodeToPNG(source);
    struct Case
    {
        const char* name;
        uint8_t count;
        bool image;   // real PNG bytes, or bytes that are no image
        // Expected values after the read. A width of -1 means the size is not checked, since that
        // case is about the settings that follow an image which cannot be decoded.
        int32_t width, filter, aniso, wrap;
        float bias;
    };
    // The target starts at 4 x 4, filter 1, aniso 1, wrap 0, bias 0.
    const Case cases[] = {
        {"count 3", 3, true, 2, 2, 5, 0, 0.0f},
        {"count 1", 1, true, 2, 1, 1, 0, 0.0f},
        {"count 0", 0, true, 4, 1, 1, 0, 0.0f},
        {"count 6", 6, true, 2, 2, 5, 1, 0.75f},
        {"no image, read on", 6, false, -1, 2, 5, 1, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new target for each case, so no case sees settings left by the one before.
        Ref<TolvaEngine::Texture2D> target = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(4), int32_t(4));
        Keep(target);
        target->set_filterMode(TolvaEngine::FilterMode(1));
        target->set_anisoLevel(1);
        target->set_wrapMode(TolvaEngine::TextureWrapMode(0));
        target->set_mipMapBias(0.0f);
        Ref<cilnat::Array<uint8_t>> body = Body([&](Ref<SaveKitWriter> w) {
            // With count 1 the image alone is taken: the width becomes 2 and the filter stays 1.
            // With count 3 filter 2 and aniso 5 follow, while wrap and bias stay 0. Count 6 is
            // more than the five properties written here, and the read must still end cleanly
            // after the bias.
            w->binaryWriter->Write(c.count);
            Ref<cilnat::Array<uint8_t>> bytes = c.image ? png : cilnat::Array<uint8_t>::New(5);
            // The length stands before the image bytes, so a reader can step over five bytes that
            // are no image and find the filter mode in its right place.
            w->binaryWriter->Write(bytes->Length());
            w->binaryWriter->Write(bytes);
            w->binaryWriter->Write(int32_t(2));
            w->binaryWriter->Write(int32_t(5));
            w->binaryWriter->Write(int32_t(1));
            w->binaryWriter->Write(0.75f);
        });
        // ReadInto fills the object it is given, which is what lets the untouched settings be
        // seen; Read would return a new one.
        SerializerOf<TolvaEngine::Texture2D>()->ReadInto(ReaderOver(body), Ref<System::Object>(target));
        if (c.width > 0)
        {
            EXPECT_EQ(target->get_width(), c.width);
        }
        // The source is 2 x 2, so a width of 2 means the image was taken. With count 0 the target
        // is still 4 x 4 and has nothing to compare.
        if (c.width == 2)
        {
            ExpectSamePixels(target, source);
        }
        EXPECT_EQ(int32_t(target->get_filterMode()), c.filter);
        EXPECT_EQ(target->get_anisoLevel(), c.aniso);
        EXPECT_EQ(int32_t(target->get_wrapMode()), c.wrap);
        EXPECT_FLOAT_EQ(target->get_mipMapBias(), c.bias);
    }
}

// Four corners of a quad over two sub-meshes, skinned to two bones, with every channel.
Ref<TolvaEngine::Mesh> SaveKitFullMesh()
{
    Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
    auto vertices = cilnat::Array<Vector3>::New(4);
    auto normals = cilnat::Array<Vector3>::New(4);
    auto uv = cilnat::Array<Vector2>::New(4);
    auto uv2 = cilnat::Array<Vector2>::New(4);
    auto tangents = cilnat::Array<Vector4>::New(4);
    auto colours = cilnat::Array<Color32>::New(4);
    auto weights = cilnat::Array<BoneWeight>::New(4);
    // The corners come out as (0, 0), (1, 0), (0, 1) and (1, 1), with z rising by 0.25 each time.
    // That puts all four in the plane z = 0.25x + 0.5y, so both triangles share one true normal,
    // which is not the (0.6, 0, 0.8) stored here.
    for (int32_t i = 0; i < 4; ++i)
    {
        (*vertices)[i] = Vector3(float(i % 2), float(i / 2), 0.25f * float(i));
        (*normals)[i] = Vector3(0.6f, 0.0f, 0.8f);
        (*uv)[i] = Vector2(float(i % 2), float(i / 2));
        (*uv2)[i] = Vector2(0.5f * float(i), 0.25f);
        (*tangents)[i] = Vector4(1, 0, 0, i % 2 == 0 ? 1.0f : -1.0f);
        Color32 colour;
        colour.r = uint8_t(10 * i);
        colour.g = uint8_t(200 - i);
        colour.b = 7;
        colour.a = 255;
        (*colours)[i] = colour;
        // One bone at full weight for each vertex, alternating between bones 0 and 1, the two that
        // have bind poses below. The comparisons look at this first weight and index alone.
        BoneWeight weight;
        weight.set_weight0(1.0f);
        weight.set_boneIndex0(i % 2);
        (*weights)[i] = weight;
    }
    // Vertices go in before the triangles that index them, and the sub-mesh count is set before
    // SetTriangles names sub-mesh 1. The per-vertex arrays all have the same length of 4.
    mesh->set_vertices(vertices);
    mesh->set_subMeshCount(2);
    auto first = cilnat::Array<int32_t>::New(3);
    auto second = cilnat::Array<int32_t>::New(3);
    // The two triangles share the edge between vertices 1 and 2 and wind the same way, so their
    // normals agree instead of cancelling at the shared vertices.
    const int32_t a[3] = {0, 2, 1}, b[3] = {1, 2, 3};
    for (int32_t i = 0; i < 3; ++i)
    {
        (*first)[i] = a[i];
        (*second)[i] = b[i];
    }
    mesh->SetTriangles(first, 0);
    mesh->SetTriangles(second, 1);
    mesh->set_normals(normals);
    mesh->set_uv(uv);
    mesh->set_uv2(uv2);
    mesh->set_tangents(tangents);
    mesh->set_colors32(colours);
    // The second pose differs from the first in one element, so poses read back in the wrong order
    // would be noticed.
    auto poses = cilnat::Array<Matrix4x4>::New(2);
    (*poses)[0] = Matrix4x4::get_identity();
    (*poses)[1] = Matrix4x4::get_identity();
    (*poses)[1].e03 = 2.0f;
    mesh->set_bindposes(poses);
    mesh->set_boneWeights(weights);
    // The mesh is not recorded anywhere yet; each caller passes it to Keep.
    return mesh;
}

// The caller supplies the element comparison, because some types are compared field by field,
// matrices by their bytes and recalculated normals within a tolerance. A null or a wrong length
// stops this helper before it indexes, but not the test that called it.
template<class T, class Same>
void SaveKitExpectSameArrays(Ref<cilnat::Array<T>> read, Ref<cilnat::Array<T>> written, const char* what, Same same)
{
    ASSERT_NE(read.Get(), nullptr) << what;
    ASSERT_EQ(read->Length(), written->Length()) << what;
    for (int32_t i = 0; i < read->Length(); ++i)
        EXPECT_TRUE(same((*read)[i], (*written)[i])) << what << " " << i;
}

TEST_F(EngineObjectSerializerTest, AMeshRoundTripsWithSubMeshesBindPosesAndColours)
{
    Ref<Mesh> mesh = SaveKitFullMesh();
    Keep(mesh);
    Ref<Mesh> read = RoundTrip(mesh);
    ASSERT_TRUE(Object::op_Implicit(read));
    Keep(read);
    auto eq = [](const auto& x, const auto& y) { return x == y; };
    SaveKitExpectSameArrays(read->get_vertices(), mesh->get_vertices(), "vertices", eq);
    SaveKitExpectSameArrays(read->get_normals(), mesh->get_normals(), "normals", eq);
    SaveKitExpectSameArrays(read->get_uv(), mesh->get_uv(), "uv", eq);
    SaveKitExpectSameArrays(read->get_uv2(), mesh->get_uv2(), "uv2", eq);
    SaveKitExpectSameArrays(read->get_tangents(), mesh->get_tangents(), "tangents", eq);
    SaveKitExpectSameArrays(read->get_colors32(), mesh->get_colors32(), "colours",
                            [](Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; });
    SaveKitExpectSameArrays(read->get_boneWeights(), mesh->get_boneWeights(), "bone weights", [](BoneWeight x, BoneWeight y) {
        return x.get_weight0() == y.get_weight0() && x.get_boneIndex0() == y.get_boneIndex0();
    });
    // Compares bytes, which is stricter than comparing floats: 0 and -0 would count as different.
    SaveKitExpectSameArrays(read->get_bindposes(), mesh->get_bindposes(), "bind poses",
                            [](const Matrix4x4& x, const Matrix4x4& y) { return std::memcmp(&x, &y, sizeof(Matrix4x4)) == 0; });
    // Sub-mesh 1 is asked for below, so the count has to be right first.
    ASSERT_EQ(read->get_subMeshCount(), 2);
    SaveKitExpectSameArrays(read->GetTriangles(0), mesh->GetTriangles(0), "sub-mesh 0", eq);
    SaveKitExpectSameArrays(read->GetTriangles(1), mesh->GetTriangles(1), "sub-mesh 1", eq);
}

TEST_F(EngineObjectSerializerTest, AMeshWrittenWithoutNormalsReadsBackWithRecalculatedOnes)
{
    Ref<Mesh> mesh = SaveKitFullMesh();   // its stored normals are not the computed ones
    Keep(mesh);
    Ref<SaveKitSettings> writing = Memory();
    // The flag is turned off for the writer alone; the reader starts with it on, as the ASSERT
    // below checks. The reader can therefore learn that normals are missing only from the body
    // itself.
    writing->saveNormals = false;
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(writing);
    SerializerOf<Mesh>()->Write(Ref<System::Object>(mesh), writer);
    Ref<SaveKitSettings> reading = Memory();
    ASSERT_TRUE(reading->saveNormals);
    Ref<System::Object> readObject = SerializerOf<Mesh>()->Read(ReaderOver(writer->storage->GetBytes(), reading));
    Ref<Mesh> read = cilnat::Cast<Mesh>(readObject);
    ASSERT_TRUE(Object::op_Implicit(read));
    Keep(read);
    EXPECT_FALSE(reading->saveNormals);   // the stored flags stay in the reader's settings

    Ref<Mesh> expected = SaveKitFullMesh();
    Keep(expected);
    // The same mesh built again gives the reference: the read must end with what the engine
    // computes from these vertices and triangles, not with empty or stored normals.
    expected->RecalculateNormals();
    SaveKitExpectSameArrays(read->get_normals(), expected->get_normals(), "recalculated normals",
                            [](Vector3 x, Vector3 y) { return Vector3::Distance(x, y) < 1e-5f; });
    // Makes sure the check above means something. The computed normal is, up to its sign, about
    // (0.22, 0.44, -0.87), far from the stored (0.6, 0, 0.8) either way.
    EXPECT_GT(Vector3::Distance((*read->get_normals())[0], (*mesh->get_normals())[0]), 0.1f);
    // A reader that still expected normals would take the bytes of later channels for them, and
    // the uv would come out wrong.
    SaveKitExpectSameArrays(read->get_uv(), mesh->get_uv(), "uv after the normals' place", [](auto x, auto y) { return x == y; });
}

// The shaders here have no compiled form, so their materials keep colours and floats but no
// textures: the texture group is read from bodies written here (the player run on the drawing
// device, SaveKitPlayerTests, round-trips a material's textures).
TEST_F(EngineObjectSerializerTest, AMaterialKeepsItsShaderColoursAndFloats)
{
    Ref<Material> material = cilnat::NewObject<Material>(Shader::Find(Str("Custom/Tinted")));
    Keep(material);
    // These values are exact in binary floating point, so the colours can be compared with plain
    // equality after the trip.
    material->SetColor(Str("_Color"), Color(1, 0.5f, 0.25f, 1));
    material->SetColor(Str("_EmissionColor"), Color(0, 0, 1, 1));
    material->SetFloat(Str("_Cutoff"), 0.375f);
    Ref<cilnat::Array<uint8_t>> body = Body([&](Ref<SaveKitWriter> w) { SerializerOf<Material>()->Write(Ref<System::Object>(material), w); });
    {
        // Shader name, count byte 3, the main colour, then no texture taken.
        Ref<SaveKitReader> reader = ReaderOver(body);
        EXPECT_EQ(Text(reader->ReadText()), "Custom/Tinted");
        EXPECT_EQ(reader->binaryReader->ReadByte(), 3);
        EXPECT_TRUE(reader->binaryReader->ReadBoolean());
        EXPECT_EQ(reader->Read<Color>(), Color(1, 0.5f, 0.25f, 1));
        EXPECT_EQ(reader->binaryReader->ReadInt32(), 0);
    }
    // The body is read again from its start: the reader in the block above moved only its own
    // position.
    Ref<Material> read = cilnat::Cast<Material>(SerializerOf<Material>()->Read(ReaderOver(body)));
    ASSERT_TRUE(Object::op_Implicit(read));
    Keep(read);
    ASSERT_TRUE(Object::op_Implicit(read->get_shader()));
    EXPECT_EQ(Text(read->get_shader()->get_name()), "Custom/Tinted");
    EXPECT_EQ(read->GetColor(Str("_Color")), Color(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(read->GetColor(Str("_EmissionColor")), Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(read->GetFloat(Str("_Cutoff")), 0.375f);
    // Properties the source never had must not appear on the copy, not even with a default value.
    for (const char* absent : {"_SpecColor", "_ReflectColor", "_Shininess"})
        EXPECT_FALSE(read->HasProperty(Str(absent))) << absent;

    // A shader name the engine does not know leaves the material without one; reading goes on.
    Ref<cilnat::Array<uint8_t>> unknown = Body([&](Ref<SaveKitWriter> w) {
        w->binaryWriter->Write(Str("No/Such"));
        w->binaryWriter->Write(uint8_t(1));
        w->binaryWriter->Write(true);
        w->Write<Color>(Color(0, 1, 0, 1));
    });
    // The target begins with a shader that is found, so its absence after the read shows that the
    // unknown name replaced it.
    Ref<Material> target = cilnat::NewObject<Material>(Shader::Find(Str("Sprites/Default")));
    Keep(target);
    SerializerOf<Material>()->ReadInto(ReaderOver(unknown), Ref<System::Object>(target));
    EXPECT_FALSE(Object::op_Implicit(target->get_shader()));
    EXPECT_EQ(target->GetColor(Str("_Color")), Color(0, 1, 0, 1));
}

TEST_F(EngineObjectSerializerTest, MaterialBodiesReadTheirTextureEntriesAndStopAtTheirCount)
{
    Ref<Texture2D> texture = NewTexture();
    // Name, count, main colour, one texture entry, then colour 2 and float 2 of the lists.
    auto bodyWithCount = [&](uint8_t count) {
        return Body([&](Ref<SaveKitWriter> w) {
            w->binaryWriter->Write(Str("Custom/Tinted"));
            w->binaryWriter->Write(count);
            w->binaryWriter->Write(true);
            w->Write<Color>(Color(1, 0, 0, 1));
            w->binaryWriter->Write(int32_t(1));
            w->binaryWriter->Write(Str("_MainTex"));
            // An entry is the property name, the texture as a nested object, then two vectors. The
            // reader has to take the nested texture to its exact end, or all fields after it
            // shift.
            w->Write<Ref<Texture2D>>(texture);
            w->Write<Vector2>(Vector2(0.25f, 0.5f));
            w->Write<Vector2>(Vector2(2, 3));
            // Four colour slots known by position, not by name: a flag each, and a value only
            // after a true flag. Only the second is filled, and it arrives as _EmissionColor.
            for (int i = 0; i < 4; ++i)
            {
                w->binaryWriter->Write(i == 1);
                if (i == 1)
                    w->Write<Color>(Color(0, 1, 0, 1));
            }
            // The floats work in the same way: the first slot is absent, and the second brings 0.5
            // to _Cutoff.
            w->binaryWriter->Write(false);
            w->binaryWriter->Write(true);
            w->Write<float>(0.5f);
        });
    };
    struct Case
    {
        uint8_t count;
        Color main, emission;
        float cutoff;
    };
    // Count 3 takes everything, count 1 stops after the main colour, and count 0 leaves all the
    // values set on the target below.
    const Case cases[] = {
        {3, Color(1, 0, 0, 1), Color(0, 1, 0, 1), 0.5f},
        {1, Color(1, 0, 0, 1), Color(0, 0, 1, 1), 0.125f},
        {0, Color(0, 0, 0, 1), Color(0, 0, 1, 1), 0.125f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.count));
        Ref<Material> target = cilnat::NewObject<Material>(Shader::Find(Str("Sprites/Default")));
        Keep(target);
        target->SetColor(Str("_Color"), Color(0, 0, 0, 1));
        target->SetColor(Str("_EmissionColor"), Color(0, 0, 1, 1));
        target->SetFloat(Str("_Cutoff"), 0.125f);
        Ref<SaveKitReader> reader = ReaderOver(bodyWithCount(c.count));
        SerializerOf<Material>()->ReadInto(reader, Ref<System::Object>(target));
        // Holds even for count 0, because the shader name stands before the count and is not part
        // of it.
        EXPECT_EQ(Text(target->get_shader()->get_name()), "Custom/Tinted");
        EXPECT_EQ(target->GetColor(Str("_Color")), c.main);
        EXPECT_EQ(target->GetColor(Str("_EmissionColor")), c.emission);
        EXPECT_FLOAT_EQ(target->GetFloat(Str("_Cutoff")), c.cutoff);
        if (c.count == 3)
        {
            // Checked for count 3 alone; the smaller counts stop early and leave bytes behind.
            EXPECT_EQ(reader->BytesLeft(), 0);   // the texture entry was read whole
        }
    }
    // The textures the entries made go with the test's objects.
    Ref<System::Array> textures = Object::FindObjectsOfType(System::TypeOps::Of<Texture2D>());
    for (int32_t i = 0; i < textures->Length(); ++i)
        Keep(cilnat::Cast<Texture2D>(Ref<System::Object>::FromObject(textures->At<System::Object*>(i))));
    std::vector<std::string> errors = SaveKitLoggedErrors();
    // The message is evaluated only when the check fails, so errors[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(EngineObjectSerializerTest, ASpriteKeepsTextureRectanglePivotPixelsPerUnitAndName)
{
    Ref<Texture2D> texture = cilnat::NewObject<Texture2D>(int32_t(64), int32_t(32));
    Keep(texture);
    texture->SetPixel(3, 4, Color(1, 0, 1, 1));
    texture->Apply();
    // The rectangle is narrower than the 64 pixel texture, so it cannot be guessed from the
    // texture's size. At 16 pixels per unit the sprite measures 3 x 2 units.
    Ref<Sprite> sprite = Sprite::Create(texture, Rect(0, 0, 48, 32), Vector2(0.25f, 0.75f), 16.0f);
    ASSERT_TRUE(Object::op_Implicit(sprite));
    Keep(sprite);
    sprite->set_name(Str("crate"));
    Ref<Sprite> read = RoundTrip(sprite);
    ASSERT_TRUE(Object::op_Implicit(read));
    Keep(read);
    // The sprite came back with a texture of its own, which has to be recorded separately from the
    // sprite.
    Keep(read->get_texture());
    EXPECT_EQ(Text(read->get_name()), "crate");
    EXPECT_EQ(read->get_rect(), Rect(0, 0, 48, 32));
    EXPECT_NE(read->get_texture().Get(), texture.Get());
    ExpectSamePixels(read->get_texture(), texture);
    const Bounds bounds = read->get_bounds();
    // The pivot is worked out from the bounds, whose centre is measured from it. In x the centre
    // is 0.75 and the extent 1.5, so 0.5 - 0.75 / 1.5 * 0.5 = 0.25. In y they are -0.5 and 1,
    // which gives 0.75.
    EXPECT_NEAR(0.5f - bounds.get_center().x / bounds.get_extents().x * 0.5f, 0.25f, 1e-5f);
    EXPECT_NEAR(0.5f - bounds.get_center().y / bounds.get_extents().y * 0.5f, 0.75f, 1e-5f);
    // 48 pixels over 3 units gives back 16 pixels per unit.
    EXPECT_NEAR(read->get_textureRect().get_width() / bounds.get_size().x, 16.0f, 1e-4f);
}

TEST_F(EngineObjectSerializerTest, EngineObjectsOfAnotherClassAreRefused)
{
    Ref<Texture2D> texture = NewTexture();
    Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
    Keep(mesh);
    // One writer serves all the refused calls, since its bytes are never read.
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
    EXPECT_EQ(Catch([&] { SerializerOf<Mesh>()->Write(Ref<System::Object>(texture), writer); }).className, "System.InvalidCastException");
    EXPECT_EQ(Catch([&] { SerializerOf<Texture2D>()->Write(Ref<System::Object>(mesh), writer); }).className, "System.InvalidCastException");
    EXPECT_EQ(Catch([&] { SerializerOf<Sprite>()->Write(Ref<System::Object>(mesh), writer); }).className, "System.InvalidCastException");
    // Null is no wrong class, so it gets past the cast and fails as a null reference instead.
    EXPECT_EQ(Catch([&] { SerializerOf<Mesh>()->Write(nullptr, writer); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { SerializerOf<Material>()->Write(nullptr, writer); }).className, "System.NullReferenceException");

    // The engine's cubemap builds on its 2D texture, but scripts get a cubemap of its own
    // class: no 2D texture to the texture serializer, nor to a material's texture group.
    ::Cubemap* native = static_cast<::Cubemap*>(::Object::Produce(TypeOf<::Cubemap>(), TypeOf<::Cubemap>(), 0, kMemTest, kCreateObjectDefault));
    // This object is made on the native side, so its ID is recorded directly rather than through
    // Keep, which takes a script object.
    m_Made.push_back(native->GetInstanceID());
    Ref<Texture> cube = Ref<Texture>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
    ASSERT_TRUE(cube.Get() != nullptr);
    // Confirms the wrapper really has the cubemap class; otherwise the refusal below could come
    // from some other cause.
    EXPECT_EQ(cube->GetClass(), cilnat::ClassOf<TolvaEngine::Cubemap>());
    EXPECT_EQ(Catch([&] { SerializerOf<Texture2D>()->Write(Ref<System::Object>(cube), writer); }).className, "System.InvalidCastException");
}
} // namespace
} // namespace EngineTests
