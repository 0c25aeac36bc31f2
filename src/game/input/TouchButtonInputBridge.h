#pragma once
// Feeds three touch buttons' flags to a controller of the input-mapping kit: written into the
// controller every frame, or answered when the kit asks through a callback. Also answers axis
// values from an array the scene sets.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"
// The image registers the controller field, which needs the complete class.
#include "inputmap/InputMap.h"

namespace Game
{
using cilnat::Ref;

class TouchButtonInputBridge : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TouchButtonInputBridge, TolvaEngine::MonoBehaviour)
public:
    TouchButtonInputBridge() {}

    CIL_FIELD(public, int32_t, playerId) = 0;
    CIL_FIELD(public, Ref<System::String>, controllerName);
    CIL_FIELD(public, bool, useValueCallbacks) = false;
    CIL_RUNTIME_FIELD(public, int32_t, buttonCount) = 0;
    CIL_FIELD(public, Ref<cilnat::Array<float>>, axisValues);
    CIL_RUNTIME_FIELD(public, Ref<cilnat::Array<bool>>, buttonValues);
    // Each a paired touch button (its pressed flag) or a held touch target (its held flag).
    CIL_FIELD(public, Ref<TolvaEngine::MonoBehaviour>, firstButton);
    CIL_FIELD(public, Ref<TolvaEngine::MonoBehaviour>, secondButton);
    CIL_FIELD(public, Ref<TolvaEngine::MonoBehaviour>, thirdButton);
    CIL_RUNTIME_FIELD(private, inputmap::CustomController*, controller) = nullptr;
    CIL_RUNTIME_FIELD(private, bool, initialized) = false;

public:
    CIL_METHOD(private, void, Start, ()) { Initialize(); }
    // Nothing until initialised: the ready handler initialises a bridge whose kit was not
    // ready at Start.
    CIL_METHOD(private, void, Update, ());
    CIL_METHOD(public, void, Initialize, ());
    CIL_METHOD(public, void, InitializeWhenReady, ());
    // False, and 0, for an index past the end of the arrays; a negative index raises the
    // array's index error.
    CIL_METHOD(public, bool, GetButtonValue, (int32_t index));
    CIL_METHOD(public, float, GetAxisValue, (int32_t index));

    bool IsInitialized() const { return initialized; }
    inputmap::CustomController* Controller() const { return controller; }

private:
    CIL_METHOD(private, void, CopyButtonStates, ());
    CIL_METHOD(private, void, PushButtonStates, ());
};

// A touch button's pressed flag: `pressed` of a paired button, `held` of a held target.
// Raises the null-reference exception for a missing source or another component.
bool TouchButtonFlag(const Ref<TolvaEngine::MonoBehaviour>& button);
} // namespace Game
