/*
 * Stands in for the engine's native side: small functions append a line of text to a shared call
 * log and take their answers from a shared state object. RegisterAll binds them under the engine's
 * method names, and ResetNatives does that once, then installs four hooks and clears the log and
 * state on each call. A test therefore resets first, sets the state it needs, calls the managed
 * API and compares the log. The recording extensions at the end write to the same log, which puts
 * their callbacks in order with the native calls.
 */
#include "ModuleNatives.h"

#include <cstdio>
#include <limits>

#include "../SharedNatives.h"
#include "api/animation/Animator.h"
#include "api/audio/AudioExtensionManager.h"
#include "api/math/Color.h"
#include "api/math/Rect.h"
#include "api/playables/PlayableHandle.h"
#include "api/text/TextGenerator.h"
#include "api/ui/CanvasRenderer.h"
#include "cilnat/Registration.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/String.h"

namespace ModuleTests
{
using namespace TolvaEngine;
using Obj = System::Object;

// The list is built on first use and callers share it by reference. Tests can compare it whole, so
// an added, missing or reordered Call in a native changes their result.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Tests write to this object directly, and some natives do too, such as SetMaterialCount. Changes
// last until ResetNatives assigns a fresh state.
NativeState& ModuleState()
{
    static NativeState state;
    return state;
}

Ref<System::String> Str(const char* text) { return System::String::New(text); }

// Null becomes a visible marker, so it can be told from an empty string.
std::string Text(Ref<System::String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>"); }

namespace
{
// The counterpart of Text for the raw pointers that natives receive. The cast is unchecked, so the
// argument has to be a string or null.
std::string Name(Obj* s) { return s != nullptr ? static_cast<System::String*>(s)->ToUtf8() : std::string("<null>"); }

// The %g format drops trailing zeros and keeps six significant digits: 2.5f gives "2.5", true
// gives "1", and 1234567 gives "1.23457e+06". Expected lines have to be written in that form.
std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

void Call(std::string text) { Calls().push_back(std::move(text)); }

// Animator
float GetFloatString(Obj*, Obj* name) { return Call("GetFloatString " + Name(name)), 2.5f; }
void SetFloatString(Obj*, Obj* name, float value) { Call("SetFloatString " + Name(name) + " " + Number(value)); }
void SetBoolString(Obj*, Obj* name, bool value) { Call("SetBoolString " + Name(name) + " " + Number(value)); }
void SetIntegerString(Obj*, Obj* name, int32_t value) { Call("SetIntegerString " + Name(name) + " " + Number(value)); }
void SetTriggerString(Obj*, Obj* name) { Call("SetTriggerString " + Name(name)); }
void ResetTriggerString(Obj*, Obj* name) { Call("ResetTriggerString " + Name(name)); }
// The hash goes through Number as well, so one with more than six digits is logged rounded.
void Play(Obj*, int32_t hash, int32_t layer, float time)
{
    Call("Play " + Number(hash) + " " + Number(layer) + " " + Number(time));
}
// A stand-in hash: the text's length times 1000 plus its first byte.
int32_t StringToHash(Obj* name)
{
    // Null is treated as empty text here, not as the "<null>" marker, so both hash to 0. "Run"
    // gives 3 * 1000 + 82 = 3082.
    std::string text = name != nullptr ? Name(name) : std::string();
    Call("StringToHash " + text);
    return text.empty() ? 0 : int32_t(text.size()) * 1000 + text[0];
}
Obj* GetPlayableType(Playables::PlayableHandle*)
{
    // A null playableType gives a null type, which is the state after a reset.
    return ModuleState().playableType != nullptr ? System::TypeOps::Of(ModuleState().playableType).Get() : nullptr;
}

// Audio
Obj* ConstructClip()
{
    Call("Construct_Internal");
    // Live points cachedPtr at the object itself, so the new clip counts as bound to a native
    // object.
    return Live<AudioClip>().Get();
}
void InitClip(AudioClip* clip, Obj* name, int32_t length, int32_t channels, int32_t frequency, bool stream)
{
    // Records whether both handlers were already attached when Init_Internal ran. A check after
    // the clip is created could not tell that order.
    ModuleState().handlersSetAtInit = clip->ReadHandler().Get() != nullptr && clip->SetPositionHandler().Get() != nullptr;
    Call("Init_Internal " + Name(name) + " " + Number(length) + " " + Number(channels) + " " + Number(frequency) + " " +
         Number(stream));
}
// The comma operator logs the call first and then yields the state's value as the result.
bool ClipAmbisonic(Obj*) { return Call("get_ambisonic"), ModuleState().clipAmbisonic; }
void PlayOneShotHelper(Obj*, Obj* clip, float volume)
{
    Call(std::string("PlayOneShotHelper ") + (clip != nullptr ? "clip" : "null") + " " + Number(volume));
}
void SourcePlay(Obj*, uint64_t delay) { Call("Play " + Number(double(delay))); }
bool Spatialize(Obj*) { return ModuleState().spatialize; }
// Indexing the map adds an entry for an unknown source with the value false, so a source not
// listed is not playing.
bool IsPlaying(Obj* source) { return ModuleState().playing[source]; }
bool Enabled(Obj* behaviour)
{
    // Uses find, because the default here is true: a behaviour counts as disabled when a test has
    // stored false for it.
    auto found = ModuleState().enabled.find(behaviour);
    return found == ModuleState().enabled.end() || found->second;
}
Obj* SourceClip(Obj*) { return ModuleState().sourceClip; }
Obj* SpatializerPlugin() { return Call("GetSpatializerPluginName"), Str(ModuleState().spatializerPlugin.c_str()).Get(); }
Obj* DecoderPlugin() { return Call("GetAmbisonicDecoderPluginName"), Str(ModuleState().decoderPlugin.c_str()).Get(); }
Obj* AudioListenerNative() { return ModuleState().listener; }
// Binds a scriptable object made by its constructor; one made from a type is bound already.
void CreateScriptableObject(Obj* self)
{
    auto* object = static_cast<TolvaEngine::Object*>(self);
    // A handle that is already set is kept, so binding twice does no harm.
    if (object->cachedPtr == nullptr)
        object->cachedPtr = self;
}
Obj* CreateInstanceFromType(Obj* type)
{
    // The request is logged before the null check, so a failed creation still shows in the log.
    Call("CreateInstanceFromType " + (type != nullptr ? static_cast<System::Type*>(type)->m_Impl->name : std::string("null")));
    if (type == nullptr)
        return nullptr;
    Ref<Obj> created = System::Activator::CreateInstance(Ref<System::Type>::FromObject(type));
    // The object serves as its own native pointer, which makes cachedPtr non-null.
    static_cast<TolvaEngine::Object*>(created.Get())->cachedPtr = created.Get();
    return created.Get();
}
// The count and the readers below use one list, registered for both AudioSource and AudioListener.
// The readers do not check the index, so it has to stay below this count.
int32_t PropertyCount(Obj*) { return int32_t(ModuleState().sourceProperties.size()); }
void ReadExtensionName(Obj*, int32_t index, PropertyName* out)
{
    *out = PropertyName(Str(ModuleState().sourceProperties[size_t(index)].extension.c_str()));
}
void ReadPropertyName(Obj*, int32_t index, PropertyName* out)
{
    *out = PropertyName(Str(ModuleState().sourceProperties[size_t(index)].name.c_str()));
}
float ReadPropertyValue(Obj*, int32_t index) { return ModuleState().sourceProperties[size_t(index)].value; }
// Logs the name's id but leaves sourceProperties as it is, so a later count returns the same
// number.
void ClearProperties(Obj*, PropertyName* name) { Call("ClearExtensionProperties " + std::to_string(name->id)); }

// Canvas
int32_t MaterialCount(Obj*) { return ModuleState().materialCount; }
// Stores the count as well as logging it, so the next get_materialCount returns the new value.
void SetMaterialCount(Obj*, int32_t count)
{
    Call("set_materialCount " + Number(count));
    ModuleState().materialCount = count;
}
void SetMaterial(Obj*, Obj* material, int32_t index)
{
    // Logs whether a material was passed, not which one.
    Call(std::string("SetMaterial ") + (material != nullptr ? "material" : "null") + " " + Number(index));
}
void SetTexture(Obj*, Obj* texture) { Call(std::string("SetTexture ") + (texture != nullptr ? "texture" : "null")); }
bool BlocksRaycasts(Obj*) { return ModuleState().blocksRaycasts; }

// Text
void GeneratorInit(Obj*) { Call("Init"); }
bool FontDynamic(Obj*) { return ModuleState().fontDynamic; }
Obj* ObjectName(Obj*) { return Str("Pixel").Get(); }
Obj* ObjectText(Obj*) { return Str("Pixel (Font)").Get(); }
// Parameters follow the binding's argument order, including those that go unused. The text and the
// settings that matter to the tests go into one log line.
bool Populate(Obj*, Obj* text, Obj* font, Color* color, int32_t fontSize, float scaleFactor, float lineSpacing,
              int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
              int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX, float extentsY, float pivotX,
              float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t* error)
{
    (void)font, (void)color, (void)richText, (void)minSize, (void)maxSize, (void)anchor, (void)alignByGeometry;
    // Only the red component stands for the colour, and the pointer is read without a check, so a
    // colour has to be passed.
    Call("Populate " + Name(text) + " size=" + Number(fontSize) + " style=" + Number(style) + " scale=" +
         Number(scaleFactor) + " spacing=" + Number(lineSpacing) + " bestFit=" + Number(bestFit) + " v=" +
         Number(verticalOverflow) + " h=" + Number(horizontalOverflow) + " bounds=" + Number(updateBounds) +
         " extents=" + Number(extentsX) + "," + Number(extentsY) + " pivot=" + Number(pivotX) + "," + Number(pivotY) +
         " oob=" + Number(generateOutOfBounds) + " color=" + Number(color->r));
    *error = ModuleState().populateError;
    // The error code decides the result: populateError 0 reports success, any other value reports
    // failure along with that code.
    return *error == 0;
}
void RectExtents(Obj*, Rect* out) { *out = Rect(0.0f, 0.0f, ModuleState().extentsWidth, ModuleState().extentsHeight); }
int32_t CharacterCount(Obj*) { return ModuleState().characterCount; }
void InternalLog(int32_t level, Obj* message, Obj* context)
{
    // A level of 2 with message "m" and a context object gives "Log 2 m [context]".
    Call("Log " + Number(level) + " " + Name(message) + (context != nullptr ? " [context]" : ""));
}

// The cast to void* drops the function's type, so the compiler cannot check it against the
// binding. Each native has to match the call by hand: instance methods take the object first,
// while static ones such as StringToHash start with their own parameters.
template<class F>
void Register(const char* name, F* function)
{
    RuntimeApiRegisterInternalCall(name, reinterpret_cast<void*>(function));
}

void RegisterAll()
{
    // The animator's parameter bindings by their whole signatures.
    Register("TolvaEngine.Animator::GetFloatString(System.String)", &GetFloatString);
    Register("TolvaEngine.Animator::SetFloatString(System.String,System.Single)", &SetFloatString);
    Register("TolvaEngine.Animator::SetBoolString(System.String,System.Boolean)", &SetBoolString);
    Register("TolvaEngine.Animator::SetIntegerString(System.String,System.Int32)", &SetIntegerString);
    Register("TolvaEngine.Animator::SetTriggerString(System.String)", &SetTriggerString);
    Register("TolvaEngine.Animator::ResetTriggerString(System.String)", &ResetTriggerString);
    Register("TolvaEngine.Animator::Play", &Play);
    Register("TolvaEngine.Animator::StringToHash", &StringToHash);

    Register("TolvaEngine.AudioClip::Construct_Internal", &ConstructClip);
    Register("TolvaEngine.AudioClip::Init_Internal", &InitClip);
    Register("TolvaEngine.AudioClip::get_ambisonic", &ClipAmbisonic);
    Register("TolvaEngine.AudioSource::PlayOneShotHelper", &PlayOneShotHelper);
    Register("TolvaEngine.AudioSource::Play", &SourcePlay);
    Register("TolvaEngine.AudioSource::get_spatializeInternal", &Spatialize);
    Register("TolvaEngine.AudioSource::get_isPlaying", &IsPlaying);
    Register("TolvaEngine.AudioSource::get_clip", &SourceClip);
    // Bound on the base class, so the enabled map can hold any behaviour, not just audio sources.
    Register("TolvaEngine.Behaviour::get_enabled", &Enabled);
    Register("TolvaEngine.AudioSettings::GetSpatializerPluginName", &SpatializerPlugin);
    Register("TolvaEngine.AudioSettings::GetAmbisonicDecoderPluginName", &DecoderPlugin);
    Register("TolvaEngine.AudioExtensionManager::GetAudioListener", &AudioListenerNative);
    Register("TolvaEngine.ScriptableObject::Internal_CreateScriptableObject", &CreateScriptableObject);
    Register("TolvaEngine.AudioSource::GetNumExtensionProperties", &PropertyCount);
    Register("TolvaEngine.AudioSource::INTERNAL_CALL_ReadExtensionName", &ReadExtensionName);
    Register("TolvaEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName", &ReadPropertyName);
    Register("TolvaEngine.AudioSource::ReadExtensionPropertyValue", &ReadPropertyValue);
    Register("TolvaEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties", &ClearProperties);
    // The listener reuses the source's five functions, so a test fills sourceProperties for either
    // one.
    Register("TolvaEngine.AudioListener::GetNumExtensionProperties", &PropertyCount);
    Register("TolvaEngine.AudioListener::INTERNAL_CALL_ReadExtensionName", &ReadExtensionName);
    Register("TolvaEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName", &ReadPropertyName);
    Register("TolvaEngine.AudioListener::ReadExtensionPropertyValue", &ReadPropertyValue);
    Register("TolvaEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties", &ClearProperties);

    Register("TolvaEngine.CanvasRenderer::get_materialCount", &MaterialCount);
    Register("TolvaEngine.CanvasRenderer::set_materialCount", &SetMaterialCount);
    Register("TolvaEngine.CanvasRenderer::SetMaterial", &SetMaterial);
    Register("TolvaEngine.CanvasRenderer::SetTexture", &SetTexture);
    Register("TolvaEngine.CanvasGroup::get_blocksRaycasts", &BlocksRaycasts);

    Register("TolvaEngine.TextGenerator::Init", &GeneratorInit);
    Register("TolvaEngine.Font::get_dynamic", &FontDynamic);
    Register("TolvaEngine.Object::ToString", &ObjectText);
    Register("TolvaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &Populate);
    Register("TolvaEngine.TextGenerator::INTERNAL_get_rectExtents", &RectExtents);
    Register("TolvaEngine.TextGenerator::get_characterCount", &CharacterCount);
}
} // namespace

void ResetNatives()
{
    // Registration happens once per process; the rest of the function runs on each call.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        RegisterAll();
    }
    // These hooks are installed again on each reset, so this module's versions are in place
    // whatever was installed before.
    ApiTests::InstallObjectName(&ObjectName);
    ApiTests::InstallInternalLog(&InternalLog);
    ApiTests::InstallCreateInstanceFromType(&CreateInstanceFromType);
    ApiTests::InstallPlayableType(&GetPlayableType);
    Calls().clear();
    // Assigning a new state also empties the maps and drops the raw object pointers left by the
    // previous test.
    ModuleState() = NativeState();
}

void RecordingSourceExtension::ApplyProperty(PropertyName name, float value)
{
    // The tag tells several extensions apart in one log, and the property appears by its id, not
    // its text.
    Call("ApplyProperty " + Number(tag) + " " + std::to_string(name.id) + " " + Number(value));
}
void RecordingSourceExtension::OnSourcePlay() { Call("OnSourcePlay " + Number(tag)); }
void RecordingSourceExtension::OnSourceStop() { Call("OnSourceStop " + Number(tag)); }
void RecordingSourceExtension::OnUpdate() { Call("OnUpdate " + Number(tag)); }
void RecordingListenerExtension::ApplyProperty(PropertyName name, float value)
{
    // The word "listener" stands where a source extension writes its tag.
    Call("ApplyProperty listener " + std::to_string(name.id) + " " + Number(value));
}
void RecordingListenerExtension::OnUpdate() { Call("OnUpdate listener"); }

// Makes the two recording extensions known to the runtime as types of their own image. The flag
// keeps a second call from building that image again. ResetNatives does not call this.
void RegisterModuleTestImage()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    cilnat::ImageBuilder image("ModuleTests.dll");
    image.Class<RecordingSourceExtension>("ModuleTests", "RecordingSourceExtension", cilnat::kTypeAttrPublic);
    image.Class<RecordingListenerExtension>("ModuleTests", "RecordingListenerExtension", cilnat::kTypeAttrPublic);
}
} // namespace ModuleTests
