/*
 * Keeps groups in a tree under the master group, with two structures that must change together
 * under the system's graph lock. The parent and child lists serve the queries and the pitch and
 * audibility products, while the DSP connections carry sound from a group's chain tail into its
 * parent's head. Volume, pitch, mute and the audibility factor are atomics set without that lock.
 * Release hands channels and child groups to the master before the object is deleted.
 */
#include "sound/ChannelGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sound/Channel.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace sound
{
namespace
{
bool IsBadGroupFloat(float value)
{
    return !std::isfinite(value) || (value != 0.0f && std::fpclassify(value) == FP_SUBNORMAL);
}
} // namespace

ChannelGroup::ChannelGroup(System* system, const char* name) : m_System(system)
{
    if (name != nullptr)
        std::snprintf(m_Name, sizeof(m_Name), "%s", name);
    DSP* head = KitNew<DSP>(system, DSP::kGroupHead);
    std::snprintf(head->m_Description.name, sizeof(head->m_Description.name), "%.31s", m_Name);
    head->m_Group = this;
    m_Chain.head = head;
    m_Chain.tail = head;
    // The head points into this object, so a group must keep its address for life.
    head->m_Chain = &m_Chain;
}

// Needs the graph lock held, since Detach rewires connections without locking. Each Detach of the
// tail moves m_Chain.tail one unit back, which ends the loop; the units themselves are not
// deleted.
ChannelGroup::~ChannelGroup()
{
    // Every unit added to the group leaves it; the head goes with the group.
    while (m_Chain.tail != m_Chain.head)
        m_Chain.tail->Detach();
    m_Chain.head->Detach();
    KitDelete(m_Chain.head);
}

void ChannelGroup::AttachTo(DSP* parentHead)
{
    // With units A and B appended the tail is B, so the link starts there and the sound passes
    // both units first. Dropping an old chain output lets the same call move a group.
    DSP* tail = m_Chain.tail;
    if (!tail->m_Outputs.empty())
        DSP::Disconnect(tail->m_Outputs.front());
    DSPConnection* link = KitNew<DSPConnection>();
    // The chain output is the tail's output 0.
    link->m_Input = tail;
    link->m_Output = parentHead;
    // Output 0 has to be the chain output because Append and Detach reroute the front entry.
    tail->m_Outputs.insert(tail->m_Outputs.begin(), link);
    parentHead->m_Inputs.push_back(link);
}

float ChannelGroup::EffectivePitch() const
{
    float pitch = 1.0f;
    for (const ChannelGroup* group = this; group != nullptr; group = group->m_Parent)
        pitch *= group->m_Pitch.load(std::memory_order_relaxed);
    return pitch;
}

// One muted group on the way up gives 0. The audibility factor counts here but not in the gain
// DSP::Pull applies, so it does not scale the samples.
float ChannelGroup::EffectiveAudibility() const
{
    float audibility = 1.0f;
    for (const ChannelGroup* group = this; group != nullptr; group = group->m_Parent)
    {
        if (group->m_Mute.load(std::memory_order_relaxed))
            return 0.0f;
        audibility *= group->m_Volume.load(std::memory_order_relaxed) * group->m_Audibility.load(std::memory_order_relaxed);
    }
    return audibility;
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this || group == m_System->m_Master)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    // With A above B, B.addGroup(A) meets A on the walk up and is refused; otherwise the walks
    // along m_Parent would never end.
    for (ChannelGroup* above = this; above != nullptr; above = above->m_Parent)
        if (above == group)
            return kErrInvalidParam;  // would make a cycle
    if (group->m_Parent != nullptr)
    {
        // A group sits in one child list at a time. Adding it again to the same parent moves it to
        // the end, which shifts the indexes getGroup takes.
        Vec<ChannelGroup*>& siblings = group->m_Parent->m_Groups;
        siblings.erase(std::find(siblings.begin(), siblings.end(), group));
    }
    group->m_Parent = this;
    m_Groups.push_back(group);
    group->AttachTo(m_Chain.head);
    return kOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    *group = m_Parent;
    return kOK;
}

Result ChannelGroup::addDSP(DSP* unit, DSPConnection** connection)
{
    if (unit == nullptr || unit->m_Kind != DSP::kUnit)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (unit->m_PlayingChannel != nullptr)
        return kErrInvalidParam;
    // Drops the unit's old connections and chain place, so a unit already in this group moves to
    // the end.
    unit->Detach();
    m_Chain.Append(unit, connection);
    return kOK;
}

Result ChannelGroup::getDSPHead(DSP** head)
{
    if (head == nullptr)
        return kErrInvalidParam;
    *head = m_Chain.head;
    return kOK;
}

Result ChannelGroup::setAudibilityFactor(float factor)
{
    if (IsBadGroupFloat(factor))
        return kErrInvalidFloat;
    m_Audibility.store(factor, std::memory_order_relaxed);
    return kOK;
}

Result ChannelGroup::setMute(bool mute)
{
    m_Mute.store(mute, std::memory_order_relaxed);
    return kOK;
}

Result ChannelGroup::setPitch(float pitch)
{
    if (IsBadGroupFloat(pitch))
        return kErrInvalidFloat;
    // A negative pitch is stored as 0, while setVolume keeps a negative volume, which inverts the
    // samples.
    m_Pitch.store(pitch < 0.0f ? 0.0f : pitch, std::memory_order_relaxed);
    return kOK;
}

Result ChannelGroup::setVolume(float volume)
{
    if (IsBadGroupFloat(volume))
        return kErrInvalidFloat;
    m_Volume.store(volume, std::memory_order_relaxed);
    return kOK;
}

Result ChannelGroup::getNumChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    *count = static_cast<int>(m_Channels.size());
    return kOK;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    if (channel == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    // The list may have changed since getNumChannels let go of the lock, so the index is checked
    // against its current size.
    if (index < 0 || index >= static_cast<int>(m_Channels.size()))
    {
        *channel = nullptr;
        return kErrInvalidParam;
    }
    *channel = m_Channels[index];
    return kOK;
}

Result ChannelGroup::getNumGroups(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    *count = static_cast<int>(m_Groups.size());
    return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (index < 0 || index >= static_cast<int>(m_Groups.size()))
    {
        *group = nullptr;
        return kErrInvalidParam;
    }
    *group = m_Groups[index];
    return kOK;
}

Result ChannelGroup::release()
{
    System* system = m_System;
    if (this == system->m_Master)
        return kErrInvalidParam;
    {
        std::lock_guard<std::mutex> lock(system->m_GraphLock);
        ChannelGroup* master = system->m_Master;
        while (!m_Channels.empty())
            m_Channels.back()->MoveToGroup(master);
        // Children are taken from the back, so A, B, C join the master's list as C, B, A. AttachTo
        // also cuts their links to this head before it is deleted.
        while (!m_Groups.empty())
        {
            ChannelGroup* child = m_Groups.back();
            m_Groups.pop_back();
            child->m_Parent = master;
            master->m_Groups.push_back(child);
            child->AttachTo(master->m_Chain.head);
        }
        if (m_Parent != nullptr)
        {
            Vec<ChannelGroup*>& siblings = m_Parent->m_Groups;
            siblings.erase(std::find(siblings.begin(), siblings.end(), this));
        }
        system->m_Groups.erase(std::find(system->m_Groups.begin(), system->m_Groups.end(), this));
        // Deleted with the lock still held, as the destructor needs it; the mutex belongs to the
        // system and outlives the group.
        KitDelete(this);
    }
    return kOK;
}
} // namespace sound
