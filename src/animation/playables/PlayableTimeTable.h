#pragma once
// The time records of one graph's playables, stored together: records sit in 64-byte lines
// of fixed-size blocks the graph owns, handed out in the order the playables join it, so a
// pass over the graph's playables reads a few adjacent blocks instead of one allocation per
// playable. A block never moves while the graph lives, so a playable keeps its record's
// address; a released record is handed to the next playable that joins.
#include <cstddef>

#include "core/containers/dynamic_array.h"

struct PlayableTimeState;

class PlayableTimeTable
{
public:
    static constexpr size_t kRecordsPerBlock = 16;

    PlayableTimeTable();
    ~PlayableTimeTable();
    PlayableTimeTable(const PlayableTimeTable&) = delete;
    PlayableTimeTable& operator=(const PlayableTimeTable&) = delete;

    // A record holding a copy of `initial`.
    PlayableTimeState* Acquire(const PlayableTimeState& initial);
    void Release(PlayableTimeState* record);

    // The blocks in the order they were made, and how many records of them were handed out.
    const dynamic_array<PlayableTimeState*>& GetBlocks() const { return m_Blocks; }
    size_t GetHandedOutCount() const { return m_HandedOut; }
    size_t GetInUseCount() const { return m_HandedOut - m_Released.size(); }

private:
    dynamic_array<PlayableTimeState*> m_Blocks;
    dynamic_array<PlayableTimeState*> m_Released;
    size_t m_HandedOut = 0;
};
