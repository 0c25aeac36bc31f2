#include "game/progress/TapToContinue.h"

#include "api/input/Input.h"
#include "game/progress/GameProgressManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
void TapToContinue::Awake() { instance = this; }

void TapToContinue::OnDestroy()
{
    // A screen that woke later keeps the reference.
    if (instance.Get().Get() == this)
        instance = nullptr;
}

void TapToContinue::Update()
{
    // Only the frame of the press counts: holding the button asks once.
    if (TolvaEngine::Input::GetMouseButtonDown(0))
        GameProgressManager::RequestScene(Named(Text::kMapScene));
}
} // namespace Game
