// The immediate-mode GUI module: Event, GUI, GUILayoutUtility, GUIStyleState, GUIStyle,
// GUIUtility and GUIClip. Managed events, styles and standalone style states keep a pointer to
// their native record in their first field; the "ref" bindings read it and raise
// NullReferenceException "GetRef" when the object or the pointer is null. Contents cross as
// the managed GUIContent object, read field by field for the length of one call.
#include "core/logging/Log.h"
#include <cstdarg>

#include "core/math/Matrix4x4f.h"
#include "core/text/StringUtilities.h"
#include "imgui/GUIStyle.h"
#include "imgui/controls/GUIControls.h"
#include "imgui/draw/GUIDrawing.h"
#include "shaders/material/Material.h"
#include "imgui/state/GUIState.h"
#include "imgui/style/GUIContent.h"
#include "imgui/style/GUIStyleDrawing.h"
#include "imgui/style/GUIStyleFonts.h"
#include "imgui/windows/GUIWindows.h"
#include "objects/application/ApplicationStartup.h"
#include "objects/base/Object.h"
#include "player/input/GUIEventManager.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NativeRecords.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// The managed GUIContent's fields: m_Caption, m_Image, m_TooltipText.
constexpr size_t kContentCaptionOffset = 16;
// The three fields are references of 8 bytes each, lying next to each other at 16, 24 and 32.
// Adding or reordering fields in the managed class means changing these constants as well, since
// nothing here checks them.
constexpr size_t kContentImageOffset = 24;
constexpr size_t kContentTooltipOffset = 32;

// The value record of GUIStyle.Internal_Draw.
struct InternalDrawArguments
{
    // With 8-byte pointers the record packs without gaps: the style at 0, the rectangle's four
    // floats at 8, then the four integers at 24, 28, 32 and 36, 40 bytes in all.
    GUIStyle* style;
    Rectf position;
    // The four states are 4-byte integers, not bool, to keep the managed layout;
    // StyleDrawArguments turns them into bool by comparing with 0.
    int32_t hover;
    int32_t active;
    int32_t on;
    int32_t keyboardFocus;
};
// Stops the build when the layout drifts from the managed one. It also ties the record to 64-bit
// targets: with 4-byte pointers the rectangle would start at 4 and the size would be 36.
static_assert(sizeof(InternalDrawArguments) == 40 && offsetof(InternalDrawArguments, position) == 8 &&
              offsetof(InternalDrawArguments, hover) == 24 && offsetof(InternalDrawArguments, keyboardFocus) == 36);

// Reads a reference straight out of the object's memory. The object must not be null and the
// offset must be that of a reference field; ContentFromManaged rules out null before it calls
// this.
ScriptingObjectPtr FieldObject(ScriptingObjectPtr object, size_t offset)
{
    return *reinterpret_cast<ScriptingObjectPtr*>(ScriptingObjectBytes(object) + offset);
}

// Makes no copy: the view points at the managed string's own UTF-16 characters and must not
// outlive that string. Its length counts UTF-16 units, so a character outside the basic plane
// counts as 2.
std::u16string_view StringView(ScriptingObjectPtr string)
{
    if (string == nullptr)
        return {};
    return std::u16string_view(ScriptingStringChars(string), size_t(ScriptingStringLength(string)));
}

// The native view of a managed content for the length of one call; a null content warns and
// reads as the empty one.
GUIContent ContentFromManaged(ScriptingObjectPtr content)
{
    if (content == nullptr)
        return GUIContentOrNone(nullptr);
    // Both texts are views into managed strings, so this value must not be stored anywhere that
    // lasts beyond the binding call.
    GUIContent result;
    result.text = StringView(FieldObject(content, kContentCaptionOffset));
    result.tooltip = StringView(FieldObject(content, kContentTooltipOffset));
    // The image travels as an instance ID, not as a pointer, so reading the content doesn't touch
    // the native texture.
    result.image = ScriptingObjectGetInstanceID(FieldObject(content, kContentImageOffset));
    return result;
}

// Declared separately to carry its attributes. The format attribute has the compiler check the
// arguments from the second on against the format string, and noreturn tells it that the callers'
// null branches end here.
[[noreturn]] void RaiseIndexOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseIndexOutOfRange(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Scripts see an ArgumentOutOfRangeException, whatever the helper's own name suggests. Control
    // must not come back from this call, because the function is declared noreturn.
    RaiseSystemExceptionFromFormat("ArgumentOutOfRangeException", format, args);
}

// Lets callers pass on a lookup that may have failed: scripts then get null.
ScriptingObjectPtr WrapperOrNull(Object* object) { return object != nullptr ? GetScriptingWrapper(object) : nullptr; }

// ---- Event -----------------------------------------------------------------------------------
InputEvent& EventOf(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<InputEvent>(self); }

// The state of the event's own display; the current one when the display has none.
GUIState& EventState(const InputEvent& event)
{
    // Looked up by the index stored in the event, so set_displayIndex changes which state answers
    // later type queries.
    GUIState* state = GetGUIState(event.displayIndex);
    return state != nullptr ? *state : GetCurrentGUIState();
}

// Must run before the other bindings that go through EventOf, as those raise while the first field
// is null. The record comes from kMemManager, and EventCleanup has to free it under the same
// label.
void EventInit(ScriptingObjectPtr self, int32_t displayIndex)
{
    InputEvent& event = CreateNativeRecord<InputEvent>(self, kMemManager);
    event.displayIndex = displayIndex;
}

// A record that a display still shows as its current event is taken off it first.
void EventCleanup(ScriptingObjectPtr self)
{
    // A null object is ignored here, whereas the getters and setters raise for it.
    if (self == nullptr)
        return;
    // The order matters: once the record is freed, a display state still pointing at it would be
    // reading released memory.
    ForgetGUIStateNativeEvent(static_cast<const InputEvent*>(NativeRecordField(self)));
    FreeNativeRecord<InputEvent>(self, kMemManager);
}

// The type exactly as stored in the record. EventGetType below also consults the display's GUI
// state, so the two may give different answers for the same event.
int32_t EventGetRawType(ScriptingObjectPtr self) { return EventOf(self).type; }
int32_t EventGetType(ScriptingObjectPtr self)
{
    const InputEvent& event = EventOf(self);
    return GetEventType(EventState(event), event);
}
int32_t EventGetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const InputEvent& event = EventOf(self);
    // Like EventGetType, but the answer is for one control, so the same event can read differently
    // for two control IDs.
    return GetEventTypeForControl(EventState(event), event, controlID);
}
// The vector is returned through a pointer supplied by the caller. The event is resolved first, so
// a missing record raises before anything is written.
void EventGetMousePosition(ScriptingObjectPtr self, Vector2f* value)
{
    const InputEvent& event = EventOf(self);
    *value = Vector2f(event.mousePosition[0], event.mousePosition[1]);
}
void EventGetMouseDelta(ScriptingObjectPtr self, Vector2f* value)
{
    const InputEvent& event = EventOf(self);
    *value = Vector2f(event.mouseDelta[0], event.mouseDelta[1]);
}
int32_t EventGetModifiers(ScriptingObjectPtr self) { return EventOf(self).modifiers; }
uint16_t EventGetCharacter(ScriptingObjectPtr self) { return EventOf(self).character; }
ScriptingStringPtr EventGetCommandName(ScriptingObjectPtr self)
{
    const InputEvent& event = EventOf(self);
    // An event without a command has a null pointer here; scripts read that as an empty string.
    return ScriptingStringNew(event.commandName != nullptr ? event.commandName : "");
}
int32_t EventGetKeyCode(ScriptingObjectPtr self) { return EventOf(self).keyCode; }
// Takes the native record itself, not the managed Event. The GUI state is given the pointer and
// not a copy, which is why EventCleanup has to detach a record before freeing it.
void EventSetNativeEvent(void* record) { SetGUIStateNativeEvent(static_cast<InputEvent*>(record)); }
void EventSetDisplayIndex(ScriptingObjectPtr self, int32_t displayIndex) { EventOf(self).displayIndex = displayIndex; }
// Overwrites the stored type and nothing else: position, key and modifiers stay readable, but the
// original type is gone, for get_rawType as well.
void EventUse(ScriptingObjectPtr self) { EventOf(self).type = kEventUsed; }
// The queue's oldest event replaces the target's record; an empty queue leaves it as it is.
bool EventPopEvent(ScriptingObjectPtr target) { return PopGUIEvent(EventOf(target)); }

// ---- GUI -------------------------------------------------------------------------------------
GUIStyle* StyleRecordOrNull(ScriptingObjectPtr style)
{
    // Unlike StyleOf, this doesn't raise when the style has no native record; DoWindow is handed
    // the null.
    return static_cast<GUIStyle*>(ScriptingObjectGetCachedPtr(style));
}
// An IntPtr style argument: the native record itself.
const GUIStyle& StylePointer(void* style)
{
    // Checked before the dereference below. The message is the same as for managed objects, so
    // scripts see one kind of error for a missing style however it was passed.
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<const GUIStyle*>(style);
}

// The colour lives in the current GUI state, so a value set by one script call stays in force for
// later controls drawn with that state.
void GUIGetColor(ColorRGBAf* value) { *value = GetCurrentGUIState().color; }
void GUISetColor(ColorRGBAf* value) { GetCurrentGUIState().color = *value; }
// The flags are stored as integers, so a bool is written as exactly 1 or 0, and the getter
// compares with 0.
void GUISetChanged(bool changed) { GetCurrentGUIState().changed = changed ? 1 : 0; }
bool GUIGetEnabled() { return GetCurrentGUIState().enabled != 0; }
void GUISetEnabled(bool enabled) { GetCurrentGUIState().enabled = enabled ? 1 : 0; }
void GUIDoLabel(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    // Converted in a statement of its own, ahead of the style check: with both content and style
    // null, the content warning is logged first and then the exception is raised. The other
    // controls and style functions follow the same order.
    const GUIContent argument = ContentFromManaged(content);
    DoLabel(GetCurrentGUIState(), *rect, argument, StylePointer(style));
}
bool GUIDoButton(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    const GUIContent argument = ContentFromManaged(content);
    return DoButton(GetCurrentGUIState(), *rect, argument, StylePointer(style));
}
// The caller supplies the control ID here, while DoButton isn't given one. `value` is the state
// before the event; the result is whatever DoToggle reports.
bool GUIDoToggle(Rectf* rect, int32_t controlID, bool value, ScriptingObjectPtr content, void* style)
{
    const GUIContent argument = ContentFromManaged(content);
    return DoToggle(GetCurrentGUIState(), *rect, controlID, value, argument, StylePointer(style));
}
ScriptingObjectPtr GUIMaterial(GUIMaterialKind kind) { return WrapperOrNull(GetGUIMaterial(kind)); }
// The managed name is blendMaterial, but the material behind it is the texture clip one. Keep this
// pairing in mind when changing the material kinds.
ScriptingObjectPtr GUIGetBlendMaterial() { return GUIMaterial(kGUITextureClipMaterial); }
ScriptingObjectPtr GUIGetBlitMaterial() { return GUIMaterial(kGUIBlitMaterial); }
ScriptingObjectPtr GUIGetRoundedRectMaterial() { return GUIMaterial(kGUIRoundedRectMaterial); }
// A fixed answer, independent of any GUI state.
bool GUIGetUsePageScrollbars() { return true; }
// Does nothing, but stays registered so that the managed method has a native function to call.
void GUIInternalRepaintEditorWindow() {}
// The style goes to DoWindow twice, as the managed object and as its native record, and the two
// must belong together. The caller's rectangle is the input; the resulting one is written to
// `result`.
void GUIDoWindow(int32_t id, int32_t ownerInstanceID, Rectf* rect, ScriptingObjectPtr function, ScriptingObjectPtr title,
                 ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, Rectf* result)
{
    const GUIContent argument = ContentFromManaged(title);
    *result = DoWindow(GetCurrentGUIState(), id, ownerInstanceID, *rect, function, argument, style,
                       StyleRecordOrNull(style), skin, forceRect);
}
void GUIFocusWindow(int32_t id) { FocusWindow(GetCurrentGUIState(), id); }

// ---- GUILayoutUtility ------------------------------------------------------------------------
void LayoutGetWindowRect(int32_t id, Rectf* result) { *result = GetWindowRect(GetCurrentGUIState(), id); }
// Addresses the window by ID within the current GUI state, the same state GUIDoWindow works on, so
// the ID must be the one given there.
void LayoutMoveWindow(int32_t id, Rectf* rect) { MoveWindow(GetCurrentGUIState(), id, *rect); }

// ---- GUIStyleState ---------------------------------------------------------------------------
GUIStyleState& StateOf(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<GUIStyleState>(self); }

// For a state that owns its record. A state reached through StyleGetStatePtr lives inside a style
// instead and must not go through StateCleanup, which would free memory belonging to that style.
void StateInit(ScriptingObjectPtr self) { CreateNativeRecord<GUIStyleState>(self, kMemDefault); }
void StateCleanup(ScriptingObjectPtr self) { FreeNativeRecord<GUIStyleState>(self, kMemDefault); }
ScriptingObjectPtr StateGetBackground(ScriptingObjectPtr self)
{
    // The background is stored as an instance ID, with 0 meaning none. A nonzero ID whose object
    // can't be loaded also ends as null, through WrapperOrNull.
    const int32_t background = StateOf(self).background;
    // A stored background is loaded on first use, as drawing does.
    return background != 0 ? WrapperOrNull(PPtrToObject(background)) : nullptr;
}
void StateSetTextColor(ScriptingObjectPtr self, ColorRGBAf* value) { StateOf(self).textColor = *value; }

// ---- GUIStyle --------------------------------------------------------------------------------
GUIStyle& StyleOf(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<GUIStyle>(self); }

// Creates and frees under kMemDefault, whereas events use kMemManager; each Init and Cleanup pair
// has to keep to one label.
void StyleInit(ScriptingObjectPtr self) { CreateNativeRecord<GUIStyle>(self, kMemDefault); }
// The copy is taken before the new record replaces anything, so copying a style onto itself
// is safe.
void StyleInitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // StyleOf(other) raises if the source has no record, and at this point `self` hasn't been
    // changed yet.
    GUIStyle copy(StyleOf(other));
    // The new record starts with default values and takes over the copy's contents by move, so
    // strings and the like needn't be copied a second time.
    CreateNativeRecord<GUIStyle>(self, kMemDefault) = std::move(copy);
}
void StyleCleanup(ScriptingObjectPtr self) { FreeNativeRecord<GUIStyle>(self, kMemDefault); }
ScriptingStringPtr StyleGetName(ScriptingObjectPtr self) { return ScriptingStringNew(StyleOf(self).name.c_str()); }
void StyleSetName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Resolved before the name is converted, so a style without a record raises first and nothing
    // is written.
    GUIStyle& style = StyleOf(self);
    style.name = ScriptingStringToUtf8(name);
}
// Indices outside the record are refused rather than read past it.
void StyleGetStatePtr(ScriptingObjectPtr self, int32_t index, void** result)
{
    // The pointer leads into the style's own record, so it is good only as long as that record
    // exists; StyleCleanup or a new Init ends it. Index 8 gives null here and raises "Style state
    // index 8 is outside 0 to 7", leaving `result` unwritten.
    GUIStyleState* state = GetStyleStatePtr(StyleOf(self), index);
    if (state == nullptr)
        RaiseIndexOutOfRange("Style state index %d is outside 0 to 7", index);
    *result = state;
}
void StyleGetRectOffsetPtr(ScriptingObjectPtr self, int32_t index, void** result)
{
    // Works like StyleGetStatePtr, but for the four offsets 0 to 3: index 4 is refused. Here too
    // the pointer belongs to the style and must not be freed separately.
    RectOffsetValue* offset = GetRectOffsetPtr(StyleOf(self), index);
    if (offset == nullptr)
        RaiseIndexOutOfRange("Rect offset index %d is outside 0 to 3", index);
    *result = offset;
}
int32_t StyleGetImagePosition(ScriptingObjectPtr self) { return StyleOf(self).imagePosition; }
// Stores the integer as given, without mapping it to a native enumeration.
void StyleSetAlignment(ScriptingObjectPtr self, int32_t alignment) { StyleOf(self).alignment = alignment; }
bool StyleGetWordWrap(ScriptingObjectPtr self) { return StyleOf(self).wordWrap; }
void StyleSetWordWrap(ScriptingObjectPtr self, bool value) { StyleOf(self).wordWrap = value; }
float StyleGetFixedWidth(ScriptingObjectPtr self) { return StyleOf(self).fixedWidth; }
float StyleGetFixedHeight(ScriptingObjectPtr self) { return StyleOf(self).fixedHeight; }
bool StyleGetStretchWidth(ScriptingObjectPtr self) { return StyleOf(self).stretchWidth; }
void StyleSetStretchWidth(ScriptingObjectPtr self, bool value) { StyleOf(self).stretchWidth = value; }
bool StyleGetStretchHeight(ScriptingObjectPtr self) { return StyleOf(self).stretchHeight; }
void StyleSetStretchHeight(ScriptingObjectPtr self, bool value) { StyleOf(self).stretchHeight = value; }
// The style arrives as a raw pointer inside the record, so it is checked by StylePointer and not
// by StyleOf.
void StyleDrawArguments(ScriptingObjectPtr content, InternalDrawArguments* arguments)
{
    const GUIContent argument = ContentFromManaged(content);
    // The last four arguments are all bool, so swapping two of them would still compile; keep them
    // in the order hover, active, on, keyboard focus.
    StyleDraw(StylePointer(arguments->style), GetCurrentGUIState(), arguments->position, argument,
              arguments->hover != 0, arguments->active != 0, arguments->on != 0, arguments->keyboardFocus != 0);
}
// The variant for callers that know a control ID: just `on` is given, and hover, active and focus
// are left to StyleDrawWithControlID, where StyleDrawArguments receives all four from the script.
void StyleDraw2(void* style, Rectf* rect, ScriptingObjectPtr content, int32_t controlID, bool on)
{
    const GUIContent argument = ContentFromManaged(content);
    StyleDrawWithControlID(StylePointer(style), GetCurrentGUIState(), *rect, argument, controlID, on);
}
// The font is handed over as an instance ID, so no native font pointer is kept by this call.
void StyleSetDefaultFont(ScriptingObjectPtr font) { SetDefaultGUIFont(ScriptingObjectGetInstanceID(font)); }
void StyleCalcSizeWithConstraints(void* style, ScriptingObjectPtr content, Vector2f* constraints, Vector2f* result)
{
    // `constraints` is read and `result` written; a null style raises before `result` is touched.
    const GUIContent argument = ContentFromManaged(content);
    *result = StyleCalcSize(StylePointer(style), argument, *constraints);
}
float StyleInternalCalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    const GUIContent argument = ContentFromManaged(content);
    return StyleCalcHeight(StylePointer(style), argument, width);
}
void StyleInternalCalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    const GUIContent argument = ContentFromManaged(content);
    // This function has two results and no return value; both leave through the pointers the
    // caller supplied.
    StyleCalcMinMaxWidth(StylePointer(style), argument, *minWidth, *maxWidth);
}

// ---- GUIUtility ------------------------------------------------------------------------------
float UtilityGetPixelsPerPoint() { return GetCurrentGUIPixelsPerPoint(); }
// Both ID functions pass the hint and focus type through unchanged; the next one also passes the
// control's rectangle.
int32_t UtilityGetControlID(int32_t hint, int32_t focus) { return GetControlID(hint, focus); }
int32_t UtilityGetNextControlID2(int32_t hint, int32_t focus, Rectf* rect) { return Internal_GetNextControlID2(hint, focus, *rect); }
int32_t UtilityGetHotControl() { return GetHotControl(); }
void UtilitySetHotControl(int32_t id) { SetHotControl(id); }
ScriptingStringPtr UtilityGetCopyBuffer()
{
    // The local keeps the characters alive while the managed string is made from them. Passing the
    // length as well means a zero character in the clipboard text doesn't cut it short.
    const TextString text = GetCopyBuffer();
    return ScriptingStringNewWithLength(text.data(), uint32_t(text.size()));
}
void UtilitySetCopyBuffer(ScriptingStringPtr text)
{
    // The string_view below doesn't own its characters, so this UTF-8 copy has to exist until
    // SetCopyBuffer returns.
    const core::string utf8 = ScriptingStringToUtf8(text);
    SetCopyBuffer(std::string_view(utf8.c_str(), utf8.size()));
}
// The argument is ignored: whatever skin number the script asks for, it gets the one built-in
// skin.
ScriptingObjectPtr UtilityGetDefaultSkin(int32_t)
{
    Object* skin = GetBuiltinSkin();
    if (skin == nullptr)
    {
        // A missing skin is reported in the log and returned as null; no exception is raised, so
        // the script goes on.
        ErrorString("Failed to find default skin in editor resources!");
        return nullptr;
    }
    return GetScriptingWrapper(skin);
}
// Empty on purpose of the binding table: the managed method is registered and can be called, but
// nothing changes natively.
void UtilityExitGUI() {}
// Depth and the mouse-used flag belong to the current GUI state, so both bindings act on whichever
// state is current at the time of the call.
int32_t UtilityGetGUIDepth() { return GetCurrentGUIState().guiDepth; }
void UtilitySetMouseUsed(bool used) { GetCurrentGUIState().mouseUsed = used ? 1 : 0; }

// ---- GUIClip ---------------------------------------------------------------------------------
// Clip operations update the current event's mouse; without one they work on a scratch event.
template<class F>
void WithCurrentEvent(F f)
{
    // Fetched once and given to the callback together with the event, so that the clip change and
    // the mouse update concern the same state.
    GUIState& state = GetCurrentGUIState();
    if (state.currentEvent != nullptr)
    {
        // The reference is to the live record, so scripts reading the event's mouse position
        // afterwards see the effect of the clip change.
        f(state, *state.currentEvent);
        return;
    }
    // The clip functions require an event to adjust. This one is thrown away on return, but the
    // change to the clip state itself remains, so pushes and pops work outside an event too.
    InputEvent scratch;
    f(state, scratch);
}
void ClipPush(Rectf* rect, Vector2f* scrollOffset, Vector2f* renderOffset, bool resetOffset)
{
    // Capturing by reference is fine because WithCurrentEvent runs the lambda before it returns,
    // while the caller's pointers are still valid.
    WithCurrentEvent([&](GUIState& state, InputEvent& event) {
        GUIClipPush(state.clipState, event, *rect, *scrollOffset, *renderOffset, resetOffset);
    });
}
void ClipPop()
{
    // Undoes its push on the same clipState. It goes through WithCurrentEvent as well, because the
    // mouse has to be brought back into line with the clip that is now on top.
    WithCurrentEvent([](GUIState& state, InputEvent& event) { GUIClipPop(state.clipState, event); });
}
// `point` is both input and output: the converted point replaces the one passed in. Converting a
// point changes no clip, so no event is needed.
void ClipUnclipVector2(Vector2f* point) { *point = GUIClipUnclip(GetCurrentGUIState().clipState, *point); }
// Copies the stored matrix out; unlike the setter below it changes nothing and so doesn't involve
// the event.
void ClipGetMatrix(Matrix4x4f* result) { *result = GetCurrentGUIState().clipState.guiMatrix; }
void ClipSetMatrix(Matrix4x4f* matrix)
{
    // The matrix isn't simply assigned to guiMatrix: GUIClipSetMatrix also gets the event, since a
    // new matrix changes where the mouse lies in GUI coordinates.
    WithCurrentEvent([&](GUIState& state, InputEvent& event) { GUIClipSetMatrix(state.clipState, event, *matrix); });
}
} // namespace

// The managed names, prefixes included, must match the script side letter for letter. The entries
// follow the order of the sections above, one group per managed class.
void RegisterIMGUIBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Event::Init", &EventInit);
    registrar.Add("TolvaEngine.Event::Cleanup", &EventCleanup);
    registrar.Add("TolvaEngine.Event::get_rawType", &EventGetRawType);
    registrar.Add("TolvaEngine.Event::get_type", &EventGetType);
    registrar.Add("TolvaEngine.Event::GetTypeForControl", &EventGetTypeForControl);
    registrar.Add("TolvaEngine.Event::Internal_GetMousePosition", &EventGetMousePosition);
    registrar.Add("TolvaEngine.Event::Internal_GetMouseDelta", &EventGetMouseDelta);
    registrar.Add("TolvaEngine.Event::get_modifiers", &EventGetModifiers);
    registrar.Add("TolvaEngine.Event::get_character", &EventGetCharacter);
    registrar.Add("TolvaEngine.Event::get_commandName", &EventGetCommandName);
    registrar.Add("TolvaEngine.Event::get_keyCode", &EventGetKeyCode);
    registrar.Add("TolvaEngine.Event::Internal_SetNativeEvent", &EventSetNativeEvent);
    registrar.Add("TolvaEngine.Event::set_displayIndex", &EventSetDisplayIndex);
    registrar.Add("TolvaEngine.Event::Internal_Use", &EventUse);
    registrar.Add("TolvaEngine.Event::PopEvent", &EventPopEvent);

    registrar.Add("TolvaEngine.GUI::INTERNAL_get_color", &GUIGetColor);
    registrar.Add("TolvaEngine.GUI::INTERNAL_set_color", &GUISetColor);
    registrar.Add("TolvaEngine.GUI::set_changed", &GUISetChanged);
    registrar.Add("TolvaEngine.GUI::get_enabled", &GUIGetEnabled);
    registrar.Add("TolvaEngine.GUI::set_enabled", &GUISetEnabled);
    // Functions registered under INTERNAL_CALL_ names take at least one value or result through a
    // pointer, here the rectangle, so their native parameters must remain pointers.
    registrar.Add("TolvaEngine.GUI::INTERNAL_CALL_DoLabel", &GUIDoLabel);
    registrar.Add("TolvaEngine.GUI::get_blendMaterial", &GUIGetBlendMaterial);
    registrar.Add("TolvaEngine.GUI::get_blitMaterial", &GUIGetBlitMaterial);
    registrar.Add("TolvaEngine.GUI::get_roundedRectMaterial", &GUIGetRoundedRectMaterial);
    registrar.Add("TolvaEngine.GUI::INTERNAL_CALL_DoButton", &GUIDoButton);
    registrar.Add("TolvaEngine.GUI::INTERNAL_CALL_DoToggle", &GUIDoToggle);
    registrar.Add("TolvaEngine.GUI::get_usePageScrollbars", &GUIGetUsePageScrollbars);
    registrar.Add("TolvaEngine.GUI::InternalRepaintEditorWindow", &GUIInternalRepaintEditorWindow);
    registrar.Add("TolvaEngine.GUI::INTERNAL_CALL_Internal_DoWindow", &GUIDoWindow);
    registrar.Add("TolvaEngine.GUI::FocusWindow", &GUIFocusWindow);

    registrar.Add("TolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", &LayoutGetWindowRect);
    registrar.Add("TolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", &LayoutMoveWindow);

    registrar.Add("TolvaEngine.GUIStyleState::Init", &StateInit);
    registrar.Add("TolvaEngine.GUIStyleState::Cleanup", &StateCleanup);
    registrar.Add("TolvaEngine.GUIStyleState::GetBackgroundInternal", &StateGetBackground);
    registrar.Add("TolvaEngine.GUIStyleState::INTERNAL_set_textColor", &StateSetTextColor);

    registrar.Add("TolvaEngine.GUIStyle::Init", &StyleInit);
    registrar.Add("TolvaEngine.GUIStyle::InitCopy", &StyleInitCopy);
    registrar.Add("TolvaEngine.GUIStyle::Cleanup", &StyleCleanup);
    registrar.Add("TolvaEngine.GUIStyle::get_name", &StyleGetName);
    registrar.Add("TolvaEngine.GUIStyle::set_name", &StyleSetName);
    // GetStyleStatePtr and GetRectOffsetPtr give scripts pointers into a style's record, in
    // contrast to Init and InitCopy, which create a record of their own.
    registrar.Add("TolvaEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &StyleGetStatePtr);
    registrar.Add("TolvaEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", &StyleGetRectOffsetPtr);
    registrar.Add("TolvaEngine.GUIStyle::get_imagePosition", &StyleGetImagePosition);
    registrar.Add("TolvaEngine.GUIStyle::set_alignment", &StyleSetAlignment);
    registrar.Add("TolvaEngine.GUIStyle::get_wordWrap", &StyleGetWordWrap);
    registrar.Add("TolvaEngine.GUIStyle::set_wordWrap", &StyleSetWordWrap);
    registrar.Add("TolvaEngine.GUIStyle::get_fixedWidth", &StyleGetFixedWidth);
    registrar.Add("TolvaEngine.GUIStyle::get_fixedHeight", &StyleGetFixedHeight);
    registrar.Add("TolvaEngine.GUIStyle::get_stretchWidth", &StyleGetStretchWidth);
    registrar.Add("TolvaEngine.GUIStyle::set_stretchWidth", &StyleSetStretchWidth);
    registrar.Add("TolvaEngine.GUIStyle::get_stretchHeight", &StyleGetStretchHeight);
    registrar.Add("TolvaEngine.GUIStyle::set_stretchHeight", &StyleSetStretchHeight);
    // Served by StyleDrawArguments; the similarly named StyleDraw is the drawing function that it
    // calls, not a binding.
    registrar.Add("TolvaEngine.GUIStyle::Internal_Draw", &StyleDrawArguments);
    registrar.Add("TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &StyleDraw2);
    registrar.Add("TolvaEngine.GUIStyle::SetDefaultFont", &StyleSetDefaultFont);
    registrar.Add("TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints", &StyleCalcSizeWithConstraints);
    registrar.Add("TolvaEngine.GUIStyle::Internal_CalcHeight", &StyleInternalCalcHeight);
    registrar.Add("TolvaEngine.GUIStyle::Internal_CalcMinMaxWidth", &StyleInternalCalcMinMaxWidth);

    registrar.Add("TolvaEngine.GUIUtility::Internal_GetPixelsPerPoint", &UtilityGetPixelsPerPoint);
    registrar.Add("TolvaEngine.GUIUtility::GetControlID", &UtilityGetControlID);
    registrar.Add("TolvaEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", &UtilityGetNextControlID2);
    registrar.Add("TolvaEngine.GUIUtility::Internal_GetHotControl", &UtilityGetHotControl);
    registrar.Add("TolvaEngine.GUIUtility::Internal_SetHotControl", &UtilitySetHotControl);
    registrar.Add("TolvaEngine.GUIUtility::get_systemCopyBuffer", &UtilityGetCopyBuffer);
    registrar.Add("TolvaEngine.GUIUtility::set_systemCopyBuffer", &UtilitySetCopyBuffer);
    registrar.Add("TolvaEngine.GUIUtility::Internal_GetDefaultSkin", &UtilityGetDefaultSkin);
    registrar.Add("TolvaEngine.GUIUtility::Internal_ExitGUI", &UtilityExitGUI);
    registrar.Add("TolvaEngine.GUIUtility::Internal_GetGUIDepth", &UtilityGetGUIDepth);
    registrar.Add("TolvaEngine.GUIUtility::set_mouseUsed", &UtilitySetMouseUsed);

    registrar.Add("TolvaEngine.GUIClip::INTERNAL_CALL_Internal_Push", &ClipPush);
    registrar.Add("TolvaEngine.GUIClip::Internal_Pop", &ClipPop);
    registrar.Add("TolvaEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2", &ClipUnclipVector2);
    registrar.Add("TolvaEngine.GUIClip::INTERNAL_CALL_GetMatrix", &ClipGetMatrix);
    registrar.Add("TolvaEngine.GUIClip::INTERNAL_CALL_SetMatrix", &ClipSetMatrix);
}
