#include "game/level/parts/Activator.h"

#include "game/util/OwnMessages.h"

namespace Game
{
void Activator::Activate()
{
    if (done)
        return;
    done = true;
    if (targets == nullptr)
        return;
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        cilnat::Ref<TolvaEngine::GameObject> target = (*targets)[i];
        if (target == nullptr)
            continue;
        // A woken object's scripts may remove this one.
        target->SetActive(true);
        GAME_RETURN_IF_GONE();
    }
}
} // namespace Game
