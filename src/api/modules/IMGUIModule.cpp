// The classes of "TolvaEngine.IMGUIModule.dll": events, contents and clipping, styles and
// skins, the GUI's state, controls, texture drawing and containers, the slider handler, and
// the utility the engine opens and closes GUI passes with, and the automatic layout (cells and
// boxes, the layout utility, the front end).
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIRunLongObjects.h"
#include "api/imgui/GUIUtility.h"
#include "api/imgui/SliderHandler.h"
#include "api/imgui/layout/GUIAutoLayout.h"
#include "api/imgui/layout/GUILayoutUtility.h"
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Runtime.h"

namespace api
{
// RegisterScriptApiImages calls this inside its call_once, passing a builder opened under this
// assembly's name. Each call below ties a C++ type to the namespace and name it carries in the
// image. Those strings are typed by hand, so renaming a C++ type does not rename its registered
// counterpart.
void RegisterIMGUIModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    // EnumWithValues records just the pairs given here and never reads the C++ enumerators, so a
    // changed or added event kind has to be edited in both places. The numbering is not
    // continuous: ContextClick is 16 and MouseEnterWindow is 20.
    EnumWithValues<EventType>(image, "TolvaEngine", "EventType",
                              {{"MouseDown", 0}, {"MouseUp", 1}, {"MouseMove", 2}, {"MouseDrag", 3}, {"KeyDown", 4},
                               {"KeyUp", 5}, {"ScrollWheel", 6}, {"Repaint", 7}, {"Layout", 8}, {"DragUpdated", 9},
                               {"DragPerform", 10}, {"Ignore", 11}, {"Used", 12}, {"ValidateCommand", 13},
                               {"ExecuteCommand", 14}, {"DragExited", 15}, {"ContextClick", 16},
                               {"MouseEnterWindow", 20}, {"MouseLeaveWindow", 21}});
    // Each modifier except None has its own bit, so held keys combine by OR: Shift with Alt is 1 |
    // 4 = 5.
    EnumWithValues<EventModifiers>(image, "TolvaEngine", "EventModifiers",
                                   {{"None", 0}, {"Shift", 1}, {"Control", 2}, {"Alt", 4}, {"Command", 8},
                                    {"Numeric", 16}, {"CapsLock", 32}, {"FunctionKey", 64}});
    EnumWithValues<FocusType>(image, "TolvaEngine", "FocusType", {{"Native", 0}, {"Keyboard", 1}, {"Passive", 2}});
    image.Class<TolvaEngine::Event>("TolvaEngine", "Event", kSealed | kTypeAttrSequentialLayout);
    image.Class<GUIContent>("TolvaEngine", "GUIContent", kLayoutClass | kTypeAttrSerializable);
    // Masking out the public bit leaves only the sealed flag, which registers the type as internal
    // to its assembly. The three state classes further down and the two layout records use the
    // same mask.
    image.Class<GUIClip>("TolvaEngine", "GUIClip", kSealed & ~kTypeAttrPublic);
    image.Class<GUIStyleState>("TolvaEngine", "GUIStyleState", kLayoutClass | kTypeAttrSerializable);
    image.ValueType<Internal_DrawArguments>("TolvaEngine", "Internal_DrawArguments");
    image.Class<GUIStyle>("TolvaEngine", "GUIStyle", kSealed | kTypeAttrSequentialLayout | kTypeAttrSerializable);
    image.Class<GUISkinSettings>("TolvaEngine", "GUISkinSettings", kSealed | kTypeAttrSerializable);
    image.Class<GUISkin>("TolvaEngine", "GUISkin", kSealed | kTypeAttrSerializable);
    image.Class<GUISkinChangedHandler>("TolvaEngine", "GUISkinChangedHandler", kSealed);
    EnumWithValues<TextureScaleMode>(image, "TolvaEngine", "TextureScaleMode", {{"Stretch", 0}, {"Crop", 1}, {"Fit", 2}});
    // Public alone, without the abstract and sealed bits of kStaticClass, so the metadata
    // describes GUI as an ordinary class that can be derived from.
    image.Class<GUI>("TolvaEngine", "GUI", kTypeAttrPublic);
    // The namespace and short name are given as for a top-level class; NestedIn supplies the
    // declaring type. That link is made when the registry is finalised, so it does not rest on GUI
    // being registered one line earlier.
    image.Class<GUI::WindowFunction>("TolvaEngine", "WindowFunction", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<GUI>();
    image.Class<ScrollAreaState>("TolvaEngine", "ScrollAreaState", kSealed & ~kTypeAttrPublic);
    image.Class<SliderDragState>("TolvaEngine", "SliderDragState", kSealed & ~kTypeAttrPublic);
    image.Class<TextEditingState>("TolvaEngine", "TextEditingState", kSealed & ~kTypeAttrPublic);
    image.ValueType<SliderHandler>("TolvaEngine", "SliderHandler");
    image.Class<GUIExitException>("TolvaEngine", "GUIExitException", kSealed);
    image.Class<GUITargetAttribute>("TolvaEngine", "GUITargetAttribute", kSealed);
    image.Class<GUIUtility>("TolvaEngine", "GUIUtility", kTypeAttrPublic);
    // Spacing is 13, not 8, so the kinds cannot be treated as a dense range, for example to index
    // a table of nine entries.
    EnumWithValues<GUILayoutParamKind>(image, "TolvaEngine", "GUILayoutParamKind",
                                       {{"FixedWidth", 0}, {"FixedHeight", 1}, {"MinWidth", 2}, {"MaxWidth", 3},
                                        {"MinHeight", 4}, {"MaxHeight", 5}, {"StretchWidth", 6}, {"StretchHeight", 7},
                                        {"Spacing", 13}});
    image.Class<GUILayoutParam>("TolvaEngine", "GUILayoutParam", kSealed);
    // Zero flags mean neither public nor sealed, so this type and the two boxes after it are
    // internal and open to derivation, while GUIWrappingCell is internal and closed.
    image.Class<GUILayoutCell>("TolvaEngine", "GUILayoutCell", 0u);
    image.Class<GUILayoutBox>("TolvaEngine", "GUILayoutBox", 0u);
    image.Class<GUIScrollBox>("TolvaEngine", "GUIScrollBox", 0u);
    image.Class<GUIWrappingCell>("TolvaEngine", "GUIWrappingCell", kTypeAttrSealed);
    image.Class<GUILayoutOwnerState>("TolvaEngine", "GUILayoutOwnerState", kSealed & ~kTypeAttrPublic);
    image.Class<GUILayoutWindowRecord>("TolvaEngine", "GUILayoutWindowRecord", kSealed & ~kTypeAttrPublic);
    image.Class<GUILayoutUtility>("TolvaEngine", "GUILayoutUtility", kTypeAttrPublic);
    image.Class<GUIAutoLayout>("TolvaEngine", "GUIAutoLayout", kTypeAttrPublic);
    // Only the function's address is handed over here; nothing is released during registration. As
    // RegisterScriptApiImages runs its loop once, that path adds the handler once, however often
    // start-up asks for the images.
    AddDomainUnloadHandler(&ReleaseGUIRunLongObjects);
}
} // namespace api
