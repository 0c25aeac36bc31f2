/*
 * Numbers components as they wake and finds them again by walking one static list from its start.
 * Awake appends and OnDestroy removes, so destroyed components drop out of the searches.
 */
#include "game/progress/UniqueId.h"

namespace Game
{
using cilnat::Ref;

Ref<UniqueId::Registered> UniqueId::Live()
{
    if (registered == nullptr)
        registered = Registered::New();
    return registered;
}

void UniqueId::Awake()
{
    // With ids 0, 1 and 2 live, destroying 1 makes the next id 3, while destroying 2 makes it 2
    // again.
    Ref<Registered> live = Live();
    // Only the last id counts: destroying the newest lets the next one reuse its id.
    id = live->Count() == 0 ? 0 : (*live)[live->Count() - 1]->id + 1;
    live->Add(this);
}

void UniqueId::OnDestroy() { Live()->Remove(this); }

Ref<TolvaEngine::Transform> UniqueId::FindById(int32_t wanted)
{
    Ref<Registered> live = Live();
    for (int32_t i = 0; i < live->Count(); ++i)
        if ((*live)[i]->id == wanted)
            return (*live)[i]->get_transform();
    return nullptr;
}

Ref<UniqueId> UniqueId::FindByTransform(Ref<TolvaEngine::Transform> transform)
{
    Ref<Registered> live = Live();
    for (int32_t i = 0; i < live->Count(); ++i)
        if (TolvaEngine::Object::op_Equality((*live)[i]->get_transform(), transform))
            return (*live)[i];
    return nullptr;
}
} // namespace Game
