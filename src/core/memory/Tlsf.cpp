/*
 * Carves one caller-given region into a chain of blocks that touch each other, and keeps the free
 * ones in lists chosen by size. The control structure sits at the start of the region and holds
 * the lists and bitmaps; each block header holds the size, two flags and a link to the block
 * before it. An allocation takes a free block off its list, cuts off what it doesn't need and
 * marks the rest as free. Freeing merges a block with its free neighbours before listing it, so no
 * two free blocks touch. The region must come from Create before any other call uses it.
 */
#include "core/memory/Tlsf.h"

#include <cstdint>
#include <cstring>

namespace tlsf
{
namespace
{
constexpr size_t kAlignLog2 = 4;
constexpr size_t kAlign = size_t(1) << kAlignLog2;
constexpr int kSlCountLog2 = 5;
constexpr int kSlCount = 1 << kSlCountLog2;
constexpr int kFlShift = kSlCountLog2 + int(kAlignLog2);
constexpr int kFlMax = 40;
// Comes to 32, so one bit per first-level class just fits flBitmap; raising kFlMax would need a
// wider bitmap.
constexpr int kFlCount = kFlMax - kFlShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlShift;
constexpr size_t kHeaderSize = 16;
// A free block's two list links take 16 bytes of payload, so no block may be smaller.
constexpr size_t kMinBlockSize = 16;
constexpr size_t kMaxBlockSize = (size_t(1) << kFlMax) - 1;
constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kSizeMask = ~(kAlign - 1);

// Every block starts with this header; the payload follows it. A free block keeps its
// list links in the first 16 bytes of its payload. prevPhys is always kept valid.
struct Block
{
    Block* prevPhys;
    // Sizes are multiples of 16, which leaves the low bits for flags: a used block of 112 bytes
    // after a free one holds 112 + 2 = 114.
    size_t sizeAndFlags;
    Block* nextFree;
    Block* prevFree;

    size_t Size() const { return sizeAndFlags & kSizeMask; }
    // Keeps the flags, so a header laid over old payload bytes must be zeroed first. The size must
    // be a multiple of 16 or it would spill into the flags.
    void SetSize(size_t s) { sizeAndFlags = s | (sizeAndFlags & ~kSizeMask); }
    bool IsFree() const { return (sizeAndFlags & kFreeBit) != 0; }
    bool IsPrevFree() const { return (sizeAndFlags & kPrevFreeBit) != 0; }
    void SetFree(bool f) { sizeAndFlags = f ? (sizeAndFlags | kFreeBit) : (sizeAndFlags & ~kFreeBit); }
    void SetPrevFree(bool f) { sizeAndFlags = f ? (sizeAndFlags | kPrevFreeBit) : (sizeAndFlags & ~kPrevFreeBit); }
    char* Payload() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    // Not to be called on the sentinel, whose size is 0: the result would lie past the end of the
    // region.
    Block* Next() { return reinterpret_cast<Block*>(Payload() + Size()); }
};
static_assert(sizeof(Block) == 32, "block header layout");

Block* BlockFromPtr(const void* p) { return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize); }

int Fls(size_t v) { return v ? 63 - __builtin_clzll(v) : -1; }
int Ffs(uint32_t v) { return v ? __builtin_ctz(v) : -1; }
} // namespace

// A second-level bit is set exactly when its list has a head, and a first-level bit exactly when
// its second-level word is not zero. LocateFree relies on both.
struct Control
{
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    Block* blocks[kFlCount][kSlCount];
    char* first;     // first block of the region
    char* end;       // end of the region
};

namespace
{
// Below 512 bytes there is one list per 16-byte step. Above, the top bit picks fl and the next
// five bits pick sl: 1040 has top bit 10, so fl = 2, and 1040 >> 5 = 32 gives sl = 0.
void MappingInsert(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = int(size / (kSmallBlockSize / kSlCount));
    }
    else
    {
        int f = Fls(size);
        sl = int(size >> (f - kSlCountLog2)) ^ kSlCount;
        fl = f - (kFlShift - 1);
    }
}

// Rounds the request up to the next list so that any block of that list fits.
bool MappingSearch(size_t size, int& fl, int& sl)
{
    // For 1040 this adds 31, and 1071 maps to sl = 1, whose blocks start at 1056. A free block of
    // exactly 1040 sits in sl = 0 and is passed over, the price of never searching a list. Small
    // sizes need no rounding, as their lists each hold a single size.
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (Fls(size) - kSlCountLog2)) - 1;
    if (size > kMaxBlockSize)
        return false;
    MappingInsert(size, fl, sl);
    return fl < kFlCount;
}

void RemoveFree(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    if (next)
        next->prevFree = prev;
    if (prev)
        prev->nextFree = next;
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == nullptr)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (c->slBitmap[fl] == 0)
                c->flBitmap &= ~(1u << fl);
        }
    }
}

// Finds the list from the block's current size, so it must run before that size is changed.
void RemoveFree(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(b->Size(), fl, sl);
    RemoveFree(c, b, fl, sl);
}

// The size must be final here, because a later removal works out the list from it again.
void InsertFree(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(b->Size(), fl, sl);
    Block* head = c->blocks[fl][sl];
    b->nextFree = head;
    b->prevFree = nullptr;
    if (head)
        head->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

Block* LocateFree(Control* c, size_t size)
{
    int fl, sl;
    if (!MappingSearch(size, fl, sl))
        return nullptr;
    // Lists at or above sl in this class come first; failing that, any block of a higher class is
    // large enough, so the lowest one is taken.
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        // A shift by 32 would be undefined, so the top class is handled apart.
        uint32_t flMap = fl + 1 < 32 ? (c->flBitmap & (~0u << (fl + 1))) : 0;
        if (flMap == 0)
            return nullptr;
        fl = Ffs(flMap);
        slMap = c->slBitmap[fl];
    }
    sl = Ffs(slMap);
    Block* b = c->blocks[fl][sl];
    if (b)
        RemoveFree(c, b, fl, sl);
    return b;
}

// Splits the tail beyond `size` off into a new free block when it is large enough.
void SplitTail(Control* c, Block* b, size_t size)
{
    // The tail needs a header and 16 bytes of its own. Cutting 64 from a block of 80 leaves too
    // little, so the block keeps all 80; from 256 it leaves a tail of 256 - 64 - 16 = 176.
    if (b->Size() < size + kHeaderSize + kMinBlockSize)
        return;
    Block* rest = reinterpret_cast<Block*>(b->Payload() + size);
    size_t restSize = b->Size() - size - kHeaderSize;
    rest->sizeAndFlags = 0;
    rest->SetSize(restSize);
    rest->prevPhys = b;
    b->SetSize(size);
    Block* next = rest->Next();
    next->prevPhys = rest;
    // The block after the tail may itself be free (when shrinking in place).
    if (next->IsFree())
    {
        RemoveFree(c, next);
        rest->SetSize(rest->Size() + kHeaderSize + next->Size());
        next = rest->Next();
        next->prevPhys = rest;
    }
    rest->SetFree(true);
    // In PrepareUsed the front block still carries its free bit here, so the tail is marked as
    // following a free block until PrepareUsed clears that.
    rest->SetPrevFree(b->IsFree());
    next->SetPrevFree(true);
    InsertFree(c, rest);
}

void* PrepareUsed(Control* c, Block* b, size_t size)
{
    SplitTail(c, b, size);
    b->SetFree(false);
    // Must follow the split: the next block is then the new tail, or the old neighbour when
    // nothing was cut off.
    b->Next()->SetPrevFree(false);
    return b->Payload();
}

// Rounds up to a multiple of 16, so 20 becomes 32 and 0 becomes 16. A result of 0 means the
// request is too large.
size_t AdjustSize(size_t size)
{
    if (size > kMaxBlockSize)
        return 0;
    size = (size + kAlign - 1) & kSizeMask;
    return size < kMinBlockSize ? kMinBlockSize : size;
}
} // namespace

size_t ControlSize() { return (sizeof(Control) + kAlign - 1) & kSizeMask; }

Control* Create(void* memory, size_t bytes)
{
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + kAlign - 1) & ~uintptr_t(kAlign - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(memory) + bytes;
    if (memory == nullptr || end < start || end - start < ControlSize() + 2 * kHeaderSize + kMinBlockSize)
        return nullptr;
    end &= ~uintptr_t(kAlign - 1);
    Control* c = reinterpret_cast<Control*>(start);
    memset(c, 0, sizeof(Control));
    char* firstAddr = reinterpret_cast<char*>(start + ControlSize());
    // The two headers taken off are those of the first block and of the sentinel.
    size_t payload = (end - reinterpret_cast<uintptr_t>(firstAddr)) - 2 * kHeaderSize;
    if (payload > kMaxBlockSize)
        payload = kMaxBlockSize & kSizeMask;
    Block* first = reinterpret_cast<Block*>(firstAddr);
    first->prevPhys = nullptr;
    first->sizeAndFlags = 0;
    first->SetSize(payload);
    first->SetFree(true);
    // The sentinel has size 0 and is never free, so merging stops at it and chain walks end there.
    // Only its header lies in the region; its list links must never be touched.
    Block* sentinel = first->Next();
    sentinel->prevPhys = first;
    sentinel->sizeAndFlags = 0;
    sentinel->SetPrevFree(true);
    c->first = firstAddr;
    c->end = reinterpret_cast<char*>(sentinel) + kHeaderSize;
    InsertFree(c, first);
    return c;
}

// The region belongs to the caller, so there is nothing to release.
void Destroy(Control*) {}

void* AllocateAligned(Control* c, size_t align, size_t size)
{
    size_t adjusted = AdjustSize(size);
    if (adjusted == 0 || align == 0 || (align & (align - 1)) != 0)
        return nullptr;
    if (align <= kAlign)
    {
        Block* b = LocateFree(c, adjusted);
        return b ? PrepareUsed(c, b, adjusted) : nullptr;
    }
    // A leading gap must be able to stand as a free block of its own.
    const size_t gapMin = kHeaderSize + kMinBlockSize;
    if (adjusted > kMaxBlockSize - align - gapMin)
        return nullptr;
    // The extra room covers the worst shift to an aligned address, including a gap widened to hold
    // a free block.
    Block* b = LocateFree(c, adjusted + align + gapMin);
    if (b == nullptr)
        return nullptr;
    uintptr_t ptr = reinterpret_cast<uintptr_t>(b->Payload());
    uintptr_t aligned = (ptr + align - 1) & ~uintptr_t(align - 1);
    // With align 64 and a payload at 0x1030, the first aligned address 0x1040 leaves only 16
    // bytes. Moving on to 0x1080 gives a gap of 80: 64 bytes of payload for the front block and 16
    // for the new header.
    if (aligned != ptr && aligned - ptr < gapMin)
        aligned = (ptr + gapMin + align - 1) & ~uintptr_t(align - 1);
    size_t gap = aligned - ptr;
    if (gap)
    {
        Block* rest = reinterpret_cast<Block*>(aligned - kHeaderSize);
        rest->sizeAndFlags = 0;
        rest->SetSize(b->Size() - gap);
        rest->prevPhys = b;
        rest->SetPrevFree(true);
        rest->Next()->prevPhys = rest;
        b->SetSize(gap - kHeaderSize);
        InsertFree(c, b); // stays free; its flags already say so
        b = rest;
    }
    return PrepareUsed(c, b, adjusted);
}

void Free(Control* c, void* p)
{
    if (p == nullptr)
        return;
    Block* b = BlockFromPtr(p);
    b->SetFree(true);
    // Sizes add up with the headers swallowed: freeing 32 between free blocks of 64 and 128 leaves
    // one block of 64 + 16 + 32 + 16 + 128 = 256. Both neighbours leave their lists before any
    // size changes.
    if (b->IsPrevFree())
    {
        Block* prev = b->prevPhys;
        RemoveFree(c, prev);
        prev->SetSize(prev->Size() + kHeaderSize + b->Size());
        b = prev;
        b->Next()->prevPhys = b;
    }
    Block* next = b->Next();
    if (next->IsFree())
    {
        RemoveFree(c, next);
        b->SetSize(b->Size() + kHeaderSize + next->Size());
        next = b->Next();
        next->prevPhys = b;
    }
    next->SetPrevFree(true);
    InsertFree(c, b);
}

// A size of 0 shrinks the block to the minimum and does not free it. An address that lacks the
// wanted alignment forces a move even when the size would fit.
void* Reallocate(Control* c, void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return AllocateAligned(c, align, size);
    size_t adjusted = AdjustSize(size);
    if (adjusted == 0)
        return nullptr;
    Block* b = BlockFromPtr(p);
    bool aligned = (reinterpret_cast<uintptr_t>(p) & (align - 1)) == 0;
    if (aligned)
    {
        Block* next = b->Next();
        size_t available = b->Size() + (next->IsFree() ? kHeaderSize + next->Size() : 0);
        if (available >= adjusted)
        {
            if (adjusted > b->Size())
            {
                // Takes the whole following block first; SplitTail then gives back what is not
                // needed and sets the neighbour's flag again if it does.
                RemoveFree(c, next);
                b->SetSize(available);
                b->Next()->prevPhys = b;
                b->Next()->SetPrevFree(false);
            }
            SplitTail(c, b, adjusted);
            return p;
        }
    }
    void* n = AllocateAligned(c, align, size);
    if (n == nullptr)
        return nullptr;
    size_t old = b->Size();
    // The copy must come before Free, which may write list links over the start of the old
    // payload.
    memcpy(n, p, old < size ? old : size);
    Free(c, p);
    return n;
}

size_t BlockSize(const void* p) { return BlockFromPtr(p)->Size(); }

bool IsUsedBlock(const Control* c, const void* p)
{
    const char* cp = static_cast<const char*>(p);
    // Range and alignment are tested before the header is read, so the read stays inside the
    // region.
    if (cp < c->first + kHeaderSize || cp >= c->end || (reinterpret_cast<uintptr_t>(p) & (kAlign - 1)) != 0)
        return false;
    Block* b = BlockFromPtr(p);
    return !b->IsFree() && b->Size() != 0 && b->Size() <= size_t(c->end - cp);
}

bool Check(const Control* c)
{
    // Physical chain: links, flags and no two neighbouring free blocks.
    Block* prev = nullptr;
    bool prevFree = false;
    size_t freeInChain = 0;
    for (Block* b = reinterpret_cast<Block*>(c->first);; b = b->Next())
    {
        // Tested before the header is read, so a damaged size cannot lead the walk past the end of
        // the region.
        if (reinterpret_cast<char*>(b) + kHeaderSize > c->end)
            return false;
        if (b->prevPhys != prev || b->IsPrevFree() != prevFree)
            return false;
        if (b->Size() == 0)
            break; // sentinel
        if (b->IsFree())
        {
            if (prevFree)
                return false;
            ++freeInChain;
        }
        prev = b;
        prevFree = b->IsFree();
    }
    // Free lists: every listed block is free and sits in its own list; bitmaps agree.
    size_t freeListed = 0;
    for (int fl = 0; fl < kFlCount; ++fl)
    {
        bool flSet = (c->flBitmap >> fl) & 1;
        if (flSet != (c->slBitmap[fl] != 0))
            return false;
        for (int sl = 0; sl < kSlCount; ++sl)
        {
            bool slSet = (c->slBitmap[fl] >> sl) & 1;
            Block* b = c->blocks[fl][sl];
            if (slSet != (b != nullptr))
                return false;
            Block* before = nullptr;
            for (; b; b = b->nextFree)
            {
                int f, s;
                MappingInsert(b->Size(), f, s);
                if (!b->IsFree() || f != fl || s != sl || b->prevFree != before)
                    return false;
                before = b;
                ++freeListed;
            }
        }
    }
    // Listed blocks were all seen to be free, so a differing count shows, for instance, a free
    // block that is in no list.
    return freeListed == freeInChain;
}

// The next block is found after the callback returns, so the walker must not free or resize
// blocks.
void Walk(const Control* c, Walker walker, void* user)
{
    for (Block* b = reinterpret_cast<Block*>(c->first); b->Size() != 0; b = b->Next())
        walker(b->Payload(), b->Size(), !b->IsFree(), user);
}
} // namespace tlsf
