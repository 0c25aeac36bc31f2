#pragma once
// What the sound manager and channels ask of the clip a sound belongs to. The clip asset
// derives from it; sounds hold it through its weak block, so a clip that goes away leaves
// its sounds without a clip.
#include <cstdint>

#include "audio/sounds/SoundHandle.h"
#include "core/containers/IntrusiveList.h"
#include "core/handles/WeakPtrSharedData.h"
#include "files/async/AsyncReadManager.h"

class SoundClipLink
{
public:
    SoundClipLink();
    virtual ~SoundClipLink();
    SoundClipLink(const SoundClipLink&) = delete;
    SoundClipLink& operator=(const SoundClipLink&) = delete;

    virtual int32_t GetClipInstanceID() const = 0;
    virtual const char* GetClipName() const = 0;
    // The clip's compression format, length in seconds and frequency.
    virtual int32_t GetClipCompressionFormat() const = 0;
    virtual float GetClipLengthSeconds() const = 0;
    virtual int32_t GetClipFrequency() const = 0;
    virtual const StreamedResource& GetClipResource() const = 0;
    // Releases the clip's own handle when it refers to instance.
    virtual void ReleaseSoundIfHeld(SoundHandle::Instance* instance) = 0;
    // Whether the clip keeps its audio data loaded; leaving play mode reads such a clip
    // again from the file it was loaded from (a clip made at run time stays as it is).
    virtual bool GetClipPreloadsAudioData() const = 0;
    virtual void RestoreClipFromFile() = 0;

    WeakPtrSharedDataOf<SoundClipLink>* GetLinkBlock() const { return m_Block; }
    // The sound manager's list of clips changed while playing.
    IntrusiveListNode<SoundClipLink> modifiedClipNode;

private:
    WeakPtrSharedDataOf<SoundClipLink>* m_Block;
};
