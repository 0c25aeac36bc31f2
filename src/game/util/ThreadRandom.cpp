#include "game/util/ThreadRandom.h"

#include <atomic>

#include "cilnat/Statics.h"
#include "cilnat/System/DateTime.h"

namespace Game
{
using cilnat::Ref;

namespace
{
// The managed id of the calling thread: 1 for the first thread that asks, then upward.
int32_t ManagedThreadId()
{
    static std::atomic<int32_t> next{1};
    thread_local const int32_t id = next.fetch_add(1);
    return id;
}

System::Random& Generator(const cilnat::ThreadStatic<System::Random*>& cell)
{
    System::Random*& generator = cell.Get();
    if (generator == nullptr)
    {
        // Thread statics are scanned by the collector, so the cell keeps the generator.
        Ref<System::Random> made = System::Random::New(System::DateTime::Now().Millisecond() + ManagedThreadId());
        generator = made.Get();
    }
    return *generator;
}

cilnat::ThreadStatic<System::Random*> gArrayGenerator;
cilnat::ThreadStatic<System::Random*> gListGenerator;
} // namespace

System::Random& ThreadRandom::ArrayGenerator() { return Generator(gArrayGenerator); }
System::Random& ThreadRandom::ListGenerator() { return Generator(gListGenerator); }

int32_t ThreadRandom::NextInt() { return ListGenerator().Next(); }

int32_t ThreadRandom::WeightedIndex(System::Random& generator, Ref<WeightList> weights)
{
    double total = 0.0;
    for (float w : *weights)
        total += double(w);
    Ref<WeightedPickStep> step = cilnat::NewObject<WeightedPickStep>();
    step->target = generator.NextDouble() * total;
    for (int32_t i = 0; i < weights->Count(); ++i)
        if (step->Step((*weights)[i]))
            return i;
    return -1;
}
} // namespace Game
