#pragma once
// One of the level's hints: its text and image, and the fader that brings it in.
#include "game/level/ColorFader.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace Game
{
class HintEntry : public System::Object
{
    CIL_CLASS(HintEntry, System::Object)
public:
    HintEntry() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, text);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, image);
    CIL_FIELD(public, cilnat::Ref<ColorFader>, fader);
};
} // namespace Game
