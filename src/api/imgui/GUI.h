#pragma once
// TolvaEngine.GUI: the GUI's global state as script code sees it (colour, enabled and changed
// flags, the skin in use). The skin is reset to the built-in one at the start of every GUI
// pass; reading or setting it outside a pass raises ArgumentException.
#include "api/imgui/GUISkin.h"

namespace TolvaEngine
{
class GUI : public System::Object
{
    CIL_CLASS(GUI, System::Object)
public:
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUISkin>, s_CurrentSkin);

public:
    GUI() {}
    CIL_STATIC_METHOD(public, Color, get_color, ());
    CIL_STATIC_METHOD(public, void, set_color, (Color value));
    CIL_STATIC_METHOD(public, void, set_changed, (bool value));
    CIL_STATIC_METHOD(public, bool, get_enabled, ());
    CIL_STATIC_METHOD(public, void, set_enabled, (bool value));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUISkin>, get_skin, ());
    CIL_STATIC_METHOD(public, void, set_skin, (cilnat::Ref<GUISkin> value));
    // A null or destroyed skin is replaced by the built-in one, which then becomes current.
    CIL_STATIC_METHOD(internal, void, ApplySkin, (cilnat::Ref<GUISkin> skin));
    CIL_PROPERTY(color, get_color, set_color);
    CIL_PROPERTY(changed, , set_changed);
    CIL_PROPERTY(enabled, get_enabled, set_enabled);
    CIL_PROPERTY(skin, get_skin, set_skin);
};
} // namespace TolvaEngine
