/*
 * Records the controls and groups a GUI pass asks for and hands their rectangles back on later
 * events. Each owner or window id keeps a record of its trees, and selecting one copies its
 * references into the shared `current`, through which recording, replay and the layout passes
 * work. On a Layout event the begin and request methods append cells, and LayoutScreen or
 * LayoutFullArea then sizes and places them. On later events the same calls, made in the same
 * order, step a cursor through those cells. Every begun box needs its EndBox, so that the stack
 * returns to its parent.
 */
#include "api/imgui/layout/GUILayoutUtility.h"

#include <string>
#include <vector>

#include "api/bindings/InternalCall.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUIUtility.h"
#include "api/imgui/layout/GUIAutoLayout.h"
#include "api/math/Mathf.h"
#include "api/platform/Screen.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// While this is null, DropRecordsOfGoneOwners keeps the record of every owner and tests only
// windows.
GUILayoutOwnerCheck gOwnerCheck = nullptr;

Ref<GUILayoutBox> NewBox() { return cilnat::NewObject<GUILayoutBox>(); }

// The screen in points.
float ScreenWidthInPoints() { return float(Screen::get_width()) / GUIUtility::get_pixelsPerPoint(); }
// The cast to float comes before the division, so fractions survive: 1081 pixels at 2 pixels per
// point give 540.5 points.
float ScreenHeightInPoints() { return float(Screen::get_height()) / GUIUtility::get_pixelsPerPoint(); }

// What the GUI passes ask of the layout, answered by the layout utility.
class AutomaticGUILayout final : public GUIOwnerLayout
{
public:
    void BeginOwnerLayout(int32_t ownerID) override { GUILayoutUtility::BeginOwnerLayout(ownerID); }
    void SelectOwnerState(int32_t ownerID, bool isWindow) override { GUILayoutUtility::SelectOwnerState(ownerID, isWindow); }
    void BeginWindowLayout(int32_t windowID, GUIStyle* style, bool fixedSize, float width, float height) override
    {
        // Stays null when the size is not fixed, and BeginWindowLayout then applies no parameters.
        Ref<GUILayoutParamArray> params;
        if (fixedSize)
        {
            params = GUILayoutParamArray::New(2);
            (*params)[0] = GUIAutoLayout::ParamFixedWidth(width);
            (*params)[1] = GUIAutoLayout::ParamFixedHeight(height);
        }
        GUILayoutUtility::BeginWindowLayout(windowID, Ref<GUIStyle>(style), params);
    }
    void LayoutScreen() override { GUILayoutUtility::LayoutScreen(); }
    void LayoutFullArea() override { GUILayoutUtility::LayoutFullArea(); }
};
} // namespace

void SetGUILayoutOwnerCheck(GUILayoutOwnerCheck check) { gOwnerCheck = check; }

GUIOwnerLayout& GetAutomaticGUILayout()
{
    // Built on the first call and alive until the program ends, so callers may keep the reference.
    // It has no fields; the state it works on is in GUILayoutUtility.
    static AutomaticGUILayout layout;
    return layout;
}

// ---- GUILayoutOwnerState ---------------------------------------------------------------------
GUILayoutOwnerState::GUILayoutOwnerState()
{
    activeBox = NewBox();
    boxStack = System::Collections::Generic::Stack<Ref<GUILayoutBox>>::New();
    windowsBox = NewBox();
    // The root is both the active box and the bottom of the stack, so after balanced begin and end
    // calls EndBox peeks the root again.
    boxStack->Push(activeBox);
}

// ---- GUILayoutWindowRecord -------------------------------------------------------------------
void GUILayoutWindowRecord::WindowBody(int32_t windowID)
{
    // Reads the active box of whichever record is selected, so the window's own record must be
    // current before the body runs.
    Ref<GUILayoutBox> box = GUILayoutUtility::current->activeBox;
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        box->startAtOrigin = true;
        box->rect = screenRect;
        if (params.Get() != nullptr)
            box->ApplyParams(params);
        // Sends LayoutSingleBox down its window branch, which asks for the window's rectangle by
        // windowId and moves the window afterwards.
        box->windowRoot = true;
        box->windowId = windowID;
        // After the parameters: the style's stretch flags replace stretch parameters.
        box->set_style(style);
    }
    else
    {
        // The body is about to repeat its requests, so NextCell has to start again at the first
        // recorded cell.
        box->RewindCursor();
    }
    func->Invoke(windowID);
}

// ---- GUILayoutUtility: owner records ---------------------------------------------------------
void GUILayoutUtility::ClassConstructor()
{
    ownerStates = OwnerMap::New();
    windowStates = OwnerMap::New();
    // This record is in neither map. It only borrows the boxes and the stack of the record
    // selected last.
    current = cilnat::NewObject<GUILayoutOwnerState>();
    emptyRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

EventType GUILayoutUtility::CurrentEventType() { return Event::get_current()->get_type(); }

Ref<GUILayoutOwnerState> GUILayoutUtility::SelectOwnerState(int32_t ownerID, bool isWindow)
{
    Ref<OwnerMap> map = isWindow ? windowStates.Get() : ownerStates.Get();
    Ref<GUILayoutOwnerState> record;
    // An id seen for the first time, or one whose record was dropped, gets a fresh record with
    // empty boxes, so callers never receive null.
    if (!map->TryGetValue(ownerID, record))
    {
        record = cilnat::NewObject<GUILayoutOwnerState>();
        map->Add(ownerID, record);
    }
    // BeginBox and EndBox move only current->activeBox, so selecting a record again makes its root
    // active. The stack is the same object in both, and pushes and pops show in the record too.
    current->activeBox = record->activeBox;
    current->boxStack = record->boxStack;
    current->windowsBox = record->windowsBox;
    return record;
}

void GUILayoutUtility::DropRecordsOfGoneOwners()
{
    // Ids are gathered first and removed after the loop, because removing entries while
    // enumerating a dictionary can invalidate the enumeration.
    std::vector<int32_t> gone;
    if (gOwnerCheck != nullptr)
    {
        for (auto entry : *ownerStates.Get())
            if (!gOwnerCheck(entry.Key))
                gone.push_back(entry.Key);
        for (int32_t id : gone)
            ownerStates->Remove(id);
    }
    // Owner and window ids are keys of separate maps. An owner id left in the list would also
    // remove the window record that has the same number.
    gone.clear();
    for (auto entry : *windowStates.Get())
    {
        const Rect r = Internal_GetWindowRect(entry.Key);
        // All four values must be zero for a window to count as gone; one at the origin with a
        // size of 200 by 100 keeps its record.
        if (r.get_x() == 0.0f && r.get_y() == 0.0f && r.get_width() == 0.0f && r.get_height() == 0.0f)
            gone.push_back(entry.Key);
    }
    for (int32_t id : gone)
        windowStates->Remove(id);
}

void GUILayoutUtility::BeginOwnerLayout(int32_t instanceID)
{
    if (CurrentEventType() == EventType::Layout)
    {
        // Records would otherwise pile up for every behaviour and window ever drawn.
        DropRecordsOfGoneOwners();
        Ref<GUILayoutOwnerState> record = SelectOwnerState(instanceID, false);
        // The new root goes into both the record and `current`. Set only in `current`, it would be
        // lost at the next selection, and later events would replay the previous tree.
        record->activeBox = current->activeBox = NewBox();
        // Cleared in place, since `current` shares this stack. Boxes left open by an earlier pass
        // are dropped here.
        record->boxStack->Clear();
        record->boxStack->Push(record->activeBox);
        record->windowsBox = current->windowsBox = NewBox();
        return;
    }
    // Other events keep the recorded tree, as its cells hold the rectangles to hand out.
    SelectOwnerState(instanceID, false);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, Ref<GUIStyle> style, Ref<GUILayoutParamArray> params)
{
    // Selection happens on every event; only a Layout event goes on to replace the tree.
    Ref<GUILayoutOwnerState> record = SelectOwnerState(windowID, true);
    if (CurrentEventType() != EventType::Layout)
        return;
    Ref<GUILayoutBox> root = NewBox();
    record->activeBox = current->activeBox = root;
    // A null style would fail when adopted, so the empty style stands in. Parameters follow the
    // style here, whereas WindowBody applies them before it.
    root->set_style(style.Get() != nullptr ? style : GUIStyle::get_none());
    root->windowId = windowID;
    if (params.Get() != nullptr)
        root->ApplyParams(params);
    record->boxStack->Clear();
    record->boxStack->Push(root);
    record->windowsBox = current->windowsBox = NewBox();
}

// ---- Layout passes ---------------------------------------------------------------------------
void GUILayoutUtility::LayoutScreen()
{
    Ref<GUILayoutBox> root = current->activeBox;
    // BeginWindowLayout stores the window's id in its root, so -1 marks a root that belongs to no
    // window.
    if (root->windowId == -1)
    {
        root->ComputeWidths();
        // The root takes the screen's width unless its content allows less: with a maximum of 500
        // on a screen 1440 points wide it gets 500.
        root->PlaceHorizontally(0.0f, std::min(ScreenWidthInPoints(), root->maxWidth));
        root->ComputeHeights();
        root->PlaceVertically(0.0f, std::min(ScreenHeightInPoints(), root->maxHeight));
    }
    else
    {
        LayoutSingleBox(root);
    }
    LayoutFreeBox(current->windowsBox);
}

void GUILayoutUtility::LayoutFullArea()
{
    Ref<GUILayoutBox> root = current->activeBox;
    root->ComputeWidths();
    // Unlike LayoutScreen, this ignores the root's maximum and always gives it the full screen
    // size.
    root->PlaceHorizontally(0.0f, ScreenWidthInPoints());
    root->ComputeHeights();
    root->PlaceVertically(0.0f, ScreenHeightInPoints());
    LayoutFreeBox(current->windowsBox);
}

void GUILayoutUtility::LayoutFreeBox(Ref<GUILayoutBox> box)
{
    // The cast relies on windowsBox holding nothing but boxes, which BeginAreaBox ensures by
    // adding only those.
    for (int32_t i = 0; i < box->cells->Count(); ++i)
        LayoutSingleBox(cilnat::Cast<GUILayoutBox>((*box->cells)[i]));
    // The next event's BeginAreaBox calls take the areas from the first one on.
    box->RewindCursor();
}

void GUILayoutUtility::LayoutSingleBox(Ref<GUILayoutBox> box)
{
    if (!box->windowRoot)
    {
        // A free area keeps the position its front end stored and takes its content's
        // maximum within the range it was given.
        const float minW = box->minWidth, maxW = box->maxWidth;
        // The given range had to be read before this call, which puts the content's limits in the
        // same fields. With a range of 100 to 300, a content maximum of 420 gives 300 and one of
        // 60 gives 100.
        box->ComputeWidths();
        box->PlaceHorizontally(box->rect.get_x(), Mathf::Clamp(box->maxWidth, minW, maxW));
        const float minH = box->minHeight, maxH = box->maxHeight;
        box->ComputeHeights();
        box->PlaceVertically(box->rect.get_y(), Mathf::Clamp(box->maxHeight, minH, maxH));
        return;
    }
    // A window keeps its position and takes the size its content allows.
    box->ComputeWidths();
    const Rect r = Internal_GetWindowRect(box->windowId);
    // Here the limits are the ones just computed from the content: a window 200 wide whose content
    // needs at least 250 is widened to 250.
    box->PlaceHorizontally(r.get_x(), Mathf::Clamp(r.get_width(), box->minWidth, box->maxWidth));
    box->ComputeHeights();
    box->PlaceVertically(r.get_y(), Mathf::Clamp(r.get_height(), box->minHeight, box->maxHeight));
    Internal_MoveWindow(box->windowId, box->rect);
}

// ---- Boxes -----------------------------------------------------------------------------------
Ref<GUILayoutBox> GUILayoutUtility::CreateBoxOfType(Ref<System::Type> type)
{
    // Checked before the instance is created, so a wrong type gives this message instead of a
    // failed cast.
    if (!System::TypeOps::IsAssignableFrom(System::TypeOps::Of<GUILayoutBox>(), type))
        cilnat::RaiseNew<System::ArgumentException>("A layout box type must derive from GUILayoutBox.");
    return cilnat::Cast<GUILayoutBox>(System::Activator::CreateInstance(type));
}

Ref<GUILayoutBox> GUILayoutUtility::BeginBox(Ref<GUIStyle> style, Ref<GUILayoutParamArray> params, Ref<System::Type> type)
{
    Ref<GUILayoutBox> box;
    const EventType eventType = CurrentEventType();
    // A used event builds a new box as well. Rect requests return early on it without moving the
    // cursor, so NextCell could be out of step, yet EndBox still needs a box to pop.
    if (eventType == EventType::Layout || eventType == EventType::Used)
    {
        box = CreateBoxOfType(type);
        box->set_style(style);
        if (params.Get() != nullptr)
            box->ApplyParams(params);
        // Must come before the push below, while the active box is still the parent.
        current->activeBox->AddCell(box);
    }
    else
    {
        // The cast gives null when the recorded cell is a plain control, meaning the calls differ
        // from those of the Layout event. Running past the last cell already raises inside
        // NextCell.
        box = cilnat::As<GUILayoutBox>(current->activeBox->NextCell());
        if (box.Get() == nullptr)
        {
            const std::string name = System::EnumOps::ToString(eventType)->ToUtf8();
            cilnat::RaiseFormat<System::ArgumentException>(
                "GUI layout mismatch: a group was begun where the Layout event recorded a control, doing %s",
                name.c_str());
        }
        box->RewindCursor();
    }
    current->boxStack->Push(box);
    current->activeBox = box;
    return box;
}

Ref<GUILayoutBox> GUILayoutUtility::EndBox()
{
    current->boxStack->Pop();
    // Null once the last box is popped. Otherwise the parent becomes active, and the next request
    // continues at the parent's own cursor.
    current->activeBox = current->boxStack->Count() > 0 ? current->boxStack->Peek() : Ref<GUILayoutBox>();
    return current->activeBox;
}

Ref<GUILayoutBox> GUILayoutUtility::BeginAreaBox(Ref<GUIStyle> style, Ref<System::Type> type)
{
    Ref<GUILayoutBox> box;
    const EventType eventType = CurrentEventType();
    if (eventType == EventType::Layout || eventType == EventType::Used)
    {
        box = CreateBoxOfType(type);
        box->set_style(style);
        // The area is stored in windowsBox, apart from the active group, so it takes no room
        // there. It still goes on the common stack, and EndBox returns to the group that was
        // active before.
        current->windowsBox->AddCell(box);
    }
    else
    {
        box = cilnat::As<GUILayoutBox>(current->windowsBox->NextCell());
        if (box.Get() == nullptr)
        {
            const std::string name = System::EnumOps::ToString(eventType)->ToUtf8();
            cilnat::RaiseFormat<System::ArgumentException>(
                "GUI layout mismatch: an area was begun where the Layout event recorded none, doing %s", name.c_str());
        }
        box->RewindCursor();
    }
    current->boxStack->Push(box);
    current->activeBox = box;
    return box;
}

// ---- Rect requests ---------------------------------------------------------------------------
Rect GUILayoutUtility::RequestRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutParamArray> params)
{
    GUIUtility::RequireGUIDepth();
    const EventType eventType = CurrentEventType();
    if (eventType == EventType::Used)
        return emptyRect;
    // The cursor moves by one cell per request, so a control skipped or added since the Layout
    // event shifts the rectangles of those after it.
    if (eventType != EventType::Layout)
        return current->activeBox->NextCell()->rect;
    Ref<GUILayoutCell> cell;
    if (style->HeightDependsOnWidth())
    {
        cell = cilnat::NewObject<GUIWrappingCell>(style, content, params);
    }
    else
    {
        // An axis without a maximum parameter stays 0, and of repeated ones the last wins: a lone
        // MaxWidth of 120 gives (120, 0).
        Vector2 constraints(0.0f, 0.0f);
        if (params.Get() != nullptr)
        {
            for (int32_t i = 0; i < params->Length(); ++i)
            {
                Ref<GUILayoutParam> param = (*params)[i];
                if (param->kind == GUILayoutParamKind::MaxWidth)
                    constraints.x = cilnat::Unbox<float>(param->value);
                else if (param->kind == GUILayoutParamKind::MaxHeight)
                    constraints.y = cilnat::Unbox<float>(param->value);
            }
        }
        const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
        // The measured size serves as both minimum and maximum, so the cell is rigid unless its
        // style or parameters, applied in the constructor, change that.
        cell = cilnat::NewObject<GUILayoutCell>(size.x, size.x, size.y, size.y, style, params);
    }
    current->activeBox->AddCell(cell);
    return emptyRect;
}

Rect GUILayoutUtility::RequestRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                                   Ref<GUILayoutParamArray> params)
{
    const EventType eventType = CurrentEventType();
    if (eventType == EventType::Used)
        return emptyRect;
    if (eventType != EventType::Layout)
        return current->activeBox->NextCell()->rect;
    current->activeBox->AddCell(cilnat::NewObject<GUILayoutCell>(minWidth, maxWidth, minHeight, maxHeight, style, params));
    return emptyRect;
}

Rect GUILayoutUtility::LastRect()
{
    const EventType eventType = CurrentEventType();
    // On these events requests return emptyRect too, so there is no placed rectangle to report.
    if (eventType == EventType::Layout || eventType == EventType::Used)
        return emptyRect;
    return current->activeBox->LastCellRect();
}

Ref<GUIStyle> GUILayoutUtility::get_spacerStyle()
{
    if (s_SpacerStyle.Get().Get() == nullptr)
        s_SpacerStyle = cilnat::NewObject<GUIStyle>();
    // One style object is shared by all callers, so the flag is reset on each call in case an
    // earlier caller changed it.
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

// ---- Window natives --------------------------------------------------------------------------
Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    static constinit api::InternalCall<void(int32_t, Rect*)> get(
        "TolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,TolvaEngine.Rect&)");
    // The native side fills this through the pointer, matching the by-reference Rect in the
    // signature.
    Rect result;
    get(windowID, &result);
    return result;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    static constinit api::InternalCall<void(int32_t, Rect*)> move(
        "TolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,TolvaEngine.Rect&)");
    move(windowID, &r);
}
} // namespace TolvaEngine
