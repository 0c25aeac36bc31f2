/*
 * Turns taps into track requests: the trigger polls the mouse button each frame and leaves the
 * request with the static manager instance.
 */
#include "game/util/MusicManager.h"

#include "api/input/Input.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;

void MusicManager::RequestTrack(Ref<System::String> track)
{
    if (instance == nullptr || instance->currentTrack == track)
        return;
    // A later request replaces an earlier one; there is no queue.
    instance->requestedTrack = track;
}

void TapMusicTrigger::Update()
{
    if (TolvaEngine::Input::GetMouseButtonDown(0))
        MusicManager::RequestTrack(Named(Text::kTapTrack));
}

void TapMusicTrigger::OnDestroy()
{
    if (Instance != nullptr)
        Instance = nullptr;
}
} // namespace Game
