#include "savekit/serializers/SaveKitEngineObjectSerializers.h"

#include "api/audio/AudioClip.h"
#include "api/curves/Gradient.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/serializers/SaveKitEngineValueSerializers.h"
#include "savekit/serializers/SaveKitExactClass.h"

namespace savekit
{
using System::Object;
using System::TypeOps;
using namespace TolvaEngine;

SaveKitGradientSerializer::SaveKitGradientSerializer() : SaveKitTypeSerializer(TypeOps::Of<Gradient>()) {}

void SaveKitGradientSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Gradient> gradient = ExactlyOf<Gradient>(value);
    writer->Write<Ref<cilnat::Array<GradientColorKey>>>(gradient->get_colorKeys());
    writer->Write<Ref<cilnat::Array<GradientAlphaKey>>>(gradient->get_alphaKeys());
}

Ref<Object> SaveKitGradientSerializer::Read(Ref<SaveKitReader> reader)
{
    Ref<Gradient> gradient = cilnat::NewObject<Gradient>();
    Ref<cilnat::Array<GradientColorKey>> colours = reader->ReadArray<GradientColorKey>(cilnat::NewObject<SaveKitGradientColorKeySerializer>());
    Ref<cilnat::Array<GradientAlphaKey>> alphas = reader->ReadArray<GradientAlphaKey>(cilnat::NewObject<SaveKitGradientAlphaKeySerializer>());
    gradient->SetKeys(colours, alphas);
    return gradient;
}

SaveKitAudioClipSerializer::SaveKitAudioClipSerializer() : SaveKitTypeSerializer(TypeOps::Of<AudioClip>()) { typeCode = 25; }

void SaveKitAudioClipSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<AudioClip> clip = ExactlyOf<AudioClip>(value);
    auto* out = writer->binaryWriter.Get();
    const int32_t samples = clip->get_samples();
    const int32_t channels = clip->get_channels();
    out->Write(uint8_t(5));
    out->Write(clip->get_name());
    out->Write(samples);
    out->Write(channels);
    out->Write(clip->get_frequency());
    Ref<cilnat::Array<float>> data = cilnat::Array<float>::New(samples * channels);
    clip->GetData(data, 0);
    writer->Write<Ref<cilnat::Array<float>>>(data);
}

Ref<Object> SaveKitAudioClipSerializer::Read(Ref<SaveKitReader> reader)
{
    auto* in = reader->binaryReader.Get();
    const int32_t count = in->ReadByte();
    Ref<System::String> name = System::String::Empty();
    int32_t samples = 0, channels = 0, frequency = 0;
    Ref<AudioClip> clip;
    for (int32_t step = 0; step < count && step < 5; ++step)
    {
        switch (step)
        {
        case 0:
            name = reader->ReadText();
            break;
        case 1:
            samples = in->ReadInt32();
            break;
        case 2:
            channels = in->ReadInt32();
            break;
        case 3:
            frequency = in->ReadInt32();
            break;
        default:
            clip = AudioClip::Create(name, samples, channels, frequency, false);
            clip->SetData(reader->ReadArray<float>(cilnat::NewObject<SaveKitFloatSerializer>()), 0);
        }
    }
    return clip;
}
} // namespace savekit
