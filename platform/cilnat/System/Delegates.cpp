// Delegates: invocation lists in combine order, combining and removing, equality, and the
// captures the liveness walk must see.
#include <cstring>
#include <vector>

#include "cilnat/Liveness.h"
#include "cilnat/System/Delegate.h"

namespace System
{
// A delegate without a list counts as its own single entry, so index 0 gives the object itself and
// other indexes raise. This lets GetInvocationList, Equals and Flatten loop over single and
// combined delegates in the same way.
Delegate* Delegate::InvocationAt(int32_t index)
{
    if (delegates.Get() == nullptr)
    {
        if (index != 0)
            cilnat::RaiseNew<IndexOutOfRangeException>();
        return this;
    }
    return delegates->At<Delegate*>(index);
}

// Builds a new array on each call, so a caller changing it leaves the delegate's own list alone.
cilnat::Ref<Array> Delegate::GetInvocationList()
{
    int32_t count = InvocationCount();
    cilnat::Ref<Array> list = Array::New(GetClass(), count);
    for (int32_t i = 0; i < count; ++i)
        list->At<Delegate*>(i) = InvocationAt(i);
    return list;
}

cilnat::Ref<Object> Delegate::DynamicInvoke(void** args)
{
    if (m_Dynamic == nullptr)
        cilnat::RaiseNew<NotSupportedException>();
    return cilnat::Ref<Object>(m_Dynamic(this, args));
}

void Delegate::CilWalkStorage(const Object* self, RuntimeLivenessState* walk)
{
    const Delegate* d = static_cast<const Delegate*>(self);
    // A C++ callable's captures have no record: every word that starts an object counts.
    if (d->m_Closure != nullptr && d->m_ClosureSize > 0)
        cilnat::LivenessVisitWords(walk, d->m_Closure, size_t(d->m_ClosureSize));
}

// Compares two single entries: identity first, then class, thunk, target and method pointer, and
// the captured bytes last. Equals and Remove call it pair by pair for whole lists.
bool Delegate::SameSingle(const Delegate* a, const Delegate* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetClass() != b->GetClass())
        return false;
    if (a->m_Thunk != b->m_Thunk || a->m_target.Get() != b->m_target.Get() || a->method_ptr != b->method_ptr)
        return false;
    if (a->m_ClosureSize != b->m_ClosureSize)
        return false;
    if (a->m_Closure == b->m_Closure)
        return true;
    // Captures stored in different places still match when their bytes agree. The sizes are known
    // to be equal here, so one length serves both sides.
    return a->m_Closure != nullptr && b->m_Closure != nullptr &&
           std::memcmp(a->m_Closure, b->m_Closure, size_t(a->m_ClosureSize)) == 0;
}

bool Delegate::Equals(cilnat::Ref<Object> other)
{
    Object* o = other.Get();
    if (o == nullptr || o->GetClass() != GetClass())
        return false;
    Delegate* d = static_cast<Delegate*>(o);
    int32_t count = InvocationCount();
    if (count != d->InvocationCount())
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!SameSingle(InvocationAt(i), d->InvocationAt(i)))
            return false;
    return true;
}

// Hashes only the class, so delegates of one class share a value. That agrees with Equals, which
// refuses a different class. The mask clears the top bit to keep the result non-negative.
int32_t Delegate::GetHashCode()
{
    cilnat::ClassInfo* klass = GetClass();
    return int32_t(uint32_t(reinterpret_cast<uintptr_t>(klass) >> 4) * 2654435761u & 0x7FFFFFFF);
}

namespace
{
// No items give null and one item is returned as it is, so a list is built only for two or more
// entries.
cilnat::Ref<Delegate> MakeCombined(Delegate* shape, Delegate** items, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return items[0];
    cilnat::Ref<Array> list = Array::New(shape->GetClass(), count);
    for (int32_t i = 0; i < count; ++i)
        list->At<Delegate*>(i) = items[i];
    // A copy of the last delegate (its class, target and method) carrying the list.
    Delegate* last = items[count - 1];
    Object* object = cilnat::AllocateObject(shape->GetClass());
    // The copy must come before the list is stored, because it overwrites the whole Delegate part,
    // including the delegates field.
    std::memcpy(static_cast<void*>(object), static_cast<const void*>(last), sizeof(Delegate));
    Delegate* combined = static_cast<Delegate*>(object);
    combined->delegates = list;
    return combined;
}

// Appends the entries rather than the delegate itself, which keeps lists flat: combining [A, B]
// with [C] gives [A, B, C].
void Flatten(Delegate* d, std::vector<Delegate*>& out)
{
    int32_t count = d->InvocationCount();
    for (int32_t i = 0; i < count; ++i)
        out.push_back(d->InvocationAt(i));
}
// Combining and removing need delegates of one class.
void CheckSameClass(const Delegate* a, const Delegate* b)
{
    if (a->GetClass() != b->GetClass())
        cilnat::RaiseNew<ArgumentException>("Delegates must be of the same type.");
}
} // namespace

cilnat::Ref<Delegate> Delegate::Combine(cilnat::Ref<Delegate> a, cilnat::Ref<Delegate> b)
{
    if (a.Get() == nullptr)
        return b;
    if (b.Get() == nullptr)
        return a;
    CheckSameClass(a.Get(), b.Get());
    std::vector<Delegate*> items;
    Flatten(a.Get(), items);
    Flatten(b.Get(), items);
    return MakeCombined(a.Get(), items.data(), int32_t(items.size()));
}

// Takes out the last run of entries that matches value's whole list. Removing [A, B] from [A, B,
// C, A, B] leaves [A, B, C]; without a match the source object itself comes back.
cilnat::Ref<Delegate> Delegate::Remove(cilnat::Ref<Delegate> source, cilnat::Ref<Delegate> value)
{
    if (source.Get() == nullptr)
        return nullptr;
    if (value.Get() == nullptr)
        return source;
    CheckSameClass(source.Get(), value.Get());
    std::vector<Delegate*> items, remove;
    Flatten(source.Get(), items);
    Flatten(value.Get(), remove);
    // Must precede the loop: the sizes are unsigned, so the subtraction there would wrap for a
    // longer value list.
    if (remove.size() > items.size())
        return source;
    // Tries start positions from the back. With 5 entries and 2 to remove, start begins at 4 and
    // the test lowers it to 3 for the first pass; the last pass uses 0.
    for (size_t start = items.size() - remove.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t k = 0; k < remove.size() && match; ++k)
            match = SameSingle(items[start + k], remove[k]);
        if (match)
        {
            items.erase(items.begin() + long(start), items.begin() + long(start + remove.size()));
            return MakeCombined(source.Get(), items.data(), int32_t(items.size()));
        }
    }
    return source;
}

} // namespace System
