#pragma once
// What ties an animator to its playable graph: a record per output it plays (the output, its
// source playable and the source's port), the animation playable such a record leads to, and
// the weighted playables its evaluation blends, its own controller playable first.
#include <cstdint>

#include "animation/playables/PlayableHandle.h"
#include "core/containers/dynamic_array.h"

struct AnimatorOutputBinding
{
    PlayableOutputHandle output = kNullPlayableOutputHandle;
    PlayableHandle source = kNullPlayableHandle;
    int32_t sourceOutputPort = 0;
};

struct WeightedPlayable
{
    float weight = 0;
    PlayableHandle playable = kNullPlayableHandle;
};

// The weighted playables one animator evaluates, in order. Most animators have one or two
// outputs, kept in place; more move to the job scratch.
class WeightedPlayables
{
public:
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    const WeightedPlayable& operator[](size_t i) const { return data()[i]; }
    const WeightedPlayable* begin() const { return data(); }
    const WeightedPlayable* end() const { return data() + m_Count; }
    void push_back(const WeightedPlayable& entry) { Insert(m_Count, entry); }
    void push_front(const WeightedPlayable& entry) { Insert(0, entry); }

private:
    static constexpr size_t kInPlace = 2;
    const WeightedPlayable* data() const { return m_Count <= kInPlace ? m_InPlace : m_More.data(); }
    void Insert(size_t at, const WeightedPlayable& entry)
    {
        if (m_Count < kInPlace)
        {
            for (size_t i = m_Count; i > at; --i)
                m_InPlace[i] = m_InPlace[i - 1];
            m_InPlace[at] = entry;
            ++m_Count;
            return;
        }
        if (m_Count == kInPlace)
            m_More.assign(m_InPlace, m_InPlace + kInPlace);
        m_More.insert(m_More.begin() + at, entry);
        ++m_Count;
    }

    WeightedPlayable m_InPlace[kInPlace] = {};
    size_t m_Count = 0;
    dynamic_array<WeightedPlayable> m_More{kMemTempJobAlloc};
};

AnimatorOutputBinding MakeOutputBinding(PlayableOutput& output);
// The playable when it is an animation playable; otherwise the first animation playable
// reached by following the input numbered as the port. Null for no playable, a port out of
// range or unconnected, or a walk longer than the graph.
Playable* FollowToAnimationPlayable(Playable* playable, int32_t port);
// FollowToAnimationPlayable from the bound source (null when destroyed) and its port.
Playable* ResolveBoundAnimationPlayable(const AnimatorOutputBinding& binding);
// The animator's own controller playable goes to the front, every other one to the end, so
// the controller's pose is the base the other outputs blend over.
void AddWeightedAnimatorPlayable(WeightedPlayables& playables, const Playable* controllerPlayable, Playable& playable, float weight);
