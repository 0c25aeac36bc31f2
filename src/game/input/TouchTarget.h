#pragma once
// What a touchable scene object answers: pickers call these on the object under a touch, in
// this slot order.
#include "cilnat/Class.h"

namespace Game
{
class ITouchTarget : public cilnat::Interface
{
    CIL_INTERFACE(ITouchTarget)
public:
    CIL_ABSTRACT_METHOD(public, void, OnTouchExtraFirst, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchBegan, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchEnded, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchMoved, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchStationary, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchBeganOff, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchEndedOff, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchMovedOff, ());
    CIL_ABSTRACT_METHOD(public, void, OnTouchStationaryOff, ());
    // Direction -1 or +1; 0 for no swipe.
    CIL_ABSTRACT_METHOD(public, void, OnSwipeHorizontal, (float direction));
    CIL_ABSTRACT_METHOD(public, void, OnSwipeVertical, (float direction));
    CIL_ABSTRACT_METHOD(public, void, OnTouchExtraLast, ());
};
} // namespace Game
