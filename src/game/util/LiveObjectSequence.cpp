/*
 * Walks a list by index and passes over elements that equal null, for range-for through NextLive
 * and for managed callers through Enumerator, which keeps its own position.
 */
#include "game/util/LiveObjectSequence.h"

#include "cilnat/System/Exception.h"

namespace Game
{
using cilnat::Ref;

// With live elements at 1 and 3 of four, from 0 gives 1, from 2 gives 3 and from 4 gives 4, which
// equals end().
int32_t LiveObjectSequenceBase::NextLive(int32_t from)
{
    const int32_t count = Count();
    for (int32_t i = from; i < count; ++i)
        if (ElementAt(i) != nullptr)
            return i;
    return count;
}

Ref<System::Collections::IEnumerator> LiveObjectSequenceBase::GetEnumerator()
{
    return Ref<System::Collections::IEnumerator>::FromObject(Enumerator::New(Ref<LiveObjectSequenceBase>(this)).Object());
}

Ref<LiveObjectSequenceBase::Enumerator> LiveObjectSequenceBase::Enumerator::New(Ref<LiveObjectSequenceBase> sequence)
{
    Ref<Enumerator> e = cilnat::NewObject<Enumerator>();
    e->sequence = sequence;
    return e;
}

Ref<System::Object> LiveObjectSequenceBase::Enumerator::get_Current() { return current; }

bool LiveObjectSequenceBase::Enumerator::MoveNext()
{
    // The count is read on every step: elements added meanwhile are seen.
    while (++index < sequence->Count())
    {
        Ref<TolvaEngine::Object> element = sequence->ElementAt(index);
        if (element != nullptr)
        {
            current = element;
            return true;
        }
    }
    // Pinning index to the count stops repeated calls after the end from pushing it ever higher:
    // with three elements it goes 3, 4, then back to 3.
    index = sequence->Count();
    current = nullptr;
    return false;
}

void LiveObjectSequenceBase::Enumerator::Reset() { cilnat::RaiseNew<System::NotSupportedException>(); }
} // namespace Game
