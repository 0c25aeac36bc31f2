#include "game/util/LiveObjectSequence.h"

#include "cilnat/System/Exception.h"

namespace Game
{
using cilnat::Ref;

int32_t LiveObjectSequenceBase::NextLive(int32_t from)
{
    const int32_t count = source->Count();
    for (int32_t i = from; i < count; ++i)
        if ((*source)[i] != nullptr)
            return i;
    return count;
}

Ref<System::Collections::IEnumerator> LiveObjectSequenceBase::GetEnumerator()
{
    return Ref<System::Collections::IEnumerator>::FromObject(Enumerator::New(source).Object());
}

Ref<LiveObjectSequenceBase::Enumerator> LiveObjectSequenceBase::Enumerator::New(Ref<ObjectList> source)
{
    Ref<Enumerator> e = cilnat::NewObject<Enumerator>();
    e->source = source;
    return e;
}

Ref<System::Object> LiveObjectSequenceBase::Enumerator::get_Current() { return current; }

bool LiveObjectSequenceBase::Enumerator::MoveNext()
{
    // The count is read on every step: elements added meanwhile are seen.
    while (++index < source->Count())
    {
        Ref<TolvaEngine::Object> element = (*source)[index];
        if (element != nullptr)
        {
            current = element;
            return true;
        }
    }
    index = source->Count();
    current = nullptr;
    return false;
}

void LiveObjectSequenceBase::Enumerator::Reset() { cilnat::RaiseNew<System::NotSupportedException>(); }
} // namespace Game
