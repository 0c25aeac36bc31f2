#pragma once
// The merge of many clips' bindings into one set: the record kept per distinct binding, the
// rule that says when two clips animate the same property, the order the merged bindings
// take in the value array, and the open-addressing table the merge inserts into.
#include <cstddef>
#include <cstdint>

#include "animation/clips/AnimationClipBindingConstant.h"

namespace kinetor
{
namespace animation
{
// What a merged binding became (stored as the value kind of the value list).
enum MergedBindingKind : int32_t
{
    kMergedFloat = 1,
    kMergedDiscrete = 3,
    kMergedPosition = 6,
    kMergedRotation = 7,
    kMergedScale = 8,
    kMergedUnbound = 10,
};

// Whether the curves of a Transform binding were seen constant and equal in every clip.
enum MergedBindingState : int32_t
{
    kMergedStateNew = 0,
    kMergedStateConstant = 2,
    kMergedStateVarying = 3,
};

struct MergedBinding
{
    GenericBinding key;
    bool isTransform = false; // decided once, when the binding is first inserted
    int32_t kind = kMergedUnbound;
    int32_t index = -1;
    int32_t state = kMergedStateNew;
    uint32_t valueCount = 0;  // of the stored constant values
    uint32_t ordinal = 0;     // the set's count of inserts before this one: names the record across growth
    float values[4] = {0, 0, 0, 0};
};

// Transform attributes 2 (quaternion) and 4 (Euler) name one rotation.
inline bool IsRotationAttribute(uint32_t attribute) { return attribute == kBindTransformRotation || attribute == kBindTransformEuler; }
// The Transform type test through the type registry (class ID to type, compared with Transform).
bool IsTransformBinding(const GenericBinding& binding);
// Both script references resolve to loaded script assets of one managed class.
bool AreSameScript(int32_t lhs, int32_t rhs);
bool AreSameBinding(const GenericBinding& lhs, const GenericBinding& rhs);
uint32_t HashBinding(const GenericBinding& binding);
// The value-array order: varying first; Transform bindings by attribute then path, before
// all others; the others by type, object-reference flag, custom type, path, script, attribute.
bool MergedBindingLess(const MergedBinding& lhs, const MergedBinding& rhs);

// Open addressing over a power-of-two slot table. A slot holds the hash with its two low bits
// cleared, or one of the two marker words; probing steps 1, 2, 3, ... slots on from the home
// slot (hash >> 2). The table is made with 64 slots on the first insert and doubles when a new
// entry finds no room left: room is two thirds of the slots less the live entries at the last
// growth, taken down by each insert into an empty slot (a reused deleted slot costs none).
// Storage is TempAlloc.
class MergedBindingSet
{
public:
    static constexpr uint32_t kEmptyWord = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedWord = 0xFFFFFFFEu;
    static constexpr size_t kInitialSlotCount = 64;

    struct Slot
    {
        uint32_t hash;
        MergedBinding value;
    };

    MergedBindingSet() = default;
    ~MergedBindingSet();
    MergedBindingSet(const MergedBindingSet&) = delete;
    MergedBindingSet& operator=(const MergedBindingSet&) = delete;

    // The merged record of the binding, inserted (kind 10, index -1, state 0) when new; null
    // only when memory runs out. Records stay where they are until the next insert.
    MergedBinding* Insert(const GenericBinding& binding, bool* inserted = nullptr);
    MergedBinding* Find(const GenericBinding& binding);
    bool Erase(const GenericBinding& binding);

    size_t size() const { return m_Count; }
    // Every record inserted so far has an ordinal below this.
    uint32_t GetOrdinalCount() const { return m_NextOrdinal; }
    size_t GetSlotCount() const { return m_SlotCount; }
    size_t GetRoom() const { return m_Room; }
    const Slot& GetSlot(size_t i) const { return m_Slots[i]; }

    template<class Function>
    void ForEach(Function function)
    {
        for (size_t i = 0; i < m_SlotCount; ++i)
            if (m_Slots[i].hash < kDeletedWord)
                function(m_Slots[i].value);
    }

private:
    static uint32_t StoredWord(uint32_t hash) { return hash & ~3u; }
    // The slot holding the binding, or (with insertAt) where it would go; -1 for none.
    ptrdiff_t Probe(const GenericBinding& binding, uint32_t word, ptrdiff_t* insertAt) const;
    bool Grow(size_t slotCount);

    Slot* m_Slots = nullptr;
    size_t m_SlotCount = 0;
    size_t m_Count = 0;
    size_t m_Room = 0;
    uint32_t m_NextOrdinal = 0;
};
} // namespace animation
} // namespace kinetor
