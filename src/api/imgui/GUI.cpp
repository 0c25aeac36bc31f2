#include "api/imgui/GUI.h"

#include "api/bindings/InternalCall.h"
#include "api/imgui/GUIUtility.h"

namespace TolvaEngine
{
using cilnat::Ref;

Color GUI::get_color()
{
    static constinit api::InternalCall<void(Color*)> get("TolvaEngine.GUI::INTERNAL_get_color(TolvaEngine.Color&)");
    return api::ResultThroughLocal<Color>(get);
}

void GUI::set_color(Color value)
{
    static constinit api::InternalCall<void(Color*)> set("TolvaEngine.GUI::INTERNAL_set_color(TolvaEngine.Color&)");
    set(&value);
}

void GUI::set_changed(bool value)
{
    static constinit api::InternalCall<void(bool)> set("TolvaEngine.GUI::set_changed(System.Boolean)");
    set(value);
}

bool GUI::get_enabled()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.GUI::get_enabled()");
    return get();
}

void GUI::set_enabled(bool value)
{
    static constinit api::InternalCall<void(bool)> set("TolvaEngine.GUI::set_enabled(System.Boolean)");
    set(value);
}

Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::RequireGUIDepth();
    return s_CurrentSkin;
}

void GUI::set_skin(Ref<GUISkin> value)
{
    GUIUtility::RequireGUIDepth();
    ApplySkin(value);
}

void GUI::ApplySkin(Ref<GUISkin> skin)
{
    if (skin == nullptr)
        skin = GUIUtility::get_defaultSkin();
    s_CurrentSkin = skin;
    if (skin.Get() != nullptr)
        skin->MakeCurrent();
}
} // namespace TolvaEngine
