// TolvaEngine.WWW: a finished download's audio made into a clip. The bytes are copied into a
// download stream that the clip holds; the sound opens from it at once (the download is
// whole), so bytes that do not decode are known here and give no clip.
#include <atomic>
#include <cstring>
#include <vector>

#include "audio/clips/AudioClip.h"
#include "audio/clips/AudioDownloadStream.h"
#include "audio/manager/AudioManager.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// The bytes of a download that has arrived whole. They never change after the copy, so the
// lock the clip's readers take has nothing to guard.
class FinishedAudioDownload : public AudioDownloadStream
{
public:
    FinishedAudioDownload(const uint8_t* data, uint32_t length) : m_Data(data, data + length) {}
    void Retain() override { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release() override
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~FinishedAudioDownload();
            MemoryFree(this, kMemAudio);
        }
    }
    void Lock() override {}
    void Unlock() override {}
    uint32_t GetArrivedBytes() const override { return uint32_t(m_Data.size()); }
    uint32_t GetTotalBytes() const override { return uint32_t(m_Data.size()); }
    const uint8_t* GetData() const override { return m_Data.data(); }
    bool IsDone() const override { return true; }

private:
    ~FinishedAudioDownload() override = default;
    std::vector<uint8_t> m_Data;
    std::atomic<int32_t> m_References{1};
};

ScriptingObjectPtr WWWCreateAudioClip(ScriptingArrayPtr data, ScriptingObjectPtr url)
{
    const core::string address = url != nullptr ? ScriptingStringToUtf8(url) : core::string();
    IAudio* audio = GetIAudio();
    if (audio == nullptr || audio->IsAudioDisabled())
    {
        ErrorStringMsg("The download of %s gives no audio clip: audio is disabled", address.c_str());
        return nullptr;
    }
    const uint32_t length = ScriptingArrayLength(data);
    if (length == 0)
    {
        ErrorStringMsg("The download of %s has no data to make an audio clip of", address.c_str());
        return nullptr;
    }
    FinishedAudioDownload* stream = TOLVA_NEW(FinishedAudioDownload, kMemAudio)(
        static_cast<const uint8_t*>(ScriptingArrayElementPtr(data, 0, 1)), length);
    // Not streamed and not kept compressed: the whole sound is decoded when the clip opens it.
    Object* made = audio->CreateAudioClipFromStream(stream, address.c_str(), false, false, 0);
    stream->Release();
    if (made == nullptr)
        return nullptr;  // the clip logged why (an unknown kind of file, say)
    AudioClip* clip = static_cast<AudioClip*>(made);
    if (!clip->GetSound().IsValid())
    {
        const AudioManager* manager = GetAudioManager();
        ErrorStringMsg("The download of %s is not audio the engine can decode (%s)", address.c_str(),
                       manager != nullptr ? manager->GetLastErrorText().c_str() : "");
        DestroySingleObject(clip);
        return nullptr;
    }
    return GetScriptingWrapper(clip);
}
} // namespace

void RegisterWWWBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.WWW::INTERNAL_CALL_CreateAudioClip", &WWWCreateAudioClip);
}
