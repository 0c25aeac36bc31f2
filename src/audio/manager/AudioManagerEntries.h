#pragma once
// What the manager's per-frame work asks of the sources and listeners it keeps in its lists.
// The source and listener components derive from these; the manager only links their nodes
// and calls them on the main thread. A call may unlink its own entry (the lists read the
// successor first).
#include <cstdint>

#include "core/containers/IntrusiveList.h"

class AudioSourceEntry
{
public:
    virtual ~AudioSourceEntry()
    {
        sourceNode.RemoveFromList();
        scheduledNode.RemoveFromList();
    }
    virtual void AudioUpdate() = 0;
    virtual void AudioFixedUpdate() = 0;
    // Pauses or resumes the channels as the manager's IsPaused answers for this source.
    virtual void UpdatePause() = 0;
    // The delayed start's DSP clock: the channel starts there (and the source marks it).
    virtual void StartScheduled(uint64_t startClock) = 0;
    // The instance ID of the mixer group the source plays into (0: none), and putting the
    // source's groups under its output again after mixer routing changed.
    virtual int32_t GetOutputMixerGroupID() const { return 0; }
    virtual void ApplyOutputRouting() {}

    IntrusiveListNode<AudioSourceEntry> sourceNode;
    IntrusiveListNode<AudioSourceEntry> scheduledNode;
    // Seconds: positive an absolute start on the DSP clock, negative relative to now.
    double scheduledTime = 0.0;

protected:
    AudioSourceEntry()
    {
        sourceNode.owner = this;
        scheduledNode.owner = this;
    }
};

class AudioListener;
class AudioListenerEntry
{
public:
    virtual ~AudioListenerEntry() { listenerNode.RemoveFromList(); }
    virtual void AudioUpdate() = 0;
    virtual void AudioFixedUpdate() = 0;
    // Puts the script filters of the listener's GameObject on its group again (restart).
    virtual void AttachFilters() {}
    // The listener component sources read position, velocity and matrix from; null for other
    // entries.
    virtual AudioListener* GetAudioListener() { return nullptr; }

    IntrusiveListNode<AudioListenerEntry> listenerNode;

protected:
    AudioListenerEntry() { listenerNode.owner = this; }
};

// Runs call on every entry, oldest first; the successor is read first, so a call may unlink
// its own entry.
template<class T, class Call>
void ForEachEntry(IntrusiveList<T>& list, Call call)
{
    for (IntrusiveListNode<T>* node = list.begin(); node != list.end();)
    {
        IntrusiveListNode<T>* next = node->next;
        call(*node->owner);
        node = next;
    }
}
