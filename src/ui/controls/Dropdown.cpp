/*
 * Opens, lays out and closes a dropdown's option list and keeps the caption in step with the
 * selection. Show checks the template until it has passed once, clones it, adds a row per option,
 * fits the list to the host canvas and puts a blocker behind it. Choosing a row goes through
 * OnRowToggled to set_selectedIndex and then Hide, which starts the fade and leaves the
 * destruction to DestroyOpenList. m_OpenList stays set until that destruction, so it tells Show
 * whether another list may open. m_Rows holds the rows in option order, which the layout relies
 * on.
 */
#include "ui/controls/Dropdown.h"

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/runtime/Application.h"
#include "api/time/YieldInstructions.h"
#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "cilnat/Coroutine.h"
#include "cilnat/System/Number.h"
#include "ui/controls/Button.h"
#include "ui/core/ObjectPool.h"
#include "ui/events/EventSystem.h"
#include "ui/events/GraphicRaycaster.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// Serves as both the tween's length and the delay before the list is destroyed; if they differed,
// the list would vanish mid-fade or linger invisible.
constexpr float kFadeSeconds = 0.15f;
constexpr int32_t kListSortingOrder = 30000;

// Asks the engine's own conversion instead of testing the pointer, because a reference can outlast
// the object it names.
bool DropdownAlive(const Ref<Object>& object) { return Object::op_Implicit(object); }
Ref<System::String> DropdownText(const char* text) { return System::String::New(text); }
} // namespace

// Moves the event system's selection to the hovered row, so keyboard navigation carries on from
// there. Without a current event system it does nothing.
void DropdownRow::HandlePointerEnter(Ref<PointerEventInfo>)
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (DropdownAlive(system))
        system->SetSelectedGameObject(get_gameObject(), system->get_sharedEventInfo());
}

// The open list is parented beside the template, so this upward search reaches the dropdown when
// the template lies below it.
void DropdownRow::HandleCancel(Ref<BaseEventInfo>)
{
    Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (DropdownAlive(dropdown))
        dropdown->Hide();
}

// Stands in when there are no options: it has neither text nor image, so RefreshCaption blanks the
// caption without a separate branch.
void Dropdown::ClassConstructor() { s_EmptyOption = cilnat::NewObject<DropdownOption>(); }

Dropdown::Dropdown()
    : m_OptionList(cilnat::NewObject<DropdownOptionList>()),
      m_OnSelectionChanged(cilnat::NewObject<SelectionChangedEvent>()),
      m_Rows(RowList::New())
{
}

void Dropdown::set_options(Ref<Options> value)
{
    m_OptionList->set_options(value);
    RefreshCaption();
}

void Dropdown::set_selectedIndex(int32_t value)
{
    const int32_t count = get_options()->Count();
    if (Application::get_isPlaying() && (value == m_SelectedIndex || count == 0))
        return;
    // With three options, 7 becomes 2 and -1 becomes 0.
    m_SelectedIndex = Mathf::Clamp(value, 0, count - 1);
    // The index and caption are updated before the event, so receivers already see the new state.
    RefreshCaption();
    UISystemProfilerApi::AddMarker(DropdownText("Dropdown.value"), Ref<Object>(this));
    m_OnSelectionChanged->Invoke(m_SelectedIndex);
}

void Dropdown::RefreshCaption()
{
    Ref<Options> options = get_options();
    Ref<DropdownOption> option = s_EmptyOption;
    // Clamps for display only and leaves m_SelectedIndex alone: with index 4 and two options, the
    // caption shows option 1 while the index stays 4.
    if (options->Count() > 0)
        option = (*options)[Mathf::Clamp(m_SelectedIndex, 0, options->Count() - 1)];
    if (DropdownAlive(m_CaptionLabel))
        m_CaptionLabel->set_text(option->get_text().Get() != nullptr ? option->get_text() : System::String::Empty());
    if (DropdownAlive(m_CaptionIcon))
    {
        m_CaptionIcon->set_sprite(option->get_image());
        // An icon without a sprite is switched off, so an option with no image leaves no graphic
        // in the caption.
        m_CaptionIcon->set_enabled(DropdownAlive(m_CaptionIcon->get_sprite()));
    }
}

// Appends the caller's option objects themselves, not copies, so a later edit to one of them also
// shows here after the next refresh.
void Dropdown::AddOptions(Ref<Options> options)
{
    Ref<Options> own = get_options();
    for (int32_t i = 0; i < options->Count(); ++i)
        own->Add((*options)[i]);
    RefreshCaption();
}

void Dropdown::AddOptions(Ref<StringList> options)
{
    for (int32_t i = 0; i < options->Count(); ++i)
        get_options()->Add(cilnat::NewObject<DropdownOption>((*options)[i]));
    RefreshCaption();
}

void Dropdown::AddOptions(Ref<SpriteList> options)
{
    for (int32_t i = 0; i < options->Count(); ++i)
        get_options()->Add(cilnat::NewObject<DropdownOption>((*options)[i]));
    RefreshCaption();
}

// Empties the current list in place, including one handed in through set_options. The selected
// index is kept and no event is raised.
void Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshCaption();
}

void Dropdown::Awake()
{
    Selectable::Awake();
    // FadeList uses this driver without a check, so it must exist before the first Show or Hide.
    m_FadeDriver = TweenDriver<FloatTween>::New();
    m_FadeDriver->Init(Ref<MonoBehaviour>(this));
    if (DropdownAlive(m_CaptionIcon))
        m_CaptionIcon->set_enabled(DropdownAlive(m_CaptionIcon->get_sprite()));
    if (DropdownAlive(m_ListTemplate))
        m_ListTemplate->get_gameObject()->SetActive(false);
}

// Needs an assigned template, since it dereferences it; PrepareTemplate reports a missing one
// itself.
void Dropdown::RejectTemplate(const char* message)
{
    m_TemplateValid = false;
    Debug::LogError(DropdownText(message), Ref<Object>(m_ListTemplate));
    m_ListTemplate->get_gameObject()->SetActive(false);
}

// Checks the template and equips it once, so that clones arrive with everything they need. Show
// skips this after a success, which also keeps a second DropdownRow from being added to the row.
void Dropdown::PrepareTemplate()
{
    m_TemplateValid = false;
    if (!DropdownAlive(m_ListTemplate))
    {
        Debug::LogError(DropdownText("The dropdown's list template is not assigned."), Ref<Object>(this));
        return;
    }
    Ref<GameObject> templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(true);
    Ref<Toggle> toggle = m_ListTemplate->GetComponentInChildren<Toggle>();
    m_TemplateValid = true;
    // The row is cloned into its own parent inside the list, so a Toggle on the template's root
    // cannot serve.
    if (!DropdownAlive(toggle) || Object::op_Equality(toggle->get_transform(), m_ListTemplate))
        return RejectTemplate("The dropdown's list template needs a Toggle below it to serve as the row.");
    Ref<RectTransform> rowParent = cilnat::As<RectTransform>(toggle->get_transform()->get_parent());
    if (!DropdownAlive(rowParent))
        return RejectTemplate("The parent of the dropdown's template row must be a RectTransform.");
    // Only what lies on or below the row is copied with it; a label elsewhere would not exist once
    // per option.
    if (DropdownAlive(m_ItemLabel) && !m_ItemLabel->get_transform()->IsChildOf(toggle->get_transform()))
        return RejectTemplate("The dropdown's item label must be on the template row or below it.");
    if (DropdownAlive(m_ItemIcon) && !m_ItemIcon->get_transform()->IsChildOf(toggle->get_transform()))
        return RejectTemplate("The dropdown's item icon must be on the template row or below it.");

    // The parts are recorded on the row itself, so Show and AddRow can read them from a clone.
    Ref<DropdownRow> row = toggle->get_gameObject()->AddComponent<DropdownRow>();
    row->set_label(m_ItemLabel);
    row->set_icon(m_ItemIcon);
    row->set_rowToggle(toggle);
    row->set_rowRect(cilnat::As<RectTransform>(toggle->get_transform()));

    Ref<Canvas> canvas = EnsureComponent<Canvas>(templateObject);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    // The separate canvas needs its own raycaster for rows to receive the pointer, and
    // SetListAlpha fades through the CanvasGroup.
    EnsureComponent<GraphicRaycaster>(templateObject);
    EnsureComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    m_TemplateValid = true;
}

void Dropdown::Show()
{
    // A list still fading out also counts as open, so Show does nothing until DestroyOpenList has
    // run.
    if (!IsActive() || !AllowsInteraction() || DropdownAlive(m_OpenList))
        return;
    if (!m_TemplateValid)
    {
        PrepareTemplate();
        if (!m_TemplateValid)
            return;
    }
    using CanvasList = System::Collections::Generic::List<Ref<Canvas>>;
    Ref<CanvasList> canvases = ListPool<Ref<Canvas>>::Get();
    GetComponentsInParent<Canvas>(false, canvases);
    Ref<Canvas> host = canvases->Count() > 0 ? (*canvases)[0] : nullptr;
    // The host is taken out first, because the pooled list must not be read after its release.
    ListPool<Ref<Canvas>>::Release(canvases);
    if (host.Get() == nullptr)
        return;

    Ref<GameObject> templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(true);
    m_OpenList = CreateList(templateObject);
    m_OpenList->set_name(DropdownText("Dropdown List"));
    m_OpenList->SetActive(true);
    Ref<RectTransform> list = cilnat::Cast<RectTransform>(m_OpenList->get_transform());
    list->SetParent(m_ListTemplate->get_parent(), false);

    // This is the clone's copy of the template row, so changes to it leave the original template
    // alone.
    Ref<DropdownRow> rowTemplate = m_OpenList->GetComponentInChildren<DropdownRow>();
    Ref<RectTransform> content = cilnat::Cast<RectTransform>(rowTemplate->get_rowRect()->get_parent());
    rowTemplate->get_gameObject()->SetActive(true);

    const Rect contentRect = content->get_rect();
    const Rect rowRect = rowTemplate->get_rowRect()->get_rect();
    const Vector2 local = Vector2::op_Implicit(rowTemplate->get_rowRect()->get_localPosition());
    // Margins between row and content, measured before the content is resized. If the content
    // spans y -28 to 0 and the row -10 to 10 at local y -14, offsetMin.y is -10 + 28 - 14 = 4 and
    // offsetMax.y is 10 - 0 - 14 = -4.
    const Vector2 offsetMin = rowRect.get_min() - contentRect.get_min() + local;
    const Vector2 offsetMax = rowRect.get_max() - contentRect.get_max() + local;
    const float rowHeight = rowRect.get_height();

    m_Rows->Clear();
    Ref<Toggle> previous;
    Ref<Options> options = get_options();
    for (int32_t i = 0; i < options->Count(); ++i)
    {
        Ref<DropdownRow> row = AddRow((*options)[i], rowTemplate, m_Rows);
        if (!DropdownAlive(row))
            continue;
        Ref<Toggle> toggle = row->get_rowToggle();
        if (!DropdownAlive(toggle))
            continue;
        // Set before the listener is added; otherwise ticking the current row would count as a
        // choice and close the list while it opens.
        toggle->set_isOn(i == m_SelectedIndex);
        Ref<Dropdown> self(this);
        toggle->get_onValueChanged()->AddListener(Events::EventCallback1<bool>::New([self, toggle](bool) { self->OnRowToggled(toggle); }));
        if (toggle->get_isOn())
            toggle->Select();
        if (DropdownAlive(previous))
        {
            // Links neighbours both ways. The previous row's settings are read back first, so the
            // up and left links it got in the last pass survive.
            Navigation before = previous->get_navigation();
            Navigation current = toggle->get_navigation();
            before.set_mode(NavigationMode::Explicit);
            current.set_mode(NavigationMode::Explicit);
            before.set_selectOnDown(toggle);
            before.set_selectOnRight(toggle);
            current.set_selectOnUp(previous);
            current.set_selectOnLeft(previous);
            previous->set_navigation(before);
            toggle->set_navigation(current);
        }
        previous = toggle;
    }
    // The rows' receivers may have closed or destroyed the list meanwhile.
    if (!DropdownAlive(m_OpenList) || !DropdownAlive(content))
        return;

    const int32_t count = m_Rows->Count();
    Vector2 contentSize = content->get_sizeDelta();
    // Five rows of height 20 with the margins 4 and -4 give 100 + 4 + 4 = 108.
    contentSize.y = rowHeight * float(count) + offsetMin.y - offsetMax.y;
    content->set_sizeDelta(contentSize);
    // A list 150 high around content 108 high loses the spare 42; a list no taller than its
    // content keeps its size.
    const float extra = list->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0f)
        list->set_sizeDelta(Vector2(list->get_sizeDelta().x, list->get_sizeDelta().y - extra));

    // Flipped on an axis where any corner leaves the host canvas's rectangle.
    Ref<cilnat::Array<Vector3>> corners = cilnat::Array<Vector3>::New(4);
    list->GetCornersInWorldSpace(corners);
    Ref<RectTransform> hostRect = cilnat::Cast<RectTransform>(host->get_transform());
    const Rect hostArea = hostRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        for (int32_t c = 0; c < 4; ++c)
        {
            // Compared in the host's local space, where its rectangle is defined, so canvas scale
            // and rotation do not matter.
            const float at = hostRect->InverseTransformPoint((*corners)[c]).get_Item(axis);
            if (at < hostArea.get_min().get_Item(axis) || at > hostArea.get_max().get_Item(axis))
            {
                RectTransformUtility::MirrorLayoutOnAxis(list, axis, false, false);
                // One flip per axis: a second corner outside would otherwise mirror the list back
                // again.
                break;
            }
        }
    }

    // Bottom up: the last option lowest.
    for (int32_t k = 0; k < count; ++k)
    {
        Ref<RectTransform> rect = (*m_Rows)[k]->get_rowRect();
        if (!DropdownAlive(rect))
            continue;
        // Both vertical anchors go to the content's bottom edge, from which y is measured below.
        rect->set_anchorMin(Vector2(rect->get_anchorMin().x, 0.0f));
        rect->set_anchorMax(Vector2(rect->get_anchorMax().x, 0.0f));
        // With five rows of 20, a margin of 4 and pivot 0.5, the first row lands at 4 + 80 + 10 =
        // 94 and the last at 4 + 0 + 10 = 14.
        const float y = offsetMin.y + rowHeight * float(count - 1 - k) + rowHeight * rect->get_pivot().y;
        rect->set_anchoredPosition(Vector2(rect->get_anchoredPosition().x, y));
        rect->set_sizeDelta(Vector2(rect->get_sizeDelta().x, rowHeight));
    }

    FadeList(kFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // Hidden but not destroyed: it holds child index 0, which OnRowToggled counts on.
    rowTemplate->get_gameObject()->SetActive(false);
    // Comes after the list exists, because the blocker takes its sorting from the list's canvas.
    m_Blocker = CreateBlocker(host);
}

// Clones the template row, fills it from the option and appends it to rows. If no clone results,
// it returns null and rows is unchanged.
Ref<DropdownRow> Dropdown::AddRow(Ref<DropdownOption> option, Ref<DropdownRow> rowTemplate, Ref<RowList> rows)
{
    Ref<DropdownRow> row = CreateRow(rowTemplate);
    if (!DropdownAlive(row))
        return nullptr;
    row->get_rowRect()->SetParent(rowTemplate->get_rowRect()->get_parent(), false);
    row->get_gameObject()->SetActive(true);
    // The count is read before the row is added, so the third option, "Blue", is named "Item 2:
    // Blue".
    Ref<System::String> name = System::Concat(DropdownText("Item "), System::Int32::ToString(rows->Count()));
    if (option->get_text().Get() != nullptr)
        name = System::Concat(System::Concat(name, DropdownText(": ")), option->get_text());
    row->get_gameObject()->set_name(name);
    if (DropdownAlive(row->get_rowToggle()))
        row->get_rowToggle()->set_isOn(false);
    if (DropdownAlive(row->get_label()))
        row->get_label()->set_text(option->get_text());
    if (DropdownAlive(row->get_icon()))
    {
        row->get_icon()->set_sprite(option->get_image());
        row->get_icon()->set_enabled(DropdownAlive(row->get_icon()->get_sprite()));
    }
    rows->Add(row);
    return row;
}

Ref<GameObject> Dropdown::CreateBlocker(Ref<Canvas> rootCanvas)
{
    Ref<GameObject> blocker = cilnat::NewObject<GameObject>(DropdownText("Blocker"));
    Ref<RectTransform> rect = blocker->AddComponent<RectTransform>();
    rect->SetParent(rootCanvas->get_transform(), false);
    // Anchors on opposite corners with no extra size stretch the blocker over the whole canvas.
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));

    Ref<Canvas> canvas = blocker->AddComponent<Canvas>();
    canvas->set_overrideSorting(true);
    Ref<Canvas> listCanvas = m_OpenList->GetComponent<Canvas>();
    canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // One below the list, so 29999 under a list at 30000: rows stay clickable while the blocker
    // covers what lies beneath.
    canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    blocker->AddComponent<GraphicRaycaster>();
    // Invisible, but the raycaster needs a graphic to hit before the button can be clicked.
    blocker->AddComponent<Image>()->set_color(Color::get_clear());
    Ref<Dropdown> self(this);
    blocker->AddComponent<Button>()->get_onClick()->AddListener(Events::EventCallback::New([self] { self->Hide(); }));
    return blocker;
}

void Dropdown::Hide()
{
    if (DropdownAlive(m_OpenList))
    {
        Ref<CanvasGroup> group = m_OpenList->GetComponent<CanvasGroup>();
        // Starts from the present alpha, so closing halfway through the fade-in does not jump to
        // full opacity.
        FadeList(kFadeSeconds, DropdownAlive(group) ? group->get_alpha() : 1.0f, 0.0f);
        // An inactive dropdown runs no coroutine: its list goes now, or it would stay open
        // for good and no later Show could open another.
        if (IsActive())
        {
            m_ListClosing = true;
            StartCoroutine(DestroyListLater(Ref<Dropdown>(this), kFadeSeconds));
        }
        else
            DestroyOpenList();
    }
    // Removed without waiting for the fade, so the UI behind takes clicks again at once.
    if (DropdownAlive(m_Blocker))
        DestroyBlocker(m_Blocker);
    m_Blocker = nullptr;
    // Returns the selection to the dropdown, as the row that held it is going away.
    Select();
}

void Dropdown::OnDisable()
{
    Selectable::OnDisable();
    if (m_ListClosing)
        DestroyOpenList();
}

// Tolerates rows or a list already gone. Dropping the references is what lets Show open a new
// list.
void Dropdown::DestroyOpenList()
{
    m_ListClosing = false;
    for (int32_t i = 0; i < m_Rows->Count(); ++i)
        if (DropdownAlive((*m_Rows)[i]))
            DestroyRow((*m_Rows)[i]);
    m_Rows->Clear();
    if (DropdownAlive(m_OpenList))
        DestroyList(m_OpenList);
    m_OpenList = nullptr;
}

// Waits in real time like the fade, so a paused time scale does not keep the list open. The
// dropdown may be destroyed during the wait, hence the check afterwards.
Ref<System::Collections::IEnumerator> Dropdown::DestroyListLater(Ref<Dropdown> dropdown, float delay)
{
    co_yield cilnat::NewObject<WaitForSecondsRealtime>(delay);
    if (DropdownAlive(dropdown))
        dropdown->DestroyOpenList();
}

void Dropdown::FadeList(float duration, float start, float end)
{
    // Nothing to animate, for example when Hide finds the alpha already at 0; the destruction is
    // scheduled regardless.
    if (end == start)
        return;
    FloatTween tween;
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_endValue(end);
    tween.set_ignoreTimeScale(true);
    Ref<Dropdown> self(this);
    tween.AddOnChangedListener(Events::EventCallback1<float>::New([self](float alpha) { self->SetListAlpha(alpha); }));
    m_FadeDriver->StartTween(tween);
}

// Called by the running tween, which may outlast the list, so a missing list or group is ignored.
void Dropdown::SetListAlpha(float alpha)
{
    if (!DropdownAlive(m_OpenList))
        return;
    Ref<CanvasGroup> group = m_OpenList->GetComponent<CanvasGroup>();
    if (DropdownAlive(group))
        group->set_alpha(alpha);
}

void Dropdown::OnRowToggled(Ref<Toggle> toggle)
{
    if (!DropdownAlive(toggle))
        return;
    // Clicking the row already chosen turns its toggle off; it is turned on again and still counts
    // as a choice, so the list closes.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Ref<Transform> row = toggle->get_transform();
    Ref<Transform> parent = row->get_parent();
    if (!DropdownAlive(parent))
        return;
    int32_t sibling = -1;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (Object::op_Equality(parent->GetChild(i), row))
        {
            sibling = i;
            break;
        }
    // The template row stays the content's first child; the option rows follow it.
    if (sibling <= 0)
        return;
    // The third option is child 3 and selects index 2. Receivers run before Hide starts the fade.
    set_selectedIndex(sibling - 1);
    Hide();
}
} // namespace TolvaEngine::UI
