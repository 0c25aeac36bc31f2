/*
 * Reads and writes clips through the engine's internal calls and builds new clips in two native
 * steps. Create checks its arguments, gets a bare clip from Construct_Internal, attaches the
 * handlers it was given and then passes the format to Init_Internal. The getters and sample
 * transfers go straight to the engine and keep nothing on this side.
 */
#include "api/audio/AudioClip.h"

#include "api/bindings/InternalCall.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;

// Makes no native clip; for clips made by Create that is the work of Construct_Internal.
AudioClip::AudioClip() { cilnat::EnsureStatics<Object>(); }

float AudioClip::get_length()
{
    static constinit api::InternalCall<float(System::Object*)> get("TolvaEngine.AudioClip::get_length()");
    return get(this);
}

int32_t AudioClip::get_samples()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.AudioClip::get_samples()");
    return get(this);
}

int32_t AudioClip::get_channels()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.AudioClip::get_channels()");
    return get(this);
}

int32_t AudioClip::get_frequency()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.AudioClip::get_frequency()");
    return get(this);
}

bool AudioClip::get_ambisonic()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.AudioClip::get_ambisonic()");
    return get(this);
}

bool AudioClip::GetData(Ref<cilnat::Array<float>> data, int32_t offsetSamples)
{
    // The array and the offset go to the engine as given, and its bool is handed back unchanged.
    static constinit api::InternalCall<bool(System::Object*, System::Object*, int32_t)> get(
        "TolvaEngine.AudioClip::GetData(System.Single[],System.Int32)");
    return get(this, data.Object(), offsetSamples);
}

bool AudioClip::SetData(Ref<cilnat::Array<float>> data, int32_t offsetSamples)
{
    static constinit api::InternalCall<bool(System::Object*, System::Object*, int32_t)> set(
        "TolvaEngine.AudioClip::SetData(System.Single[],System.Int32)");
    return set(this, data.Object(), offsetSamples);
}

Ref<AudioClip> AudioClip::Create(Ref<System::String> name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                                 bool stream)
{
    // The two nulls stand for no handlers: the longer overload skips both add calls, and its
    // argument checks cover this path too.
    return Create(name, lengthSamples, channels, frequency, stream, nullptr, nullptr);
}

Ref<AudioClip> AudioClip::Create(Ref<System::String> name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                                 bool stream, Ref<PcmReadHandler> pcmreadercallback,
                                 Ref<PcmSetPositionHandler> pcmsetpositioncallback)
{
    // The checks come before Construct_Internal, so a refused call leaves no native clip behind.
    // Zero is refused like a negative: 44100 samples with 0 channels passes the length check and
    // raises at the next one.
    if (name.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    if (lengthSamples <= 0)
        cilnat::RaiseNew<System::ArgumentException>("Length of created clip must be larger than 0");
    if (channels <= 0)
        cilnat::RaiseNew<System::ArgumentException>("Number of channels in created clip must be greater than 0");
    if (frequency <= 0)
        cilnat::RaiseNew<System::ArgumentException>("Frequency in created clip must be greater than 0");
    Ref<AudioClip> clip = Construct_Internal();
    if (pcmreadercallback.Get() != nullptr)
        clip->add_pcmReadHandler(pcmreadercallback);
    if (pcmsetpositioncallback.Get() != nullptr)
        clip->add_pcmSetPositionHandler(pcmsetpositioncallback);
    clip->Init_Internal(name, lengthSamples, channels, frequency, stream);
    return clip;
}

Ref<AudioClip> AudioClip::Construct_Internal()
{
    // The signature takes no object, since there is no clip yet to pass as the instance.
    static constinit api::InternalCall<System::Object*()> construct("TolvaEngine.AudioClip::Construct_Internal()");
    return Ref<AudioClip>::FromObject(construct());
}

void AudioClip::Init_Internal(Ref<System::String> name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    // The parameter list in the text has to stay in step with the template's: after the instance
    // come the string, three integers and the flag, in the order Create passes them.
    static constinit api::InternalCall<void(System::Object*, System::Object*, int32_t, int32_t, int32_t, bool)> init(
        "TolvaEngine.AudioClip::Init_Internal(System.String,System.Int32,System.Int32,System.Int32,System.Boolean)");
    init(this, name.Object(), lengthSamples, channels, frequency, stream);
}
} // namespace TolvaEngine
