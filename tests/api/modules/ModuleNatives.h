#pragma once
// Recording natives for the animation, audio, canvas and text modules' bindings: what each
// received goes to Calls() as one line of text, what each returns comes from ModuleState().
// Registered once, by full signature where a test checks the signature's text, else by the
// name before the parameter list as the bridge does. The audio extension test class lives
// in its own test image.
#include <map>
#include <string>
#include <vector>

#include "api/audio/AudioExtensions.h"
#include "api/components/Component.h"
#include "cilnat/System/Type.h"

namespace ModuleTests
{
using cilnat::Ref;

std::vector<std::string>& Calls();

struct NativeState
{
    cilnat::ClassInfo* playableType = nullptr;        // GetPlayableType of any valid handle
    bool clipAmbisonic = false;
    bool spatialize = false;
    std::map<const void*, bool> playing;              // AudioSource -> isPlaying
    std::map<const void*, bool> enabled;              // Behaviour -> enabled (default true)
    std::string spatializerPlugin = "";
    std::string decoderPlugin = "";
    System::Object* listener = nullptr;
    System::Object* sourceClip = nullptr;
    bool handlersSetAtInit = false;
    int32_t materialCount = 0;
    bool blocksRaycasts = false;
    bool fontDynamic = false;
    int32_t characterCount = 0;
    uint32_t populateError = 0;
    float extentsWidth = 0.0f;
    float extentsHeight = 0.0f;
    // Extension properties the engine stored on a source or the listener: (extension name,
    // property, value).
    struct Property
    {
        std::string extension, name;
        float value;
    };
    std::vector<Property> sourceProperties;
};
NativeState& ModuleState();

// Registers the recording natives once and clears Calls() and the state.
void ResetNatives();

// A live engine-object handle of class T (its cachedPtr set).
template<class T>
Ref<T> Live()
{
    Ref<T> object = cilnat::NewObject<T>();
    object->cachedPtr = object.Get();
    return object;
}

Ref<System::String> Str(const char* text);
std::string Text(Ref<System::String> s);

// A source extension that records its calls with its tag.
class RecordingSourceExtension : public TolvaEngine::AudioSourceExtensionBase
{
    CIL_CLASS(RecordingSourceExtension, TolvaEngine::AudioSourceExtensionBase)
public:
    RecordingSourceExtension() {}
    CIL_FIELD(public, int32_t, tag);

public:
    CIL_OVERRIDE_METHOD(public, void, ApplyProperty, (TolvaEngine::PropertyName name, float value));
    CIL_OVERRIDE_METHOD(public, void, OnSourcePlay, ());
    CIL_OVERRIDE_METHOD(public, void, OnSourceStop, ());
    CIL_OVERRIDE_METHOD(public, void, OnUpdate, ());
};

// A listener extension that records its calls.
class RecordingListenerExtension : public TolvaEngine::AudioListenerExtensionBase
{
    CIL_CLASS(RecordingListenerExtension, TolvaEngine::AudioListenerExtensionBase)
public:
    RecordingListenerExtension() {}

public:
    CIL_OVERRIDE_METHOD(public, void, ApplyProperty, (TolvaEngine::PropertyName name, float value));
    CIL_OVERRIDE_METHOD(public, void, OnUpdate, ());
};
} // namespace ModuleTests
