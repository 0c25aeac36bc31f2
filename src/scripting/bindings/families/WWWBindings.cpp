// TolvaEngine.WWW: a finished download's audio made into a clip (the audio subsystem copies
// the bytes and decodes them; it logs why when it gives none).
#include "audio/clips/AudioClip.h"
#include "audio/clips/FinishedDownloadClip.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
ScriptingObjectPtr WWWCreateAudioClip(ScriptingArrayPtr data, ScriptingObjectPtr url)
{
    const core::string address = url != nullptr ? ScriptingStringToUtf8(url) : core::string();
    const uint32_t length = ScriptingArrayLength(data);
    const uint8_t* bytes = length != 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(data, 0, 1)) : nullptr;
    AudioClip* clip = CreateClipFromFinishedDownload(bytes, length, address.c_str());
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}
} // namespace

void RegisterWWWBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.WWW::INTERNAL_CALL_CreateAudioClip", &WWWCreateAudioClip);
}
