#pragma once
// A control of the hub that follows the progress: a level's pick button opens once the room
// shows the level's item (a lock cover with its text lies over it until then), and a mark shows
// once a level (or a stage's last level) is won.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "ui/controls/Button.h"

namespace Game
{
class HubProgressMark : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HubProgressMark, TolvaEngine::MonoBehaviour)
public:
    HubProgressMark() {}

    // The hub item the button picks: open while it is on show. Null for a mark alone.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, item);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Button>, button);
    // Shown while the item is not on show; it takes the taps meant for the button.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, lockCover);
    // Shown once this level is won.
    CIL_FIELD(public, cilnat::Ref<System::String>, levelName);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, wonMark);

    // Checked each frame: the room reveals its items over time.
    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
