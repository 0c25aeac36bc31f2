/*
 * Turns pointer, selection and move events into an interaction state and a visible look. The event
 * handlers set a flag and call EvaluateAndTransition, which recomputes m_CurrentState in
 * UpdateState and passes it through RefreshTransition, where Disabled may replace it, to
 * ApplyStateTransition. Setters that end in OnPropertyChanged only show the stored state again,
 * except set_interactable, which recomputes it when turning the control on. Move events ask for a
 * neighbour, either explicit or scored from the shared list of enabled controls, and write it into
 * the event record. OnEnable and OnDisable keep that list current.
 */
#include "ui/controls/Selectable.h"

#include <limits>

#include "api/objects/GameObject.h"
#include "ui/core/Image.h"
#include "ui/core/PropertySetter.h"
#include "ui/events/EventSystem.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// A reference can outlive its engine object, so this test is used where a destroyed object must
// count as missing.
bool SelectableAlive(const Ref<Object>& object) { return Object::op_Implicit(object); }
bool SameObject(const Ref<Object>& a, const Ref<Object>& b) { return Object::op_Equality(a, b); }
} // namespace

Navigation Navigation::get_defaults()
{
    Navigation navigation;
    navigation.m_Mode = NavigationMode::Automatic;
    return navigation;
}

bool Navigation::Equals(Navigation other) const
{
    return m_Mode == other.m_Mode && SameObject(m_SelectOnUp, other.m_SelectOnUp) &&
           SameObject(m_SelectOnDown, other.m_SelectOnDown) && SameObject(m_SelectOnLeft, other.m_SelectOnLeft) &&
           SameObject(m_SelectOnRight, other.m_SelectOnRight);
}

bool SpriteState::Equals(SpriteState other) const
{
    return SameObject(m_HighlightedSprite, other.m_HighlightedSprite) && SameObject(m_PressedSprite, other.m_PressedSprite) &&
           SameObject(m_DisabledSprite, other.m_DisabledSprite);
}

Selectable::Selectable()
    : m_Navigation(Navigation::get_defaults()),
      m_Colors(ColorBlock::get_defaults()),
      m_AnimationTriggers(cilnat::NewObject<TransitionTriggers>()),
      m_GroupCache(GroupList::New())
{
}

// Must run before the first control is enabled: OnEnable, OnDisable and FindNeighbour use the list
// without a null test.
void Selectable::ClassConstructor() { s_AllSelectables = SelectableList::New(); }

void Selectable::set_navigation(Navigation value)
{
    if (PropertySetter::AssignValue(m_Navigation, value))
        OnPropertyChanged();
}

void Selectable::set_transition(TransitionKind value)
{
    if (PropertySetter::AssignValue(m_Transition, value))
        OnPropertyChanged();
}

void Selectable::set_colors(ColorBlock value)
{
    if (PropertySetter::AssignValue(m_Colors, value))
        OnPropertyChanged();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (PropertySetter::AssignValue(m_SpriteState, value))
        OnPropertyChanged();
}

void Selectable::set_animationTriggers(Ref<TransitionTriggers> value)
{
    if (PropertySetter::AssignReference(m_AnimationTriggers, value))
        OnPropertyChanged();
}

void Selectable::set_targetGraphic(Ref<Graphic> value)
{
    if (PropertySetter::AssignReference(m_TargetGraphic, value))
        OnPropertyChanged();
}

// Turning the control on recomputes the state with a null record, because the flags kept changing
// while EvaluateAndTransition returned early. A pointer that entered an active control while it
// was off gives Highlighted at once.
void Selectable::set_interactable(bool value)
{
    if (!PropertySetter::AssignValue(m_Interactable, value))
        return;
    if (!value)
    {
        // A control that cannot be used gives up the selection. The field is already false here,
        // so a HandleDeselect run by this call clears m_HasSelection without a transition;
        // OnPropertyChanged below shows the Disabled look.
        Ref<EventSystem> system = EventSystem::get_current();
        if (SelectableAlive(system) && SameObject(system->get_currentSelectedGameObject(), get_gameObject()))
        {
            system->SetSelectedGameObject(nullptr);
            // The deselect receivers may have destroyed this control.
            if (!SelectableAlive(Ref<Object>(this)))
                return;
        }
    }
    else
        UpdateState(nullptr);
    OnPropertyChanged();
}

Ref<Image> Selectable::get_image() { return cilnat::As<Image>(m_TargetGraphic); }

void Selectable::set_image(Ref<Image> value) { m_TargetGraphic = value; }

bool Selectable::AllowsInteraction() { return m_GroupsAllowInteraction && m_Interactable; }

// Dragging off the control ends Pressed but leaves m_PointerDown set, so coming back with the
// button still held gives Pressed again.
bool Selectable::IsPressed() { return IsActive() && m_PointerInside && m_PointerDown; }

bool Selectable::IsHighlightedBy(Ref<BaseEventInfo> record)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = m_HasSelection;
    Ref<PointerEventInfo> pointer = cilnat::As<PointerEventInfo>(record);
    if (pointer.Get() != nullptr)
    {
        Ref<GameObject> pressed = pointer->get_pressedObject();
        const bool pressedHere = SameObject(pressed, get_gameObject());
        // The pointer adds a highlight in three cases: it left while the press on this control is
        // held, it is inside with the flag clear and the pressed object is this one, or it is
        // inside and nothing is pressed. Dragging in from another pressed object matches none of
        // them.
        selected |= (m_PointerDown && !m_PointerInside && pressedHere) || (!m_PointerDown && m_PointerInside && pressedHere) ||
                    (!m_PointerDown && m_PointerInside && pressed.Get() == nullptr);
    }
    else
        selected |= m_PointerInside;
    return selected;
}

void Selectable::UpdateState(Ref<BaseEventInfo> record)
{
    if (IsPressed())
        m_CurrentState = InteractionState::Pressed;
    else if (IsHighlightedBy(record))
        m_CurrentState = InteractionState::Highlighted;
    else
        m_CurrentState = InteractionState::Normal;
}

void Selectable::EvaluateAndTransition(Ref<BaseEventInfo> record)
{
    if (!IsActive() || !AllowsInteraction())
        return;
    UpdateState(record);
    RefreshTransition(false);
}

// Disabled is laid over the stored state in a local variable. A Highlighted control whose canvas
// group is blocked shows Disabled, while m_CurrentState still says Highlighted.
void Selectable::RefreshTransition(bool instant)
{
    InteractionState state = m_CurrentState;
    if (IsActive() && !AllowsInteraction())
        state = InteractionState::Disabled;
    ApplyStateTransition(state, instant);
}

// Calls the look helpers directly, since the activeInHierarchy test in ApplyStateTransition would
// stop the reset when OnDisable runs on an object that is already inactive. m_CurrentState is left
// alone; OnEnable sets it again.
void Selectable::ClearStateInstantly()
{
    m_PointerInside = false;
    m_PointerDown = false;
    m_HasSelection = false;
    switch (m_Transition)
    {
    case TransitionKind::ColorTint: StartTint(Color::get_white(), true); break;
    case TransitionKind::SpriteSwap: SwapSprite(nullptr); break;
    case TransitionKind::Animation: FireTrigger(m_AnimationTriggers->get_normalTrigger()); break;
    case TransitionKind::None: break;
    }
}

void Selectable::ApplyStateTransition(InteractionState state, bool instant)
{
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    Ref<Sprite> sprite;
    Ref<System::String> trigger = System::String::New("");
    switch (state)
    {
    case InteractionState::Normal:
        color = m_Colors.get_normalColor();
        trigger = m_AnimationTriggers->get_normalTrigger();
        break;
    case InteractionState::Highlighted:
        color = m_Colors.get_highlightedColor();
        sprite = m_SpriteState.get_highlightedSprite();
        trigger = m_AnimationTriggers->get_highlightedTrigger();
        break;
    case InteractionState::Pressed:
        color = m_Colors.get_pressedColor();
        sprite = m_SpriteState.get_pressedSprite();
        trigger = m_AnimationTriggers->get_pressedTrigger();
        break;
    case InteractionState::Disabled:
        color = m_Colors.get_disabledColor();
        sprite = m_SpriteState.get_disabledSprite();
        trigger = m_AnimationTriggers->get_disabledTrigger();
        break;
    }
    // Setters reach this point on inactive objects too. Nothing is shown then; OnEnable applies
    // the look later.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    case TransitionKind::ColorTint: StartTint(color * m_Colors.get_colorMultiplier(), instant); break;
    case TransitionKind::SpriteSwap: SwapSprite(sprite); break;
    case TransitionKind::Animation: FireTrigger(trigger); break;
    case TransitionKind::None: break;
    }
}

void Selectable::StartTint(Color color, bool instant)
{
    if (!SelectableAlive(m_TargetGraphic))
        return;
    m_TargetGraphic->FadeColor(color, instant ? 0.0f : m_Colors.get_fadeDuration(), true, true);
}

void Selectable::SwapSprite(Ref<Sprite> sprite)
{
    Ref<Image> target = get_image();
    if (!SelectableAlive(target))
        return;
    target->set_overrideSprite(sprite);
}

void Selectable::FireTrigger(Ref<System::String> name)
{
    if (m_Transition != TransitionKind::Animation)
        return;
    Ref<Animator> animator = get_animator();
    if (!SelectableAlive(animator) || !animator->get_isActiveAndEnabled() || !animator->get_hasBoundPlayables() ||
        name.Get() == nullptr || name->Length() == 0)
        return;
    // A trigger stays set until the animator uses it. Clearing all four keeps a pending
    // highlighted trigger from firing after the pressed one.
    animator->ResetTrigger(m_AnimationTriggers->get_normalTrigger());
    animator->ResetTrigger(m_AnimationTriggers->get_pressedTrigger());
    animator->ResetTrigger(m_AnimationTriggers->get_highlightedTrigger());
    animator->ResetTrigger(m_AnimationTriggers->get_disabledTrigger());
    animator->SetTrigger(name);
}

void Selectable::Select()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!SelectableAlive(system) || system->get_isSelecting())
        return;
    system->SetSelectedGameObject(get_gameObject());
}

void Selectable::HandlePointerEnter(Ref<PointerEventInfo> eventInfo)
{
    m_PointerInside = true;
    EvaluateAndTransition(eventInfo);
}

void Selectable::HandlePointerExit(Ref<PointerEventInfo> eventInfo)
{
    m_PointerInside = false;
    EvaluateAndTransition(eventInfo);
}

void Selectable::HandlePointerDown(Ref<PointerEventInfo> eventInfo)
{
    // HandlePointerUp has the same test, so releasing the right button does not end a press made
    // with the left.
    if (eventInfo->pointerButton != PointerButton::Left)
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    if (AllowsInteraction() && m_Navigation.get_mode() != NavigationMode::None && SelectableAlive(system))
    {
        system->SetSelectedGameObject(get_gameObject(), eventInfo);
        // The deselect and select receivers may have destroyed this control.
        if (!SelectableAlive(Ref<Object>(this)))
            return;
    }
    // Set after the selection call, so the evaluation below sees both flags and Pressed wins over
    // the highlight. It is set on a blocked control too, so set_interactable(true) during a held
    // press can give Pressed.
    m_PointerDown = true;
    EvaluateAndTransition(eventInfo);
}

void Selectable::HandlePointerUp(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton != PointerButton::Left)
        return;
    m_PointerDown = false;
    EvaluateAndTransition(eventInfo);
}

void Selectable::HandleSelect(Ref<BaseEventInfo> eventInfo)
{
    m_HasSelection = true;
    EvaluateAndTransition(eventInfo);
}

void Selectable::HandleDeselect(Ref<BaseEventInfo> eventInfo)
{
    m_HasSelection = false;
    EvaluateAndTransition(eventInfo);
}

void Selectable::HandleMove(Ref<AxisEventInfo> eventInfo)
{
    switch (eventInfo->moveDirection)
    {
    case NavigationDirection::Left: MoveSelectionTo(eventInfo, FindLeftNeighbour()); break;
    case NavigationDirection::Up: MoveSelectionTo(eventInfo, FindUpNeighbour()); break;
    case NavigationDirection::Right: MoveSelectionTo(eventInfo, FindRightNeighbour()); break;
    case NavigationDirection::Down: MoveSelectionTo(eventInfo, FindDownNeighbour()); break;
    default: break;
    }
}

void Selectable::MoveSelectionTo(Ref<AxisEventInfo> record, Ref<Selectable> target)
{
    if (!SelectableAlive(target) || !target->IsActive())
        return;
    record->set_selectedObject(target->get_gameObject());
}

Ref<Selectable> Selectable::NeighbourAlong(const Ref<Selectable>& explicitOne, NavigationMode bit, Vector3 unit)
{
    // Explicit is matched by equality first, because 4 has neither direction bit and would end in
    // null. Automatic is 3, so 3 & 1 = 1 and 3 & 2 = 2 search both axes; Vertical is 2, so 2 & 1 =
    // 0 gives no left or right neighbour.
    const int32_t mode = int32_t(m_Navigation.get_mode());
    if (mode == int32_t(NavigationMode::Explicit))
        return explicitOne;
    // The rotation takes the control's own axis to world space. A quarter turn that maps x to y
    // makes left (-1, 0, 0) into (0, -1, 0), so navigation follows a rotated control.
    if ((mode & int32_t(bit)) != 0)
        return FindNeighbour(get_transform()->get_rotation() * unit);
    return nullptr;
}

Ref<Selectable> Selectable::FindLeftNeighbour()
{
    return NeighbourAlong(m_Navigation.get_selectOnLeft(), NavigationMode::Horizontal, Vector3(-1.0f, 0.0f, 0.0f));
}

Ref<Selectable> Selectable::FindRightNeighbour()
{
    return NeighbourAlong(m_Navigation.get_selectOnRight(), NavigationMode::Horizontal, Vector3(1.0f, 0.0f, 0.0f));
}

Ref<Selectable> Selectable::FindUpNeighbour()
{
    return NeighbourAlong(m_Navigation.get_selectOnUp(), NavigationMode::Vertical, Vector3(0.0f, 1.0f, 0.0f));
}

Ref<Selectable> Selectable::FindDownNeighbour()
{
    return NeighbourAlong(m_Navigation.get_selectOnDown(), NavigationMode::Vertical, Vector3(0.0f, -1.0f, 0.0f));
}

Vector3 Selectable::PointOnRectEdge(Ref<RectTransform> rect, Vector2 direction)
{
    if (!SelectableAlive(rect))
        return Vector3(0.0f, 0.0f, 0.0f);
    if (direction.x != 0.0f || direction.y != 0.0f)
    {
        // The larger component becomes 1 or -1, and the test above avoids dividing zero by zero.
        // On a 100 by 20 rectangle centred on 0, (0.6, 0.8) becomes (0.75, 1) and the point is
        // (37.5, 10).
        const float larger = std::max(std::abs(direction.x), std::abs(direction.y));
        direction = Vector2(direction.x / larger, direction.y / larger);
    }
    const Rect r = rect->get_rect();
    const float cx = r.get_x() + r.get_width() * 0.5f;
    const float cy = r.get_y() + r.get_height() * 0.5f;
    return Vector3(cx + r.get_width() * 0.5f * direction.x, cy + r.get_height() * 0.5f * direction.y, 0.0f);
}

Ref<Selectable> Selectable::FindNeighbour(Vector3 direction)
{
    direction = direction.get_normalized();
    Ref<Transform> transform = get_transform();
    // PointOnRectEdge works in the rectangle's own axes, so the world direction is rotated back
    // before the starting point is taken from the edge.
    const Vector3 local3 = Quaternion::Inverse(transform->get_rotation()) * direction;
    const Vector2 local(local3.x, local3.y);
    const Vector3 origin = transform->TransformPoint(PointOnRectEdge(cilnat::As<RectTransform>(transform), local));

    Ref<Selectable> best;
    float bestScore = -std::numeric_limits<float>::infinity();
    Ref<SelectableList> all = s_AllSelectables.Get();
    for (int32_t i = 0; i < all->Count(); ++i)
    {
        Ref<Selectable> candidate = (*all)[i];
        if (candidate.Get() == this || !SelectableAlive(candidate) || !candidate->AllowsInteraction() ||
            candidate->m_Navigation.get_mode() == NavigationMode::None)
            continue;
        Ref<Transform> other = candidate->get_transform();
        Vector3 localPoint(0.0f, 0.0f, 0.0f);
        if (Ref<RectTransform> rect = cilnat::As<RectTransform>(other); rect.Get() != nullptr)
        {
            const Rect r = rect->get_rect();
            localPoint = Vector3(r.get_x() + r.get_width() * 0.5f, r.get_y() + r.get_height() * 0.5f, 0.0f);
        }
        const Vector3 toward = other->TransformPoint(localPoint) - origin;
        const float dot = Vector3::Dot(direction, toward);
        // Drops targets behind or exactly beside the start, and one at the start itself, which
        // would make the division below 0 by 0.
        if (dot <= 0.0f)
            continue;
        // With a direction of length 1 this is the cosine divided by the distance. Heading right,
        // a target at (10, 0) from the start scores 10 / 100 = 0.1, but one at (4, 3) scores 4 /
        // 25 = 0.16 and wins.
        const float score = dot / toward.get_sqrMagnitude();
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

void Selectable::Awake()
{
    UIBehaviourBase::Awake();
    // Fills only an empty target, so one assigned earlier is kept. With no graphic at all, tint
    // and sprite changes do nothing.
    if (!SelectableAlive(m_TargetGraphic))
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIBehaviourBase::OnEnable();
    // Paired with the Remove in OnDisable; without it, searches would meet disabled or repeated
    // entries.
    s_AllSelectables.Get()->Add(Ref<Selectable>(this));
    // OnDisable clears m_HasSelection, so Highlighted is chosen only if the flag was set since
    // then.
    m_CurrentState = m_HasSelection ? InteractionState::Highlighted : InteractionState::Normal;
    RefreshTransition(true);
}

void Selectable::OnDisable()
{
    s_AllSelectables.Get()->Remove(Ref<Selectable>(this));
    ClearStateInstantly();
    UIBehaviourBase::OnDisable();
}

void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    // Walks towards the root until an object settles the answer. If the parent's group is
    // interactable and ignores its parents, a blocked group on the grandparent is not reached and
    // allow stays true. All groups on one object are read before stopping.
    for (Ref<Transform> t = get_transform(); t.Get() != nullptr; t = t->get_parent())
    {
        t->GetComponents<CanvasGroup>(m_GroupCache);
        bool stop = false;
        for (int32_t i = 0; i < m_GroupCache->Count(); ++i)
        {
            Ref<CanvasGroup> group = (*m_GroupCache)[i];
            if (!group->get_interactable())
            {
                allow = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
    }
    if (allow != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = allow;
        OnPropertyChanged();
    }
}

// Unlike the setters, this compares nothing: the look is rebuilt from the fields as they are now,
// with the usual fade.
void Selectable::OnDidApplyAnimationProperties() { RefreshTransition(false); }
} // namespace TolvaEngine::UI
