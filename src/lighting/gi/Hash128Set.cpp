/*
 * Stores hashes in an array and puts off sorting and hashing until a reader needs them. Changes
 * only set two dirty flags; Normalise clears one and GetContentHash the other. Const readers can
 * therefore rewrite the array, so they count as writes when threads share a set.
 */
#include "lighting/gi/Hash128Set.h"

#include <algorithm>

void Hash128Set::Normalise() const
{
    if (!m_OrderDirty)
        return;
    std::sort(m_Hashes.begin(), m_Hashes.end());
    // The sort brings equal hashes together for unique: adding B, A, B leaves A, B and a size of
    // 2.
    m_Hashes.erase(std::unique(m_Hashes.begin(), m_Hashes.end()), m_Hashes.end());
    m_OrderDirty = false;
}

void Hash128Set::Add(const Hash128& hash)
{
    m_Hashes.push_back(hash);
    m_OrderDirty = m_HashDirty = true;
}

void Hash128Set::AddAll(const Hash128Set& other)
{
    const std::vector<Hash128>& hashes = other.Sorted();
    m_Hashes.insert(m_Hashes.end(), hashes.begin(), hashes.end());
    m_OrderDirty = m_HashDirty = true;
}

void Hash128Set::Remove(const Hash128& hash)
{
    // Needed for the binary search, and it leaves one copy at most, so a single removal is enough.
    Normalise();
    auto it = std::lower_bound(m_Hashes.begin(), m_Hashes.end(), hash);
    if (it == m_Hashes.end() || *it != hash)
        return;
    *it = m_Hashes.back();
    m_Hashes.pop_back();
    m_OrderDirty = m_HashDirty = true;
}

void Hash128Set::Clear()
{
    m_Hashes.clear();
    m_OrderDirty = m_HashDirty = true;
}

bool Hash128Set::Contains(const Hash128& hash) const
{
    Normalise();
    return std::binary_search(m_Hashes.begin(), m_Hashes.end(), hash);
}

size_t Hash128Set::Size() const
{
    Normalise();
    return m_Hashes.size();
}

const std::vector<Hash128>& Hash128Set::Sorted() const
{
    Normalise();
    return m_Hashes;
}

const Hash128& Hash128Set::GetContentHash() const
{
    Normalise();
    if (m_HashDirty)
    {
        // Chaining from a zero hash over sorted entries makes equal sets hash equally, whatever
        // order they were filled in.
        m_ContentHash = Hash128();
        for (const Hash128& hash : m_Hashes)
            HashValue(hash, m_ContentHash);
        m_HashDirty = false;
    }
    return m_ContentHash;
}
