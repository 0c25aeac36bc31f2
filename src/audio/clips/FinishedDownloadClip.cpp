/*
 * Turns a complete block of encoded bytes into a clip, or logs why it can't and returns null. The
 * bytes are copied into a counted stream that reports itself as done, the audio module makes a
 * clip over that stream, and the clip's sound is then checked before the clip is handed out. The
 * caller's buffer is not needed after the call returns.
 */
#include "audio/clips/FinishedDownloadClip.h"

#include <atomic>
#include <vector>

#include "audio/clips/AudioClip.h"
#include "audio/clips/AudioDownloadStream.h"
#include "audio/manager/AudioManager.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
// The bytes never change after the copy, so the lock the clip's readers take has nothing to
// guard. The clip's reference and the maker's are counted; the last release frees the copy.
class FinishedAudioDownload : public AudioDownloadStream
{
public:
    FinishedAudioDownload(const uint8_t* data, uint32_t length) : m_Data(data, data + length) {}
    void Retain() override { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release() override
    {
        // fetch_sub returns the count before the decrement, so 1 marks the last holder: with maker
        // and clip holding it, the count goes 2, 1, 0 and only the second release frees.
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            // Memory came from TOLVA_NEW under kMemAudio, so the destructor runs in place, freeing
            // the vector, before the block goes back under the same label.
            this->~FinishedAudioDownload();
            MemoryFree(this, kMemAudio);
        }
    }
    void Lock() override {}
    void Unlock() override {}
    // Arrived and total are equal from the start.
    uint32_t GetArrivedBytes() const override { return uint32_t(m_Data.size()); }
    uint32_t GetTotalBytes() const override { return uint32_t(m_Data.size()); }
    const uint8_t* GetData() const override { return m_Data.data(); }
    bool IsDone() const override { return true; }

private:
    ~FinishedAudioDownload() override = default;
    std::vector<uint8_t> m_Data;
    std::atomic<int32_t> m_References{1};
};
} // namespace

AudioClip* CreateClipFromFinishedDownload(const uint8_t* data, uint32_t length, const char* url)
{
    const char* address = url != nullptr ? url : "";
    IAudio* audio = GetIAudio();
    if (audio == nullptr || audio->IsAudioDisabled())
    {
        ErrorStringMsg("The download of %s gives no audio clip: audio is disabled", address);
        return nullptr;
    }
    if (data == nullptr || length == 0)
    {
        ErrorStringMsg("The download of %s has no data to make an audio clip of", address);
        return nullptr;
    }
    FinishedAudioDownload* stream = TOLVA_NEW(FinishedAudioDownload, kMemAudio)(data, length);
    Object* made = audio->CreateAudioClipFromStream(stream, address, false, false, 0);
    // Drops the maker's reference before any return, so failed creation doesn't leak the copy.
    stream->Release();
    if (made == nullptr)
        return nullptr;  // the clip logged why (an unknown kind of file, say)
    AudioClip* clip = static_cast<AudioClip*>(made);
    // A clip can be made although its sound failed to open; it is destroyed here, after the error
    // text is read.
    if (!clip->GetSound().IsValid())
    {
        const AudioManager* manager = GetAudioManager();
        ErrorStringMsg("The download of %s is not audio the engine can decode (%s)", address,
                       manager != nullptr ? manager->GetLastErrorText().c_str() : "");
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}
