/*
 * Finds or creates one vertex declaration per channel layout using two maps. Published entries are
 * read without the lock, while new ones collect in a pending map under it until PublishPending
 * moves them over. That step changes the published map without locking, so no lookup may run at
 * the same time.
 */
#include "gfx/caches/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::FindOrCreateDeclaration(const VertexChannelsLayout& key)
{
    DeclarationMap::const_iterator published = m_Published.find(key);
    if (published != m_Published.end())
        return published->second;

    Mutex::AutoLock lock(m_Lock);
    DeclarationMap::iterator position = m_Pending.lower_bound(key);
    // lower_bound gives the first key not less than this one, so the keys are equal unless this
    // one is less; otherwise the position serves as the insertion hint.
    if (position != m_Pending.end() && !VertexChannelsLayoutLess()(key, position->first))
        return position->second;
    VertexDeclaration* declaration = MakeDeclaration(key);
    m_Pending.emplace_hint(position, key, declaration);
    return declaration;
}

void VertexDeclarationCache::PublishPending()
{
    for (const auto& entry : m_Pending)
    {
        // A key published meanwhile keeps its declaration; the duplicate is freed.
        if (!m_Published.insert(entry).second)
            FreeDeclaration(entry.second);
    }
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    // Merging first leaves each declaration in one map, so a single pass frees them all.
    PublishPending();
    for (const auto& entry : m_Published)
        FreeDeclaration(entry.second);
    m_Published.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Pending.size();
}
