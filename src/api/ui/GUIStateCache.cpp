#include "api/ui/GUIStateCache.h"

#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
using cilnat::Ref;

void GUIStateCache::ClassConstructor()
{
    s_StateCache = System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>::New();
}

Ref<System::Object> GUIStateCache::GetOrCreate(Ref<System::Type> t, int32_t controlID)
{
    Ref<System::Object> state;
    if (s_StateCache->TryGetValue(controlID, state) && state.Get() != nullptr &&
        System::TypeOps::Of(state->GetClass()).Get() == t.Get())
        return state;
    // Created before anything is stored: a type that cannot be created leaves the cache as it was.
    state = System::Activator::CreateInstance(t);
    s_StateCache->Set(controlID, state);
    return state;
}
} // namespace TolvaEngine
