// The gradient and audio clip serializers over real engine objects: a gradient keeps its
// keys, a clip its name, shape and samples, and a clip body with fewer properties makes none.
#include "EngineTestWorld.h"
#include "SaveKitEngineFolder.h"

#include "api/audio/AudioClip.h"
#include "api/curves/Gradient.h"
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

namespace EngineTests
{
namespace
{
using savekit::SaveKitReader;
using savekit::SaveKitSettings;
using savekit::SaveKitTypeRegistry;
using savekit::SaveKitWriter;

class EngineObjectSerializerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (GetGameManagerByIndex(kTimeManagerIndex) == nullptr)
        {
            m_Time = static_cast<TimeManager*>(::Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
            m_Time->Reset();
            m_Time->AwakeAfterLoad(kDidLoadFromDisk);
            m_Time->ResetTime(true);
            SetGameManagerByIndex(kTimeManagerIndex, m_Time);
        }
        AudioOutputChoice choice;
        choice.initFlags = sound::kInitMixBlocks;
        SetAudioOutputChoice(choice);
        m_Audio = static_cast<AudioManager*>(::Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        m_Audio->Reset();
        m_Audio->AwakeAfterLoad(kDidLoadFromDisk);
        SetGameManagerByIndex(kAudioManagerIndex, m_Audio);
        ASSERT_TRUE(m_Folder.Open());
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        m_Folder.Close();
        SetGameManagerByIndex(kAudioManagerIndex, nullptr);
        DestroySingleObject(m_Audio);
        SetAudioOutputChoice(AudioOutputChoice());
        if (m_Time != nullptr)
        {
            SetGameManagerByIndex(kTimeManagerIndex, nullptr);
            DestroySingleObject(m_Time);
        }
    }
    static Ref<SaveKitSettings> Memory()
    {
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
        settings->encrypt = false;
        return settings;
    }
    template<class F>
    static Ref<cilnat::Array<uint8_t>> Body(F write)
    {
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
        write(writer);
        return writer->storage->GetBytes();
    }
    template<class C>
    static Ref<C> RoundTrip(Ref<C> value)
    {
        Ref<savekit::SaveKitTypeSerializer> serializer = SaveKitTypeRegistry::GetType(System::TypeOps::Of<C>());
        Ref<cilnat::Array<uint8_t>> body = Body([&](Ref<SaveKitWriter> w) { serializer->Write(Ref<System::Object>(value), w); });
        return cilnat::Cast<C>(serializer->Read(cilnat::NewObject<SaveKitReader>(body, Memory())));
    }
    void Keep(Ref<TolvaEngine::Object> made)
    {
        if (TolvaEngine::Object::op_Implicit(made))
            m_Made.push_back(made->GetInstanceID());
    }

    TimeManager* m_Time = nullptr;
    AudioManager* m_Audio = nullptr;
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
    ASSERT_NE(read.Get(), gradient.Get());
    Ref<cilnat::Array<TolvaEngine::GradientColorKey>> readColours = read->get_colorKeys();
    Ref<cilnat::Array<TolvaEngine::GradientAlphaKey>> readAlphas = read->get_alphaKeys();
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
    Ref<TolvaEngine::AudioClip> clip = TolvaEngine::AudioClip::Create(Str("tone"), 16, 2, 22050, false);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(clip));
    Keep(clip);
    auto samples = cilnat::Array<float>::New(32);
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
} // namespace
} // namespace EngineTests
