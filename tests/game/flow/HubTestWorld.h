#pragma once
// A whole hub in this process, on the flow test world: the controller on "HubScreen" with
// its labels, popup, guide, six shop slots with buttons, previews and price line, the tab
// strip, the two audio levels (sliders of -80 to 0 wired to their handlers, toggles wired to
// theirs), a mixer and two snapshots, four areas, the gates and the buttons an unlock switches
// off. The world starts woken behaviours on the next frame: StartHub runs that frame.
#include "FlowTestWorld.h"

#include "game/hub/HubController.h"
#include "game/hub/UnlockableArea.h"

namespace GameTests
{
class HubTest : public FlowTest
{
protected:
    void SetUp() override;

    // The hub (woken, not started) over the flow manager, which must exist.
    Ref<Game::HubController> NewHubScene();
    // One frame, in which the hub's Start runs.
    void StartHub(const Ref<Game::HubController>& hub);
    static Ref<TolvaEngine::Sprite> SlotSprite(const Ref<Game::HubController>& hub, int32_t slot);
    static bool SlotButtonOn(const Ref<Game::HubController>& hub, int32_t slot);
    static int32_t Hash(const char* state);
    // The states played since the mark, of the animator.
    static std::vector<int32_t> StatesOf(const Ref<TolvaEngine::Animator>& animator, size_t from = 0);
    // The clips played since the mark, with their volumes.
    static std::vector<std::pair<System::Object*, float>> SoundsSince(size_t from);

    Ref<Game::GameFlowManager> m_Flow;
};
} // namespace GameTests
