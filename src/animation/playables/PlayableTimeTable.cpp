/*
 * Hands out a graph's time records, reusing the most recently released one first and taking the
 * next untouched slot of the blocks only when none is waiting.
 */
#include "animation/playables/PlayableTimeTable.h"

#include "animation/playables/Playable.h"
#include "core/memory/MemoryManager.h"

static_assert(sizeof(PlayableTimeState) == 64, "a time record fills one cache line");

PlayableTimeTable::PlayableTimeTable()
    : m_Blocks(kMemDirector)
    , m_Released(kMemDirector)
{
}

PlayableTimeTable::~PlayableTimeTable()
{
    for (PlayableTimeState* block : m_Blocks)
        TOLVA_FREE(kMemDirector, block);
}

PlayableTimeState* PlayableTimeTable::Acquire(const PlayableTimeState& initial)
{
    PlayableTimeState* record;
    if (!m_Released.empty())
    {
        record = m_Released.back();
        m_Released.pop_back();
    }
    else
    {
        // True at the start and whenever the blocks are full: at m_HandedOut 16 with one block, a
        // second is added and the record is m_Blocks[1] + 0.
        if (m_HandedOut == m_Blocks.size() * kRecordsPerBlock)
            m_Blocks.push_back(static_cast<PlayableTimeState*>(
                TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(PlayableTimeState) * kRecordsPerBlock, 64)));
        record = m_Blocks[m_HandedOut / kRecordsPerBlock] + m_HandedOut % kRecordsPerBlock;
        ++m_HandedOut;
    }
    return new (record) PlayableTimeState(initial);
}

void PlayableTimeTable::Release(PlayableTimeState* record)
{
    // m_HandedOut stays as it is, since the slot remains handed out while it waits for reuse.
    if (record != nullptr)
        m_Released.push_back(record);
}
