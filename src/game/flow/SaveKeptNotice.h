#pragma once
// The first-play card's line for a run whose save did not read: it shows, naming the copy kept
// aside, the first time the card comes up after the flow manager kept one; otherwise the line
// is hidden.
#include "api/components/MonoBehaviour.h"
#include "ui/core/Text.h"

namespace Game
{
class SaveKeptNotice : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKeptNotice, TolvaEngine::MonoBehaviour)
public:
    SaveKeptNotice() {}

    // On an object that stays active, so the line can be shown or hidden from here.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, notice);

    CIL_METHOD(public, void, Start, ());
};
} // namespace Game
