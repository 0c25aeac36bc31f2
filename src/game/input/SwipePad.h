#pragma once
// The level UI's swipe area. A press marks where the finger went down; a drag of more than 40
// pixels from there becomes left, right or up, written into the player's swipe flags, which
// the player takes like its keys. An indicator jumps to the direction's mark and the pad's
// animator pulses on every change. Lifting the finger keeps the direction.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "ui/events/EventReceivers.h"

namespace Game
{
class PlayerController;

class SwipePad : public TolvaEngine::MonoBehaviour,
                 public TolvaEngine::UI::IPointerDownReceiver,
                 public TolvaEngine::UI::IPointerUpReceiver,
                 public TolvaEngine::UI::IDragReceiver
{
    CIL_CLASS(SwipePad, TolvaEngine::MonoBehaviour, TolvaEngine::UI::IPointerDownReceiver, TolvaEngine::UI::IPointerUpReceiver,
              TolvaEngine::UI::IDragReceiver)
public:
    using Info = cilnat::Ref<TolvaEngine::UI::PointerEventInfo>;

    SwipePad() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, indicator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, centreMark);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, rightMark);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, leftMark);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, upMark);
    // Taken from the HUD at Start when the scene leaves it empty.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, controlledPlayer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<PlayerController>, playerController);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector2, pressPosition);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector2, dragDelta);
    // -1, 0 or 1 along the axis of the last drag.
    CIL_RUNTIME_FIELD(public, float, swipeDirection) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (Info eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (Info eventInfo));
    // Only pulses: the direction stays until the next press or drag.
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (Info eventInfo));
    CIL_METHOD(public, void, ApplyHorizontal, (float direction));
    CIL_METHOD(public, void, ApplyVertical, (float direction));

private:
    // The three flags, the indicator's mark and the pulse.
    void Show(bool up, bool left, bool right, const cilnat::Ref<TolvaEngine::Transform>& mark);
};
} // namespace Game
