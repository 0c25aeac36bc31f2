#pragma once
// TolvaEngine.AudioClip: a clip of sound samples. Scripts create clips and fill them, or hand a
// read handler that the sound system calls to fill a streamed clip as it plays and a
// set-position handler it calls when the stream seeks.
#include "api/objects/Object.h"
#include "cilnat/Event.h"

namespace TolvaEngine
{
class AudioClip : public Object
{
    CIL_CLASS(AudioClip, Object)
public:
    class PcmReadHandler : public cilnat::TypedDelegate<PcmReadHandler, void, cilnat::Ref<cilnat::Array<float>>>
    {
        CIL_NAMED_DELEGATE(PcmReadHandler, void, cilnat::Ref<cilnat::Array<float>>)
    };
    class PcmSetPositionHandler : public cilnat::TypedDelegate<PcmSetPositionHandler, void, int32_t>
    {
        CIL_NAMED_DELEGATE(PcmSetPositionHandler, void, int32_t)
    };

    AudioClip();
    CIL_FIELD(private, cilnat::Event<PcmReadHandler>, pcmReadHandler);
    CIL_FIELD(private, cilnat::Event<PcmSetPositionHandler>, pcmSetPositionHandler);

public:
    CIL_METHOD(public, float, get_length, ());
    CIL_METHOD(public, int32_t, get_samples, ());
    CIL_METHOD(public, int32_t, get_channels, ());
    CIL_METHOD(public, int32_t, get_frequency, ());
    CIL_METHOD(public, bool, get_ambisonic, ());
    CIL_PROPERTY(length, get_length, );
    CIL_PROPERTY(samples, get_samples, );
    CIL_PROPERTY(channels, get_channels, );
    CIL_PROPERTY(frequency, get_frequency, );
    CIL_PROPERTY(ambisonic, get_ambisonic, );
    CIL_METHOD(public, bool, GetData, (cilnat::Ref<cilnat::Array<float>> data, int32_t offsetSamples));
    CIL_METHOD(public, bool, SetData, (cilnat::Ref<cilnat::Array<float>> data, int32_t offsetSamples));

    CIL_STATIC_METHOD(public, cilnat::Ref<AudioClip>, Create,
                      (cilnat::Ref<System::String> name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream));
    // Checks the arguments (a null name first), makes the native clip, adds the handlers that
    // are given and only then initialises the clip, so a stream's first read finds them.
    CIL_STATIC_METHOD(public, cilnat::Ref<AudioClip>, Create,
                      (cilnat::Ref<System::String> name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                       bool stream, cilnat::Ref<PcmReadHandler> pcmreadercallback,
                       cilnat::Ref<PcmSetPositionHandler> pcmsetpositioncallback));

    CIL_METHOD(internal, void, add_pcmReadHandler, (cilnat::Ref<PcmReadHandler> value)) { pcmReadHandler.Add(value); }
    CIL_METHOD(internal, void, remove_pcmReadHandler, (cilnat::Ref<PcmReadHandler> value))
    {
        pcmReadHandler.Remove(value);
    }
    CIL_METHOD(internal, void, add_pcmSetPositionHandler, (cilnat::Ref<PcmSetPositionHandler> value))
    {
        pcmSetPositionHandler.Add(value);
    }
    CIL_METHOD(internal, void, remove_pcmSetPositionHandler, (cilnat::Ref<PcmSetPositionHandler> value))
    {
        pcmSetPositionHandler.Remove(value);
    }

    // Entry points of the sound thread (attached to the runtime before it calls them).
    CIL_METHOD(internal, void, InvokePCMReaderCallback_Internal, (cilnat::Ref<cilnat::Array<float>> data))
    {
        pcmReadHandler.Raise(data);
    }
    CIL_METHOD(internal, void, InvokePCMSetPositionCallback_Internal, (int32_t position))
    {
        pcmSetPositionHandler.Raise(position);
    }

    CIL_STATIC_METHOD(private, cilnat::Ref<AudioClip>, Construct_Internal, ());
    CIL_METHOD(private, void, Init_Internal,
               (cilnat::Ref<System::String> name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream));

public:
    // For the engine side and tests.
    cilnat::Ref<PcmReadHandler> ReadHandler() const { return pcmReadHandler.Get(); }
    cilnat::Ref<PcmSetPositionHandler> SetPositionHandler() const { return pcmSetPositionHandler.Get(); }
};
} // namespace TolvaEngine
