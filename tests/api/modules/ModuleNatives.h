#pragma once
// Recording natives for the animation, audio, canvas and text modules' bindings: what each
// received goes to Calls() as one line of text, what each returns comes from ModuleState().
// Registered once, by full signature where a test checks the signature's text, else by the
// name before the parameter list as the bridge does. Canvas, rect transform and audio
// extension test classes live in their own test image.
#include <map>
#include <string>
#include <vector>

#include "api/audio/AudioExtensions.h"
#include "api/components/Component.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector2.h"
#include "cilnat/System/Collections/Generic/List.h"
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
    // Extension properties the engine stored on a source: (extension name, property, value).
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

// A rect transform stand-in with the members the rect transform utility reads and writes;
// it moves by translation only.
class FakeRect : public TolvaEngine::Component
{
    CIL_CLASS(FakeRect, TolvaEngine::Component)
public:
    FakeRect() {}
    CIL_FIELD(public, TolvaEngine::Vector2, pivot);
    CIL_FIELD(public, TolvaEngine::Vector2, anchoredPosition);
    CIL_FIELD(public, TolvaEngine::Vector2, anchorMin);
    CIL_FIELD(public, TolvaEngine::Vector2, anchorMax);
    CIL_FIELD(public, TolvaEngine::Vector2, sizeDelta);
    CIL_FIELD(public, TolvaEngine::Vector3, position);
    CIL_FIELD(public, TolvaEngine::Quaternion, rotation);
    CIL_FIELD(public, (Ref<System::Collections::Generic::List<Ref<TolvaEngine::Component>>>), children);

public:
    TolvaEngine::Vector2 get_pivot() { return pivot; }
    void set_pivot(TolvaEngine::Vector2 v) { pivot = v; }
    TolvaEngine::Vector2 get_anchoredPosition() { return anchoredPosition; }
    void set_anchoredPosition(TolvaEngine::Vector2 v) { anchoredPosition = v; }
    TolvaEngine::Vector2 get_anchorMin() { return anchorMin; }
    void set_anchorMin(TolvaEngine::Vector2 v) { anchorMin = v; }
    TolvaEngine::Vector2 get_anchorMax() { return anchorMax; }
    void set_anchorMax(TolvaEngine::Vector2 v) { anchorMax = v; }
    TolvaEngine::Vector2 get_sizeDelta() { return sizeDelta; }
    void set_sizeDelta(TolvaEngine::Vector2 v) { sizeDelta = v; }
    TolvaEngine::Vector3 get_position() { return position; }
    TolvaEngine::Quaternion get_rotation() { return rotation; }
    TolvaEngine::Vector3 InverseTransformPoint(TolvaEngine::Vector3 p)
    {
        return TolvaEngine::Vector3(p.x - position.x, p.y - position.y, p.z - position.z);
    }
    int32_t get_childCount() { return children.Get() != nullptr ? children->Count() : 0; }
    Ref<TolvaEngine::Component> GetChild(int32_t index) { return (*children)[index]; }
    void AddChild(Ref<TolvaEngine::Component> child)
    {
        if (children.Get() == nullptr)
            children = System::Collections::Generic::List<Ref<TolvaEngine::Component>>::New();
        children->Add(child);
    }
};

// A rect of another class under a FakeRect: the utility leaves it alone.
class OtherRect : public FakeRect
{
    CIL_CLASS(OtherRect, FakeRect)
public:
    OtherRect() {}
};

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
} // namespace ModuleTests
