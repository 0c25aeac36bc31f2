#pragma once
// The general-purpose heap: blocks come from the system heap with a small header (small
// ones through the calling thread's block cache, ThreadBlockCache.h), and every live block
// is recorded in a bitmap tree (one bit per 16-byte granule) so that ownership questions
// never touch the block itself. A node whose last entry goes keeps one spare per level, so
// that a block count swinging around zero (one small block allocated and freed over and
// over) does not take and return a node each time.
// The last leaves used are remembered by their address key, so that recording and
// forgetting a block next to recent ones touches one leaf instead of walking the levels.
#include <mutex>
#include <type_traits>

#include "core/memory/SpinLock.h"
#include "core/logging/Log.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/ThreadBlockCache.h"

template<class LLAlloc>
class TolvaDefaultAllocator final : public BaseAllocator
{
public:
    static constexpr int kRootCount = 5;
    // Per block: the 7 bytes of header room plus 16 of bookkeeping.
    static constexpr size_t kBlockOverhead = 23;

    explicit TolvaDefaultAllocator(const char* name) : BaseAllocator(name) {}
    ~TolvaDefaultAllocator() override
    {
        for (Root& root : m_Roots)
            FreeLevel1(root.node);
        if (m_Overflow.slots)
            LLAlloc::Free(m_Overflow.slots);
        LLAlloc::Free(m_SpareLevel1);
        LLAlloc::Free(m_SpareLevel2);
        LLAlloc::Free(m_SpareLevel3);
        LLAlloc::Free(m_SpareLeaf);
    }

    void* Allocate(size_t size, int align) override { return AllocateBlock(size, align); }

    // The bodies of Allocate and TryDeallocate, for the memory manager's direct calls.
    __attribute__((always_inline)) void* AllocateBlock(size_t size, int align)
    {
        size_t total = size + size_t(align) + 7;
        if (__builtin_expect(total < size, 0))
            return nullptr;
        void* raw = nullptr;
        if (kThreadCache && total <= threadblockcache::kMaxRequest)
        {
            size_t sizeClass = threadblockcache::ClassOf(total);
            raw = threadblockcache::Take(sizeClass);
            if (raw == nullptr)
                raw = LLAlloc::Malloc(threadblockcache::ClassRequest(sizeClass));
        }
        else
            raw = LLAlloc::Malloc(total);
        if (__builtin_expect(raw == nullptr, 0))
            return nullptr;
        void* user = heapblock::Place(raw, size, size_t(align));
        if (__builtin_expect(!Record(user, size), 0))
        {
            LLAlloc::Free(raw);
            return nullptr;
        }
        return user;
    }
    __attribute__((always_inline)) bool DeallocateBlock(void* p)
    {
        if (p == nullptr)
            return true;
        // The header is read only once the block is known to be ours.
        uint64_t header;
        if (!Forget(p, header))
            return false;
        void* raw = const_cast<void*>(heapblock::Below(p, 8 + ((header & 1) ? heapblock::Padding(p) : 0)));
        // The block was asked for at no less than the class of its size with the smallest
        // alignment (see SystemRequest).
        size_t size = size_t(header >> 1);
        if (kThreadCache && size <= threadblockcache::kMaxRequest - 23 &&
            threadblockcache::Keep(raw, threadblockcache::ClassOf(size + 23)))
            return true;
        LLAlloc::Free(raw);
        return true;
    }

    void* Reallocate(void* p, size_t size, int align) override
    {
        if (p == nullptr)
            return Allocate(size, align);
        size_t total = size + size_t(align) + 7;
        if (total < size)
            return nullptr;
        // Once the system has moved the block the old address is gone, so recording the new
        // one must not fail for want of a tree node: the nodes are had before the move.
        NodeReserve reserve;
        if (!TakeReserve(reserve))
            return nullptr;
        uint64_t oldHeader;
        if (!Forget(p, oldHeader))
        {
            ReturnReserve(reserve);
            return nullptr;
        }
        size_t oldSize = size_t(oldHeader >> 1);
        size_t oldPadding = heapblock::Padding(p);
        void* raw = static_cast<char*>(p) - 8 - oldPadding;
        void* newRaw = LLAlloc::Realloc(raw, SystemRequest(total));
        if (newRaw == nullptr)
        {
            Record(p, oldSize, &reserve);
            ReturnReserve(reserve);
            return nullptr;
        }
        uintptr_t r = reinterpret_cast<uintptr_t>(newRaw);
        size_t newPadding = ((r + 8 + size_t(align) - 1) & ~uintptr_t(align - 1)) - r - 8;
        if (newPadding != oldPadding)
            memmove(static_cast<char*>(newRaw) + 8 + newPadding, static_cast<char*>(newRaw) + 8 + oldPadding,
                    oldSize < size ? oldSize : size);
        void* user = heapblock::Place(newRaw, size, size_t(align));
        bool recorded = Record(user, size, &reserve);
        ReturnReserve(reserve);
        if (!recorded)
        {
            // Only a block in the side table can still fail here (the table could not grow);
            // the contents are lost either way, so the block is given back.
            LLAlloc::Free(newRaw);
            return nullptr;
        }
        return user;
    }

    void Deallocate(void* p) override
    {
        // A block this heap does not own is never handed to the system.
        TryDeallocate(p);
    }

    bool TryDeallocate(void* p) override { return DeallocateBlock(p); }

    bool Contains(const void* p) const override
    {
        if (p == nullptr)
            return false;
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        std::lock_guard<SpinLock> lock(m_Mutex);
        const Leaf* leaf = CachedLeaf(a);
        if (leaf && TestBit(leaf, a))
            return true;
        return Lookup(a);
    }

    size_t GetPtrSize(const void* p) const override { return heapblock::Size(p); }

    // Every live block adds its size and the fixed overhead to the reserved bytes, and the
    // fixed overhead to the tree nodes' bytes: both follow from the counts kept.
    size_t GetReservedMemorySize() const override { return m_AllocatedBytes + kBlockOverhead * size_t(m_NumAllocations); }
    size_t GetOverheadMemorySize() const override { return m_OverheadBytes + kBlockOverhead * size_t(m_NumAllocations); }

    // Blocks whose address window found no free root (kept in a side table instead).
    size_t GetOverflowBlockCount() const
    {
        std::lock_guard<SpinLock> lock(m_Mutex);
        return m_Overflow.count;
    }

private:
    // The thread block cache sits in front of the system heap only (tests substitute other
    // system heaps and expect every request to reach them).
    static constexpr bool kThreadCache = threadblockcache::kEnabled && std::is_same_v<LLAlloc, LowLevelAllocator>;
    // What is asked of the system for a block of total bytes: the whole class when a block
    // of that size may later be kept in a thread's cache.
    static size_t SystemRequest(size_t total)
    {
        if (kThreadCache && total <= threadblockcache::kMaxRequest)
            return threadblockcache::ClassRequest(threadblockcache::ClassOf(total));
        return total;
    }

    struct Leaf
    {
        uint32_t bits[16];
        size_t count;
    };
    struct Level3
    {
        Leaf* children[32];
        size_t count;
    };
    struct Level2
    {
        Level3* children[128];
        size_t count;
    };
    struct Level1
    {
        Level2* children[128];
        size_t count;
    };
    struct Root
    {
        uint32_t high;
        Level1* node;
    };
    // Addresses in windows beyond the five roots: an open-addressed set of block addresses.
    struct OverflowSet
    {
        uintptr_t* slots = nullptr;
        size_t capacity = 0;
        size_t count = 0;
        size_t used = 0; // live entries plus tombstones
    };
    static constexpr uintptr_t kTombstone = 1;

    // Recently used leaves by their key (the address above the leaf's 8 KB span). An entry
    // is dropped when its leaf leaves the tree, so a cached leaf is always the tree's own.
    static constexpr int kLeafCacheSize = 4;
    static constexpr uintptr_t kNoLeafKey = ~uintptr_t(0);
    struct LeafCacheEntry
    {
        uintptr_t key = kNoLeafKey;
        Leaf* leaf = nullptr;
    };
    static uintptr_t LeafKey(uintptr_t a) { return a >> 13; }
    LeafCacheEntry& CacheEntry(uintptr_t a) const
    {
        return const_cast<LeafCacheEntry&>(m_LeafCache[LeafKey(a) & (kLeafCacheSize - 1)]);
    }
    Leaf* CachedLeaf(uintptr_t a) const
    {
        const LeafCacheEntry& entry = CacheEntry(a);
        return entry.key == LeafKey(a) ? entry.leaf : nullptr;
    }
    void RememberLeaf(uintptr_t a, Leaf* leaf)
    {
        LeafCacheEntry& entry = CacheEntry(a);
        entry.key = LeafKey(a);
        entry.leaf = leaf;
    }
    void ForgetLeaf(uintptr_t a)
    {
        LeafCacheEntry& entry = CacheEntry(a);
        if (entry.key == LeafKey(a))
            entry = LeafCacheEntry{};
    }
    static uint32_t& Word(Leaf* leaf, uintptr_t a) { return leaf->bits[(a >> 9) & 15]; }
    static uint32_t Bit(uintptr_t a) { return 1u << ((a >> 4) & 31); }
    static bool TestBit(const Leaf* leaf, uintptr_t a) { return (leaf->bits[(a >> 9) & 15] & Bit(a)) != 0; }

    // A spare is all zeros: a node is given up only when its count, and with it every entry, is 0.
    Level1*& Spare(Level1*) { return m_SpareLevel1; }
    Level2*& Spare(Level2*) { return m_SpareLevel2; }
    Level3*& Spare(Level3*) { return m_SpareLevel3; }
    Leaf*& Spare(Leaf*) { return m_SpareLeaf; }

    // Nodes one reallocation holds, one of each level, so that it can record its moved block
    // whatever the system heap says by then.
    struct NodeReserve
    {
        Level1* level1 = nullptr;
        Level2* level2 = nullptr;
        Level3* level3 = nullptr;
        Leaf* leaf = nullptr;
        Level1*& Slot(Level1*) { return level1; }
        Level2*& Slot(Level2*) { return level2; }
        Level3*& Slot(Level3*) { return level3; }
        Leaf*& Slot(Leaf*) { return leaf; }
    };
    template<class T>
    bool FillReserveSlot(NodeReserve& reserve)
    {
        T*& slot = reserve.Slot(static_cast<T*>(nullptr));
        if (!slot && (slot = static_cast<T*>(LLAlloc::Malloc(sizeof(T)))) != nullptr)
            memset(slot, 0, sizeof(T));
        return slot != nullptr;
    }
    // Takes the spares and asks the system for the levels that have none; false (holding
    // nothing) when the system has no memory for them.
    bool TakeReserve(NodeReserve& reserve)
    {
        {
            std::lock_guard<SpinLock> lock(m_Mutex);
            std::swap(reserve.level1, m_SpareLevel1);
            std::swap(reserve.level2, m_SpareLevel2);
            std::swap(reserve.level3, m_SpareLevel3);
            std::swap(reserve.leaf, m_SpareLeaf);
        }
        if (FillReserveSlot<Level1>(reserve) && FillReserveSlot<Level2>(reserve) && FillReserveSlot<Level3>(reserve) &&
            FillReserveSlot<Leaf>(reserve))
            return true;
        ReturnReserve(reserve);
        return false;
    }
    template<class T>
    void ReturnReserveSlot(NodeReserve& reserve, NodeReserve& toFree)
    {
        T*& slot = reserve.Slot(static_cast<T*>(nullptr));
        T*& spare = Spare(static_cast<T*>(nullptr));
        if (spare == nullptr)
            spare = slot;
        else
            toFree.Slot(static_cast<T*>(nullptr)) = slot;
        slot = nullptr;
    }
    // Unused reserve nodes become the spares (a reserve node is all zeros, as a spare is).
    void ReturnReserve(NodeReserve& reserve)
    {
        NodeReserve toFree;
        {
            std::lock_guard<SpinLock> lock(m_Mutex);
            ReturnReserveSlot<Level1>(reserve, toFree);
            ReturnReserveSlot<Level2>(reserve, toFree);
            ReturnReserveSlot<Level3>(reserve, toFree);
            ReturnReserveSlot<Leaf>(reserve, toFree);
        }
        LLAlloc::Free(toFree.level1);
        LLAlloc::Free(toFree.level2);
        LLAlloc::Free(toFree.level3);
        LLAlloc::Free(toFree.leaf);
    }

    // m_OverheadBytes counts the live nodes (a spare is not counted) and the side table.
    template<class T>
    T* NewNode(NodeReserve* reserve)
    {
        T*& spare = Spare(static_cast<T*>(nullptr));
        T* node = spare;
        if (node)
            spare = nullptr;
        else if (reserve && (node = reserve->Slot(static_cast<T*>(nullptr))) != nullptr)
            reserve->Slot(static_cast<T*>(nullptr)) = nullptr;
        else if ((node = static_cast<T*>(LLAlloc::Malloc(sizeof(T)))) != nullptr)
            memset(node, 0, sizeof(T));
        else
            return nullptr;
        m_OverheadBytes += sizeof(T);
        return node;
    }
    template<class T>
    void DeleteNode(T* node)
    {
        m_OverheadBytes -= sizeof(T);
        T*& spare = Spare(static_cast<T*>(nullptr));
        if (spare == nullptr)
            spare = node;
        else
            LLAlloc::Free(node);
    }

    void FreeLevel1(Level1* l1)
    {
        if (!l1)
            return;
        for (Level2* l2 : l1->children)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->children)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->children)
                    if (leaf)
                        LLAlloc::Free(leaf);
                LLAlloc::Free(l3);
            }
            LLAlloc::Free(l2);
        }
        LLAlloc::Free(l1);
    }

    Root* FindRoot(uint32_t high) const
    {
        for (const Root& root : m_Roots)
            if (root.node && root.high == high)
                return const_cast<Root*>(&root);
        return nullptr;
    }

    static size_t Hash(uintptr_t a) { return size_t((a >> 4) * 0x9E3779B97F4A7C15ull); }

    bool OverflowGrow()
    {
        size_t capacity = m_Overflow.capacity ? m_Overflow.capacity * 2 : 64;
        uintptr_t* slots = static_cast<uintptr_t*>(LLAlloc::Malloc(capacity * sizeof(uintptr_t)));
        if (!slots)
            return false;
        memset(slots, 0, capacity * sizeof(uintptr_t));
        for (size_t i = 0; i < m_Overflow.capacity; ++i)
        {
            uintptr_t a = m_Overflow.slots[i];
            if (a == 0 || a == kTombstone)
                continue;
            size_t j = Hash(a) & (capacity - 1);
            while (slots[j] != 0)
                j = (j + 1) & (capacity - 1);
            slots[j] = a;
        }
        m_OverheadBytes += capacity * sizeof(uintptr_t);
        if (m_Overflow.slots)
        {
            m_OverheadBytes -= m_Overflow.capacity * sizeof(uintptr_t);
            LLAlloc::Free(m_Overflow.slots);
        }
        m_Overflow.slots = slots;
        m_Overflow.capacity = capacity;
        m_Overflow.used = m_Overflow.count;
        return true;
    }

    size_t OverflowFind(uintptr_t a) const
    {
        if (m_Overflow.capacity == 0)
            return size_t(-1);
        size_t mask = m_Overflow.capacity - 1;
        for (size_t j = Hash(a) & mask;; j = (j + 1) & mask)
        {
            if (m_Overflow.slots[j] == a)
                return j;
            if (m_Overflow.slots[j] == 0)
                return size_t(-1);
        }
    }

    bool OverflowInsert(uintptr_t a)
    {
        if ((m_Overflow.used + 1) * 2 > m_Overflow.capacity && !OverflowGrow())
            return false;
        size_t mask = m_Overflow.capacity - 1;
        size_t j = Hash(a) & mask;
        while (m_Overflow.slots[j] != 0 && m_Overflow.slots[j] != kTombstone)
            j = (j + 1) & mask;
        if (m_Overflow.slots[j] == 0)
            ++m_Overflow.used;
        m_Overflow.slots[j] = a;
        ++m_Overflow.count;
        return true;
    }

    // A block recorded while its window had no root stays in the side table even after the
    // window gets one (a root freed by another window), so both places are asked.
    bool Lookup(uintptr_t a) const
    {
        Root* root = FindRoot(uint32_t(a >> 32));
        if (root && TreeLookup(root, a))
            return true;
        return m_Overflow.count > 0 && OverflowFind(a) != size_t(-1);
    }

    static bool TreeLookup(const Root* root, uintptr_t a)
    {
        Level2* l2 = root->node->children[(a >> 25) & 127];
        if (!l2)
            return false;
        Level3* l3 = l2->children[(a >> 18) & 127];
        if (!l3)
            return false;
        Leaf* leaf = l3->children[(a >> 13) & 31];
        if (!leaf)
            return false;
        return (leaf->bits[(a >> 9) & 15] >> ((a >> 4) & 31)) & 1;
    }

    // Records a block in the tree and the statistics. False when a node could not be had.
    __attribute__((always_inline)) bool Record(void* user, size_t size, NodeReserve* reserve = nullptr)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(user);
        bool firstHighWindow = false;
        m_Mutex.lock();
        Leaf* leaf = CachedLeaf(a);
        if (__builtin_expect(leaf != nullptr, 1))
        {
            uint32_t& word = Word(leaf, a);
            if (!(word & Bit(a)))
            {
                word |= Bit(a);
                ++leaf->count;
            }
        }
        else if (!Insert(a, firstHighWindow, reserve))
        {
            m_Mutex.unlock();
            return false;
        }
        m_AllocatedBytes += size;
        ++m_NumAllocations;
        UpdatePeak();
        m_Mutex.unlock();
        if (__builtin_expect(firstHighWindow, 0))
            LogMessage("Using memoryadresses from more that 16GB of memory", 0, "", __LINE__, kLogModeError);
        return true;
    }

    __attribute__((noinline)) bool Insert(uintptr_t a, bool& firstHighWindow, NodeReserve* reserve)
    {
        uint32_t high = uint32_t(a >> 32);
        Root* root = FindRoot(high);
        if (!root)
        {
            for (Root& r : m_Roots)
                if (!r.node)
                {
                    root = &r;
                    break;
                }
            if (!root)
            {
                // Every root serves another window: keep the block in the side table so it
                // is neither lost nor mistaken for another window's block.
                if (!m_WarnedHighWindow)
                {
                    m_WarnedHighWindow = true;
                    firstHighWindow = true;
                }
                return OverflowInsert(a);
            }
            root->node = NewNode<Level1>(reserve);
            if (!root->node)
                return false;
            root->high = high;
        }
        Level1* l1 = root->node;
        Level2*& l2 = l1->children[(a >> 25) & 127];
        if (!l2)
        {
            if (!(l2 = NewNode<Level2>(reserve)))
                return false;
            ++l1->count;
        }
        Level3*& l3 = l2->children[(a >> 18) & 127];
        if (!l3)
        {
            if (!(l3 = NewNode<Level3>(reserve)))
                return false;
            ++l2->count;
        }
        Leaf*& leaf = l3->children[(a >> 13) & 31];
        if (!leaf)
        {
            if (!(leaf = NewNode<Leaf>(reserve)))
                return false;
            ++l3->count;
        }
        uint32_t& word = Word(leaf, a);
        if (!(word & Bit(a)))
        {
            word |= Bit(a);
            ++leaf->count;
        }
        RememberLeaf(a, leaf);
        return true;
    }

    // Removes a block from the tree and the statistics and gives its header; false when it
    // is not recorded.
    __attribute__((always_inline)) bool Forget(void* user, uint64_t& header)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(user);
        std::lock_guard<SpinLock> lock(m_Mutex);
        Leaf* leaf = CachedLeaf(a);
        // A leaf's last block takes the full walk, which gives the emptied nodes up.
        if (__builtin_expect(leaf != nullptr && leaf->count > 1 && TestBit(leaf, a), 1))
        {
            Word(leaf, a) &= ~Bit(a);
            --leaf->count;
        }
        else if (!Remove(a))
            return false;
        header = heapblock::Header(user);
        m_AllocatedBytes -= size_t(header >> 1);
        --m_NumAllocations;
        return true;
    }

    __attribute__((noinline)) bool Remove(uintptr_t a)
    {
        Root* root = FindRoot(uint32_t(a >> 32));
        if (root && TreeRemove(root, a))
            return true;
        if (m_Overflow.count == 0)
            return false;
        size_t j = OverflowFind(a);
        if (j == size_t(-1))
            return false;
        m_Overflow.slots[j] = kTombstone;
        --m_Overflow.count;
        return true;
    }

    bool TreeRemove(Root* root, uintptr_t a)
    {
        Level1* l1 = root->node;
        Level2*& l2 = l1->children[(a >> 25) & 127];
        if (!l2)
            return false;
        Level3*& l3 = l2->children[(a >> 18) & 127];
        if (!l3)
            return false;
        Leaf*& leaf = l3->children[(a >> 13) & 31];
        if (!leaf)
            return false;
        uint32_t& word = Word(leaf, a);
        if (!(word & Bit(a)))
            return false;
        word &= ~Bit(a);
        if (--leaf->count != 0)
        {
            RememberLeaf(a, leaf);
        }
        else
        {
            ForgetLeaf(a);
            DeleteNode(leaf);
            leaf = nullptr;
            if (--l3->count == 0)
            {
                DeleteNode(l3);
                l3 = nullptr;
                if (--l2->count == 0)
                {
                    DeleteNode(l2);
                    l2 = nullptr;
                    if (--l1->count == 0)
                    {
                        DeleteNode(l1);
                        root->node = nullptr;
                        root->high = 0;
                    }
                }
            }
        }
        return true;
    }

    Root m_Roots[kRootCount] = {};
    OverflowSet m_Overflow;
    bool m_WarnedHighWindow = false;
    Level1* m_SpareLevel1 = nullptr;
    Level2* m_SpareLevel2 = nullptr;
    Level3* m_SpareLevel3 = nullptr;
    Leaf* m_SpareLeaf = nullptr;
    LeafCacheEntry m_LeafCache[kLeafCacheSize];
    mutable SpinLock m_Mutex;
};
