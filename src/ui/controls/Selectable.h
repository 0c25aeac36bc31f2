/*
 * Declares the control together with the small value types that configure it. The serialized
 * fields say what to show and where navigation goes; the runtime fields hold the pointer,
 * selection and group flags from which the look is worked out. Setters such as set_colors store a
 * value and refresh the look, while the inline flag setters only store. Derived controls plug in
 * through the virtual methods: whether interaction is allowed, which neighbour lies in a
 * direction, how a state is shown and how it is cleared.
 */
#pragma once
// TolvaEngine.UI.Selectable: the base of every interactive control. It keeps one of four looks
// (normal, highlighted, pressed, disabled) from the pointer, selection and interactable flags,
// shows it through a colour tint, a sprite swap or an animator trigger, finds its navigation
// neighbours, and keeps the class-wide list of enabled controls.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/attributes/TooltipAttribute.h"
#include "api/bindings/Marshalling.h"
#include "api/animation/Animator.h"
#include "api/rendering/Sprite.h"
#include "api/ui/Canvas.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/controls/ColorBlock.h"
#include "ui/core/Graphic.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/events/EventReceivers.h"

namespace TolvaEngine::UI
{
class Image;
// Needed ahead of the class because Navigation, defined first, holds references to it.
class Selectable;

enum class InteractionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

// Picks the settings that ApplyStateTransition uses: ColorTint takes m_Colors, SpriteSwap takes
// m_SpriteState and Animation takes m_AnimationTriggers. None shows nothing, though m_CurrentState
// is still kept up to date.
enum class TransitionKind : int32_t
{
    None = 0,
    ColorTint = 1,
    SpriteSwap = 2,
    Animation = 3,
};

// A small bit set: bit 1 searches left and right, bit 2 up and down; Explicit has neither.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

// A value type: get_navigation hands out a copy, so changing that copy has no effect on the
// control until it is passed to set_navigation.
struct Navigation
{
    CIL_VALUE_TYPE(Navigation)
    CIL_FIELD(private, NavigationMode, m_Mode, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("mode")>);
    // NeighbourAlong uses the four neighbours only in Explicit mode. In the other modes they are
    // kept but ignored, yet a difference in them still makes two values unequal.
    CIL_FIELD(private, cilnat::Ref<Selectable>, m_SelectOnUp, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("selectOnUp")>);
    CIL_FIELD(private, cilnat::Ref<Selectable>, m_SelectOnDown, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("selectOnDown")>);
    CIL_FIELD(private, cilnat::Ref<Selectable>, m_SelectOnLeft, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("selectOnLeft")>);
    CIL_FIELD(private, cilnat::Ref<Selectable>, m_SelectOnRight, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("selectOnRight")>);

public:
    CIL_METHOD(public, NavigationMode, get_mode, () const) { return m_Mode; }
    CIL_METHOD(public, void, set_mode, (NavigationMode value)) { m_Mode = value; }
    CIL_METHOD(public, cilnat::Ref<Selectable>, get_selectOnUp, () const) { return m_SelectOnUp; }
    CIL_METHOD(public, void, set_selectOnUp, (cilnat::Ref<Selectable> value)) { m_SelectOnUp = value; }
    CIL_METHOD(public, cilnat::Ref<Selectable>, get_selectOnDown, () const) { return m_SelectOnDown; }
    CIL_METHOD(public, void, set_selectOnDown, (cilnat::Ref<Selectable> value)) { m_SelectOnDown = value; }
    CIL_METHOD(public, cilnat::Ref<Selectable>, get_selectOnLeft, () const) { return m_SelectOnLeft; }
    CIL_METHOD(public, void, set_selectOnLeft, (cilnat::Ref<Selectable> value)) { m_SelectOnLeft = value; }
    CIL_METHOD(public, cilnat::Ref<Selectable>, get_selectOnRight, () const) { return m_SelectOnRight; }
    CIL_METHOD(public, void, set_selectOnRight, (cilnat::Ref<Selectable> value)) { m_SelectOnRight = value; }
    CIL_PROPERTY(mode, get_mode, set_mode);
    CIL_PROPERTY(selectOnUp, get_selectOnUp, set_selectOnUp);
    CIL_PROPERTY(selectOnDown, get_selectOnDown, set_selectOnDown);
    CIL_PROPERTY(selectOnLeft, get_selectOnLeft, set_selectOnLeft);
    CIL_PROPERTY(selectOnRight, get_selectOnRight, set_selectOnRight);

    // Automatic, no neighbours.
    CIL_STATIC_METHOD(public, Navigation, get_defaults, ());
    CIL_PROPERTY(defaults, get_defaults, );
    // Equal modes and neighbours equal under engine-object equality (a destroyed one equals null).
    CIL_METHOD(public, bool, Equals, (Navigation other) const);
    // Forwards to Equals, so code that compares with == also treats a destroyed neighbour as null.
    friend bool operator==(const Navigation& a, const Navigation& b) { return a.Equals(b); }

    // The record holds object references, so it never crosses to native code.
    struct Record
    {
        int32_t m_Mode;
        void* m_SelectOnUp;
    };
    using Marshal = api::FieldMarshalling<&Navigation::m_SelectOnUp, &Record::m_SelectOnUp>;
};

// There is no sprite for Normal: that state hands a null override to the image. A sprite left null
// for another state does the same, so the image gets no special sprite there either.
struct SpriteState
{
    // Data saved under either of the two former names loads into m_HighlightedSprite; dropping an
    // attribute would lose such values.
    CIL_VALUE_TYPE(SpriteState)
    CIL_FIELD(private, cilnat::Ref<Sprite>, m_HighlightedSprite, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("highlightedSprite")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_SelectedSprite")>);
    CIL_FIELD(private, cilnat::Ref<Sprite>, m_PressedSprite, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("pressedSprite")>);
    CIL_FIELD(private, cilnat::Ref<Sprite>, m_DisabledSprite, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("disabledSprite")>);

public:
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_highlightedSprite, () const) { return m_HighlightedSprite; }
    CIL_METHOD(public, void, set_highlightedSprite, (cilnat::Ref<Sprite> value)) { m_HighlightedSprite = value; }
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_pressedSprite, () const) { return m_PressedSprite; }
    CIL_METHOD(public, void, set_pressedSprite, (cilnat::Ref<Sprite> value)) { m_PressedSprite = value; }
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_disabledSprite, () const) { return m_DisabledSprite; }
    CIL_METHOD(public, void, set_disabledSprite, (cilnat::Ref<Sprite> value)) { m_DisabledSprite = value; }
    CIL_PROPERTY(highlightedSprite, get_highlightedSprite, set_highlightedSprite);
    CIL_PROPERTY(pressedSprite, get_pressedSprite, set_pressedSprite);
    CIL_PROPERTY(disabledSprite, get_disabledSprite, set_disabledSprite);

    // Uses the same object equality as Navigation, so putting null in place of a destroyed sprite
    // counts as no change.
    CIL_METHOD(public, bool, Equals, (SpriteState other) const);
    friend bool operator==(const SpriteState& a, const SpriteState& b) { return a.Equals(b); }

    // Sprite references never cross to native code.
    struct Record
    {
        void* m_HighlightedSprite;
    };
    using Marshal = api::FieldMarshalling<&SpriteState::m_HighlightedSprite, &Record::m_HighlightedSprite>;
};

// Overrides of Awake, OnEnable and OnDisable need to call the versions here, which find the
// graphic, keep the control in the shared list and reset its flags. Overridden event handlers
// likewise need the base call, because IsPressed and IsHighlightedBy depend on the flags it sets.
class Selectable : public UIBehaviourBase,
                   public IMoveReceiver,
                   public IPointerDownReceiver,
                   public IPointerUpReceiver,
                   public IPointerEnterReceiver,
                   public IPointerExitReceiver,
                   public ISelectReceiver,
                   public IDeselectReceiver
{
    CIL_CLASS(Selectable, UIBehaviourBase, IMoveReceiver, IPointerDownReceiver, IPointerUpReceiver, IPointerEnterReceiver,
              IPointerExitReceiver, ISelectReceiver, IDeselectReceiver)
public:
    using SelectableList = System::Collections::Generic::List<cilnat::Ref<Selectable>>;
    using GroupList = System::Collections::Generic::List<cilnat::Ref<CanvasGroup>>;

    // Shared by all controls: OnEnable adds an entry and OnDisable removes it. FindNeighbour still
    // tests each entry for being alive.
    CIL_STATIC_FIELD(private, cilnat::Ref<SelectableList>, s_AllSelectables);

    CIL_FIELD(private, Navigation, m_Navigation, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("navigation")>);
    CIL_FIELD(private, TransitionKind, m_Transition, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("transition")>) =
        TransitionKind::ColorTint;
    CIL_FIELD(private, ColorBlock, m_Colors, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("colors")>);
    CIL_FIELD(private, SpriteState, m_SpriteState, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("spriteState")>);
    // Must not be null, whatever the transition kind: ApplyStateTransition reads a trigger name
    // from it for each of the four states before it looks at m_Transition. The constructor
    // supplies an object.
    CIL_FIELD(private, cilnat::Ref<TransitionTriggers>, m_AnimationTriggers, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("animationTriggers")>);
    // The control's own switch only. Canvas groups are tracked apart in m_GroupsAllowInteraction,
    // so blocking and releasing a group does not lose this setting.
    CIL_FIELD(private, bool, m_Interactable, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("Can the Selectable be interacted with?")>) = true;
    CIL_FIELD(private, cilnat::Ref<Graphic>, m_TargetGraphic, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("highlightGraphic")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_HighlightGraphic")>);
    // Starts true and is changed only by OnCanvasGroupChanged, so a control with no groups above
    // it can be used.
    CIL_RUNTIME_FIELD(private, bool, m_GroupsAllowInteraction) = true;
    CIL_RUNTIME_FIELD(private, InteractionState, m_CurrentState) = InteractionState::Normal;
    // The handlers update this flag and the next two even while the control is blocked;
    // ClearStateInstantly clears all three together.
    CIL_RUNTIME_FIELD(private, bool, m_PointerInside);
    // The handlers change it for the left button only, and it stays true while a held pointer is
    // outside.
    CIL_RUNTIME_FIELD(private, bool, m_PointerDown);
    CIL_RUNTIME_FIELD(private, bool, m_HasSelection);
    // Reused by every canvas-group walk, so the walk allocates nothing.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<GroupList>, m_GroupCache);

public:
    Selectable();
    CIL_CLASS_CONSTRUCTOR();

    // The list itself, in the order of enabling.
    CIL_STATIC_METHOD(public, cilnat::Ref<SelectableList>, get_allSelectables, ()) { return s_AllSelectables; }
    CIL_PROPERTY(allSelectables, get_allSelectables, );

    CIL_METHOD(public, Navigation, get_navigation, ()) { return m_Navigation; }
    CIL_METHOD(public, void, set_navigation, (Navigation value));
    CIL_METHOD(public, TransitionKind, get_transition, ()) { return m_Transition; }
    CIL_METHOD(public, void, set_transition, (TransitionKind value));
    CIL_METHOD(public, ColorBlock, get_colors, ()) { return m_Colors; }
    CIL_METHOD(public, void, set_colors, (ColorBlock value));
    CIL_METHOD(public, SpriteState, get_spriteState, ()) { return m_SpriteState; }
    CIL_METHOD(public, void, set_spriteState, (SpriteState value));
    // Gives the control's own object, not a copy: renaming a trigger through it refreshes nothing,
    // and the new name is used at the next transition.
    CIL_METHOD(public, cilnat::Ref<TransitionTriggers>, get_animationTriggers, ()) { return m_AnimationTriggers; }
    CIL_METHOD(public, void, set_animationTriggers, (cilnat::Ref<TransitionTriggers> value));
    CIL_METHOD(public, cilnat::Ref<Graphic>, get_targetGraphic, ()) { return m_TargetGraphic; }
    CIL_METHOD(public, void, set_targetGraphic, (cilnat::Ref<Graphic> value));
    CIL_METHOD(public, bool, get_interactable, ()) { return m_Interactable; }
    // Passing false on the selected control clears the selection. That runs receivers which may
    // destroy this control, so a caller cannot count on it being alive afterwards.
    CIL_METHOD(public, void, set_interactable, (bool value));
    CIL_METHOD(public, bool, get_pointerInside, ()) { return m_PointerInside; }
    // Stores only: state and look stay as they were until an evaluation runs. The same holds for
    // the setters of the other two flags.
    CIL_METHOD(public, void, set_pointerInside, (bool value)) { m_PointerInside = value; }
    CIL_METHOD(public, bool, get_pointerDown, ()) { return m_PointerDown; }
    CIL_METHOD(public, void, set_pointerDown, (bool value)) { m_PointerDown = value; }
    CIL_METHOD(public, bool, get_hasSelection, ()) { return m_HasSelection; }
    CIL_METHOD(public, void, set_hasSelection, (bool value)) { m_HasSelection = value; }
    // The target graphic when it is an image; the setter stores without refreshing the look.
    CIL_METHOD(public, cilnat::Ref<Image>, get_image, ());
    CIL_METHOD(public, void, set_image, (cilnat::Ref<Image> value));
    // Looked up on every call.
    CIL_METHOD(public, cilnat::Ref<Animator>, get_animator, ()) { return GetComponent<Animator>(); }
    // Gives the stored state, not the shown one: a blocked control still reports Normal,
    // Highlighted or Pressed while it looks disabled.
    CIL_METHOD(public, InteractionState, get_currentState, ()) { return m_CurrentState; }
    CIL_PROPERTY(navigation, get_navigation, set_navigation);
    CIL_PROPERTY(transition, get_transition, set_transition);
    CIL_PROPERTY(colors, get_colors, set_colors);
    CIL_PROPERTY(spriteState, get_spriteState, set_spriteState);
    CIL_PROPERTY(animationTriggers, get_animationTriggers, set_animationTriggers);
    CIL_PROPERTY(targetGraphic, get_targetGraphic, set_targetGraphic);
    CIL_PROPERTY(interactable, get_interactable, set_interactable);
    CIL_PROPERTY(pointerInside, get_pointerInside, set_pointerInside);
    CIL_PROPERTY(pointerDown, get_pointerDown, set_pointerDown);
    CIL_PROPERTY(hasSelection, get_hasSelection, set_hasSelection);
    CIL_PROPERTY(image, get_image, set_image);
    CIL_PROPERTY(animator, get_animator, );
    CIL_PROPERTY(currentState, get_currentState, );

    // An override affects event handling, the Disabled look, selection by click and whether other
    // controls can find this one as a neighbour.
    CIL_VIRTUAL_METHOD(public, bool, AllowsInteraction, ());
    CIL_METHOD(public, bool, IsPressed, ());
    // The older form: the record is ignored.
    CIL_METHOD(public, bool, IsPressed, (cilnat::Ref<BaseEventInfo>),
               cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Is Pressed no longer requires eventData")>)
    {
        return IsPressed();
    }
    // The record may be null or of another kind; then a pointer inside is enough. Only a pointer
    // record brings the pressed object into the decision.
    CIL_METHOD(public, bool, IsHighlightedBy, (cilnat::Ref<BaseEventInfo> record));
    // Changes m_CurrentState but not the look, and does not test AllowsInteraction;
    // EvaluateAndTransition adds both.
    CIL_METHOD(public, void, UpdateState, (cilnat::Ref<BaseEventInfo> record));

    // HandleMove goes through these four, so an override redirects move events without touching
    // m_Navigation. A null result means no move.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Selectable>, FindLeftNeighbour, ());
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Selectable>, FindRightNeighbour, ());
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Selectable>, FindUpNeighbour, ());
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Selectable>, FindDownNeighbour, ());
    // The best enabled, interactable, navigable control ahead in the world direction: the
    // highest cosine over distance; ties keep the earlier of the list.
    CIL_METHOD(public, cilnat::Ref<Selectable>, FindNeighbour, (Vector3 direction));
    // The point where the direction from the rectangle's centre meets the edge of its square
    // from -1 to 1, scaled to the rectangle.
    CIL_STATIC_METHOD(public, Vector3, PointOnRectEdge, (cilnat::Ref<RectTransform> rect, Vector2 direction));

    CIL_OVERRIDE_METHOD(public, void, HandleMove, (cilnat::Ref<AxisEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerEnter, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerExit, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleSelect, (cilnat::Ref<BaseEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleDeselect, (cilnat::Ref<BaseEventInfo> eventInfo));
    // Does nothing without a live event system, or while that system is already changing the
    // selection.
    CIL_VIRTUAL_METHOD(public, void, Select, ());

protected:
    CIL_OVERRIDE_METHOD(protected, void, Awake, ());
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnCanvasGroupChanged, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ());

    // An override must still clear m_HasSelection, because OnEnable reads it to choose the first
    // state.
    CIL_VIRTUAL_METHOD(protected, void, ClearStateInstantly, ());
    // The state may be Disabled although m_CurrentState is not. Repeats are not filtered, so an
    // override can get the same state several times in a row, for example after two setters.
    CIL_VIRTUAL_METHOD(protected, void, ApplyStateTransition, (InteractionState state, bool instant));
    CIL_METHOD(protected, void, EvaluateAndTransition, (cilnat::Ref<BaseEventInfo> record));
    CIL_METHOD(protected, void, RefreshTransition, (bool instant));
    // Shows the stored state again without working it out. A change that affects the state itself
    // must call UpdateState first, as set_interactable does when turning the control on.
    CIL_METHOD(protected, void, OnPropertyChanged, ()) { RefreshTransition(false); }
    // A target that is null, destroyed or inactive leaves the record unchanged. The test matters
    // for explicit neighbours, which do not come from the list of enabled controls.
    CIL_METHOD(protected, void, MoveSelectionTo, (cilnat::Ref<AxisEventInfo> record, cilnat::Ref<Selectable> target));

private:
    // This helper and the next two do nothing when their graphic, image or animator is missing, so
    // a control may lack the component that m_Transition calls for.
    CIL_METHOD(private, void, StartTint, (Color color, bool instant));
    CIL_METHOD(private, void, SwapSprite, (cilnat::Ref<Sprite> sprite));
    CIL_METHOD(private, void, FireTrigger, (cilnat::Ref<System::String> name));
    // The explicit neighbour in Explicit mode, the search along the axis when the mode has the
    // bit, else none.
    cilnat::Ref<Selectable> NeighbourAlong(const cilnat::Ref<Selectable>& explicitOne, NavigationMode bit, Vector3 unit);
};
} // namespace TolvaEngine::UI
