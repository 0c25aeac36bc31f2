#pragma once
// A channel group: a head unit whose inputs are the group's channels and child groups, the
// units added to the group after it, and the group's volume, mute, pitch and audibility
// factor. A muted group gives silence for everything below it; its pitch scales the
// frequency of every channel below it.
#include <atomic>
#include <vector>

#include "sound/DSP.h"
#include "sound/Memory.h"
#include "sound/SoundTypes.h"

namespace sound
{
class ChannelGroup
{
public:
    // Makes group a child of this one, moving it from its old parent.
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    // Appends unit to the group's chain: it runs after every unit added before it.
    Result addDSP(DSP* unit, DSPConnection** connection);
    Result getDSPHead(DSP** head);
    Result setAudibilityFactor(float factor);
    Result setMute(bool mute);
    Result setPitch(float pitch);
    Result setVolume(float volume);
    Result getNumChannels(int* count);
    Result getChannel(int index, Channel** channel);
    Result getNumGroups(int* count);
    Result getGroup(int index, ChannelGroup** group);
    // Its channels and child groups move to the master group; its units are disconnected.
    Result release();

private:
    template<typename T, typename... Args>
    friend T* KitNew(Args&&... args);
    template<typename T>
    friend void KitDelete(T* object);
    friend class System;
    friend class Channel;
    friend class DSP;
    template<typename T>
    using Vec = std::vector<T, KitAllocator<T>>;

    ChannelGroup(System* system, const char* name);
    ~ChannelGroup();
    // The group's chain output into parent (or the output root for the master).
    void AttachTo(DSP* parentHead);
    // Products up the parent chain.
    float EffectivePitch() const;
    float EffectiveAudibility() const;

    System* m_System;
    char m_Name[64] = {};
    Chain m_Chain;
    ChannelGroup* m_Parent = nullptr;
    Vec<ChannelGroup*> m_Groups;
    Vec<Channel*> m_Channels;
    std::atomic<float> m_Volume{1.0f};
    std::atomic<float> m_Pitch{1.0f};
    std::atomic<float> m_Audibility{1.0f};
    std::atomic<bool> m_Mute{false};
};
} // namespace sound
