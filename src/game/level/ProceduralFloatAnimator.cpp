/*
 * Each frame reads the material's input, adds frame time times rate and writes it back, so the
 * running value lives in the material alone.
 */
#include "game/level/ProceduralFloatAnimator.h"

#include "api/time/Time.h"
#include "game/util/GameText.h"

namespace Game
{
void ProceduralFloatAnimator::Update()
{
    if (material == nullptr)
        return;
    Ref<System::String> input = System::String::New(Text::kProceduralInputName);
    const float value = material->GetProceduralFloat(input);
    material->SetProceduralFloat(input, value + TolvaEngine::Time::get_deltaTime() * rate);
    material->RebuildTextures();
}
} // namespace Game
