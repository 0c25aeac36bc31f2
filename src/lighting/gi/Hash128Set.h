#pragma once
// A set of hashes kept as a growable array: sorted and de-duplicated before any lookup or
// walk when a change left it out of order, and with a content hash (SpookyHash V2 over the
// sorted hashes, 16 bytes each) recomputed on demand after a change.
#include <cstddef>
#include <vector>

#include "core/hash/Hash128.h"

class Hash128Set
{
public:
    void Add(const Hash128& hash);
    // When present, the last element takes its place and the set is marked out of order.
    void Remove(const Hash128& hash);
    void Clear();
    bool Contains(const Hash128& hash) const;
    size_t Size() const;
    bool Empty() const { return Size() == 0; }
    // The sorted hashes.
    const std::vector<Hash128>& Sorted() const;
    const Hash128& GetContentHash() const;
    // Appends every hash of the other set.
    void AddAll(const Hash128Set& other);

private:
    void Normalise() const;
    mutable std::vector<Hash128> m_Hashes;
    mutable bool m_OrderDirty = false;
    mutable bool m_HashDirty = true;
    mutable Hash128 m_ContentHash;
};
