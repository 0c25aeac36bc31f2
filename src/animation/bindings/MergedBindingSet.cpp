/*
 * Keeps one record per distinct binding in an open-addressing table and supplies the equality,
 * hash and sort order used for merging. Insert and Find hash a binding, and Probe walks the slots
 * comparing the stored word first and the full key second. Insert grows the table when its room is
 * used up, and Grow probes each live record again into the larger table. Equality and hash must
 * agree: whatever AreSameBinding treats as equal has to give the same HashBinding, or one property
 * would get two records.
 */
#include "animation/bindings/MergedBindingSet.h"

#include <new>

#include "animation/module/AnimationScriptCalls.h"
#include "core/memory/MemoryManager.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"

namespace kinetor
{
namespace animation
{
bool IsTransformBinding(const GenericBinding& binding)
{
    return binding.typeID != -1 && FindTypeByClassID(binding.typeID) == TypeOf<Transform>();
}

bool AreSameScript(int32_t lhs, int32_t rhs)
{
    if (lhs == rhs)
        return true;
    // ID 0 matches only ID 0, so a binding without a script is not merged with one that has a
    // script, and no class lookup is made.
    if (lhs == 0 || rhs == 0)
        return false;
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    AnimationScriptClass a = calls.GetScriptAssetClass(lhs);
    // The null test keeps two scripts that both fail to resolve from counting as the same class.
    return a != nullptr && a == calls.GetScriptAssetClass(rhs);
}

bool AreSameBinding(const GenericBinding& lhs, const GenericBinding& rhs)
{
    // Two rotation attributes match even if one is 2 and the other 4, and their customType is then
    // ignored, so a quaternion curve in one clip and an Euler curve in another share a record.
    const bool rotations = IsRotationAttribute(lhs.attribute) && IsRotationAttribute(rhs.attribute);
    return lhs.path == rhs.path && (lhs.attribute == rhs.attribute || rotations) && lhs.typeID == rhs.typeID &&
           (rotations || lhs.customType == rhs.customType) && lhs.isPPtrCurve == rhs.isPPtrCurve &&
           AreSameScript(lhs.script.GetInstanceID(), rhs.script.GetInstanceID());
}

uint32_t HashBinding(const GenericBinding& binding)
{
    // 0x20002 is 2 * 65537, the value attribute 2 gives anyway; attribute 4 is forced onto it so
    // that both rotation forms start at the same home slot.
    const uint32_t attribute = IsRotationAttribute(binding.attribute) ? 0x20002u : binding.attribute * 65537u;
    return binding.path ^ attribute;
}

namespace
{
uint32_t OrderAttribute(uint32_t attribute) { return attribute == kBindTransformEuler ? kBindTransformRotation : attribute; }
} // namespace

bool MergedBindingLess(const MergedBinding& lhs, const MergedBinding& rhs)
{
    // The larger state sorts first: varying (3), then constant (2), then new (0).
    if (lhs.state != rhs.state)
        return lhs.state > rhs.state;
    const GenericBinding& a = lhs.key;
    const GenericBinding& b = rhs.key;
    if (lhs.isTransform && rhs.isTransform)
    {
        const uint32_t attributeA = OrderAttribute(a.attribute), attributeB = OrderAttribute(b.attribute);
        if (attributeA != attributeB)
            return attributeA < attributeB;
        return a.path < b.path;
    }
    if (lhs.isTransform != rhs.isTransform)
        return lhs.isTransform;
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return OrderAttribute(a.attribute) < OrderAttribute(b.attribute);
}

// ---- The table -----------------------------------------------------------------------------
MergedBindingSet::~MergedBindingSet()
{
    if (m_Slots != nullptr)
        TOLVA_FREE(kMemTempAlloc, m_Slots);
}

ptrdiff_t MergedBindingSet::Probe(const GenericBinding& binding, uint32_t word, ptrdiff_t* insertAt) const
{
    if (insertAt != nullptr)
        *insertAt = -1;
    if (m_SlotCount == 0)
        return -1;
    const size_t mask = m_SlotCount - 1;
    // The shift drops the two bits that StoredWord clears, so Grow can pass a stored word and
    // still reach the same home slot.
    size_t slot = (HashBinding(binding) >> 2) & mask;
    ptrdiff_t firstDeleted = -1;
    // Triangular steps visit every slot of a power-of-two table once.
    for (size_t step = 1; step <= m_SlotCount; ++step)
    {
        const Slot& s = m_Slots[slot];
        if (s.hash == kEmptyWord)
        {
            if (insertAt != nullptr)
                *insertAt = firstDeleted >= 0 ? firstDeleted : ptrdiff_t(slot);
            return -1;
        }
        if (s.hash == kDeletedWord)
        {
            // The first deleted slot is remembered for reuse, but the walk goes on, because the
            // binding may still sit further along the chain.
            if (firstDeleted < 0)
                firstDeleted = ptrdiff_t(slot);
        }
        else if (s.hash == word && AreSameBinding(s.value.key, binding))
            return ptrdiff_t(slot);
        slot = (slot + step) & mask;
    }
    if (insertAt != nullptr)
        *insertAt = firstDeleted;
    return -1;
}

bool MergedBindingSet::Grow(size_t slotCount)
{
    Slot* slots = static_cast<Slot*>(TOLVA_MALLOC_NULL(kMemTempAlloc, sizeof(Slot) * slotCount));
    // Nothing has been changed yet, so a failed allocation leaves the old table whole and usable.
    if (slots == nullptr)
        return false;
    for (size_t i = 0; i < slotCount; ++i)
        slots[i].hash = kEmptyWord;
    Slot* old = m_Slots;
    const size_t oldCount = m_SlotCount;
    m_Slots = slots;
    m_SlotCount = slotCount;
    for (size_t i = 0; i < oldCount; ++i)
    {
        // Both marker words are at or above kDeletedWord, while a stored word is at most
        // 0xFFFFFFFC, so this one test skips empty and deleted slots.
        if (old[i].hash >= kDeletedWord)
            continue;
        ptrdiff_t at = -1;
        Probe(old[i].value.key, old[i].hash, &at);
        new (&m_Slots[at]) Slot(old[i]);
    }
    // Deleted slots were not copied, so their room comes back here. 64 slots give 42; growing to
    // 128 with 42 live records gives 85 - 42 = 43.
    m_Room = slotCount * 2 / 3 - m_Count;
    if (old != nullptr)
        TOLVA_FREE(kMemTempAlloc, old);
    return true;
}

MergedBinding* MergedBindingSet::Insert(const GenericBinding& binding, bool* inserted)
{
    if (inserted != nullptr)
        *inserted = false;
    const uint32_t word = StoredWord(HashBinding(binding));
    ptrdiff_t at = -1;
    const ptrdiff_t found = Probe(binding, word, &at);
    if (found >= 0)
        return &m_Slots[found].value;
    // With no table yet, both conditions hold. After 42 inserts into fresh slots the room is 0,
    // and the next new binding doubles the table and has to be probed again, since the old
    // position means nothing in the new one.
    if (m_Room == 0 || at < 0)
    {
        if (!Grow(m_SlotCount == 0 ? kInitialSlotCount : m_SlotCount * 2))
            return nullptr;
        Probe(binding, word, &at);
    }
    Slot& slot = m_Slots[at];
    if (slot.hash == kEmptyWord)
        --m_Room;
    slot.hash = word;
    new (&slot.value) MergedBinding();
    slot.value.key = binding;
    slot.value.isTransform = IsTransformBinding(binding);
    // The counter is not lowered by Erase, so an ordinal is not handed out twice by the same set.
    slot.value.ordinal = m_NextOrdinal++;
    ++m_Count;
    if (inserted != nullptr)
        *inserted = true;
    return &slot.value;
}

MergedBinding* MergedBindingSet::Find(const GenericBinding& binding)
{
    const ptrdiff_t found = Probe(binding, StoredWord(HashBinding(binding)), nullptr);
    return found >= 0 ? &m_Slots[found].value : nullptr;
}

bool MergedBindingSet::Erase(const GenericBinding& binding)
{
    const ptrdiff_t found = Probe(binding, StoredWord(HashBinding(binding)), nullptr);
    if (found < 0)
        return false;
    // The slot becomes a marker and not empty, since an empty slot would end Probe early and hide
    // records placed beyond it. The room is not raised either.
    m_Slots[found].hash = kDeletedWord;
    --m_Count;
    return true;
}
} // namespace animation
} // namespace kinetor
