/*
 * Describes the C++ UI classes to the managed type system as one image: each type's namespace,
 * name, type flags, enumeration members and attributes. RegisterUIImage is the way in; behind a
 * once flag it makes an ImageBuilder and hands it to RegisterUIClasses, which registers the core
 * types itself and passes the same builder to one helper for each group of controls, layout
 * components and events. Event classes with a closed generic parent get only a resolver function
 * here, so their parent is still open when registration returns. Nothing in this code creates a UI
 * object; it deals in descriptions alone.
 */
#include "ui/UIImage.h"

#include <mutex>

#include "cilnat/Registration.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "api/attributes/RequiredComponentAttribute.h"
#include "api/components/ComponentAttributes.h"
#include "ui/controls/Button.h"
#include "ui/controls/ColorBlock.h"
#include "ui/controls/DefaultControlFactory.h"
#include "ui/controls/InputField.h"
#include "ui/controls/Dropdown.h"
#include "ui/controls/ScrollRect.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Selectable.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/CanvasScaler.h"
#include "ui/core/Graphic.h"
#include "ui/core/GraphicRegistry.h"
#include "ui/core/MeshHooks.h"
#include "ui/core/ClipMath.h"
#include "ui/core/Image.h"
#include "ui/core/IndexedList.h"
#include "ui/core/Mask.h"
#include "ui/core/MaskSearch.h"
#include "ui/core/MaskTargets.h"
#include "ui/core/MaskableGraphic.h"
#include "ui/core/MeshEffects.h"
#include "ui/core/ObjectDisposal.h"
#include "ui/core/RawImage.h"
#include "ui/core/Text.h"
#include "ui/core/RectMask2D.h"
#include "ui/core/StencilMaterialCache.h"
#include "ui/core/ObjectPool.h"
#include "ui/core/PropertySetter.h"
#include "ui/core/RectClipperRegistry.h"
#include "ui/core/Tweens.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/core/VertexHelper.h"
#include "ui/events/EventDispatch.h"
#include "ui/events/EventReceivers.h"
#include "ui/events/EventRecords.h"
#include "ui/events/EventSystem.h"
#include "ui/events/EventTrigger.h"
#include "ui/events/GraphicRaycaster.h"
#include "ui/events/InputModuleBase.h"
#include "ui/events/InputSource.h"
#include "ui/events/PhysicsRaycasters.h"
#include "ui/events/PointerInputModuleBase.h"
#include "ui/events/RaycasterBase.h"
#include "ui/events/StandaloneInputModule.h"
#include "ui/events/TouchInputModule.h"
#include "ui/layout/AspectRatioFitter.h"
#include "ui/layout/ContentSizeFitter.h"
#include "ui/layout/GridLayoutGroup.h"
#include "ui/layout/LayoutElement.h"
#include "ui/layout/LayoutGroup.h"
#include "ui/layout/LayoutInterfaces.h"
#include "ui/layout/LinearLayoutGroup.h"
#include "ui/layout/LayoutQuery.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace ui
{
namespace
{
using namespace cilnat;
using namespace TolvaEngine::UI;

// These functions go to ParentClosedOver by address, so none of them runs while the classes are
// being added. Each must match the signature ClassInfo* (*)(), which is why the argument type is
// fixed inside the function and not passed in.
ClassInfo* ColorTweenEventParent() { return TolvaEngine::Events::PersistentEvent1<TolvaEngine::Color>::CilClosedClass(); }
ClassInfo* FloatTweenEventParent() { return TolvaEngine::Events::PersistentEvent1<float>::CilClosedClass(); }
// The odd one out among the parents: the event's argument is a managed class, not a plain value or
// a string.
ClassInfo* TriggerResponseParent()
{
    // The C++ template is closed over a bare object reference, which alone would not say which
    // class the argument has. The slot of BaseEventInfo supplies that, so it has to stay the
    // argument class that TriggerResponse is meant to carry.
    return TolvaEngine::Events::PersistentEvent1<cilnat::Ref<System::Object>>::CilClosedClassOf(ClassSlot<BaseEventInfo>());
}
// FloatTweenEvent, SliderChangedEvent and ScrollbarChangedEvent all derive from the event closed
// over float, yet each has its own function, so the argument of one can change without touching
// the others.
ClassInfo* SliderChangedEventParent() { return TolvaEngine::Events::PersistentEvent1<float>::CilClosedClass(); }
ClassInfo* ScrollbarChangedEventParent() { return TolvaEngine::Events::PersistentEvent1<float>::CilClosedClass(); }
ClassInfo* ToggleChangedEventParent() { return TolvaEngine::Events::PersistentEvent1<bool>::CilClosedClass(); }
// Shared by two events of the input field, TextChangedEvent and EditEndedEvent, so changing the
// argument type here changes both.
ClassInfo* TextEventParent() { return TolvaEngine::Events::PersistentEvent1<cilnat::Ref<System::String>>::CilClosedClass(); }
ClassInfo* ScrollRectChangedEventParent() { return TolvaEngine::Events::PersistentEvent1<TolvaEngine::Vector2>::CilClosedClass(); }
// The argument is an int32_t, the only event here that carries an integer.
ClassInfo* SelectionChangedEventParent() { return TolvaEngine::Events::PersistentEvent1<int32_t>::CilClosedClass(); }
ClassInfo* CullChangedEventParent() { return TolvaEngine::Events::PersistentEvent1<bool>::CilClosedClass(); }

// The add-component menu entry of a component class: its path and, where it has one, its
// place in the menu.
template<auto Path, auto... Order>
using MenuEntry = Attr<TolvaEngine::ComponentMenuAttribute, Path, Order...>;

// The events derive from closed classes of PersistentEvent`1, resolved when the registry is
// finalised.
void ParentClosedOver(ClassInfo* klass, ClassInfo* (*parent)())
{
    // Drops any parent the class was given when it was added, which leaves the resolver as the one
    // source of the parent. Code that reads parent before the resolver has run finds null.
    klass->parent = nullptr;
    // Keeps the function itself, not its result: calling it here would ask for the closed class
    // while the image is still being filled.
    klass->parentResolver = parent;
}
// The event system, its input modules and raycasters, the records and receivers of the
// events, event dispatch and the event trigger.
void RegisterEventClasses(ImageBuilder& image)
{
    // One managed namespace holds all the types of the image, whichever folder their C++ header
    // sits in, so type names must be unique across events, layout and controls alike, nested types
    // aside.
    const char* const space = "TolvaEngine.UI";
    // Managed metadata has no flag for a static class; abstract and sealed together express it,
    // since such a class can be neither created nor derived from.
    const uint32_t staticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;
    const uint32_t serializable = kTypeAttrPublic | kTypeAttrSerializable;

    // Names and numbers of the members are written out here, not read from the C++ enumeration, so
    // a member added to NavigationDirection or renumbered there needs the same change in this
    // list. The same holds for the enumerations below.
    ClassInfo* direction = image.Enum<NavigationDirection>(space, "NavigationDirection");
    AddEnumValue(direction, "Left", 0);
    AddEnumValue(direction, "Up", 1);
    AddEnumValue(direction, "Right", 2);
    AddEnumValue(direction, "Down", 3);
    AddEnumValue(direction, "None", 4);
    // Right comes before Middle: 1 is the right button and 2 the middle one.
    ClassInfo* button = image.Enum<PointerButton>(space, "PointerButton");
    AddEnumValue(button, "Left", 0);
    AddEnumValue(button, "Right", 1);
    AddEnumValue(button, "Middle", 2);
    image.ValueType<RaycastResult>(space, "RaycastResult");
    image.Class<BaseEventInfo>(space, "BaseEventInfo", kTypeAttrPublic);
    image.Class<AxisEventInfo>(space, "AxisEventInfo", kTypeAttrPublic);
    image.Class<PointerEventInfo>(space, "PointerEventInfo", kTypeAttrPublic);

    // After IEventReceiver the interfaces stand in the same order as the TriggerKind names further
    // down: the fifth, IPointerClickReceiver, pairs with PointerClick, whose value is 4. Keeping
    // both lists in step makes a gap in either easy to spot.
    image.Interface<IEventReceiver>(space, "IEventReceiver");
    image.Interface<IPointerEnterReceiver>(space, "IPointerEnterReceiver");
    image.Interface<IPointerExitReceiver>(space, "IPointerExitReceiver");
    image.Interface<IPointerDownReceiver>(space, "IPointerDownReceiver");
    image.Interface<IPointerUpReceiver>(space, "IPointerUpReceiver");
    image.Interface<IPointerClickReceiver>(space, "IPointerClickReceiver");
    image.Interface<IInitializeDragReceiver>(space, "IInitializeDragReceiver");
    image.Interface<IBeginDragReceiver>(space, "IBeginDragReceiver");
    image.Interface<IDragReceiver>(space, "IDragReceiver");
    image.Interface<IEndDragReceiver>(space, "IEndDragReceiver");
    image.Interface<IDropReceiver>(space, "IDropReceiver");
    image.Interface<IScrollReceiver>(space, "IScrollReceiver");
    image.Interface<IUpdateSelectedReceiver>(space, "IUpdateSelectedReceiver");
    image.Interface<ISelectReceiver>(space, "ISelectReceiver");
    image.Interface<IDeselectReceiver>(space, "IDeselectReceiver");
    image.Interface<IMoveReceiver>(space, "IMoveReceiver");
    image.Interface<ISubmitReceiver>(space, "ISubmitReceiver");
    image.Interface<ICancelReceiver>(space, "ICancelReceiver");
    image.Class<EventDispatch>(space, "EventDispatch", staticClass);

    // Class returns a builder, and Attribute adds to the class just named. This entry gives a path
    // and no order, as do the others under Event.
    image.Class<EventSystem>(space, "EventSystem", kTypeAttrPublic).Attribute<MenuEntry<Literal("Event/Event System")>>();
    image.Class<InputSource>(space, "InputSource", kTypeAttrPublic);
    // Abstract and without a menu entry; the input modules that can be added to an object are the
    // standalone and touch ones below.
    image.Class<InputModuleBase>(space, "InputModuleBase", kTypeAttrPublic | kTypeAttrAbstract);
    ClassInfo* transition = image.Enum<PressTransition>(space, "PressTransition");
    AddEnumValue(transition, "Pressed", 0);
    AddEnumValue(transition, "Released", 1);
    AddEnumValue(transition, "PressedAndReleased", 2);
    // Unchanged is the last value, not zero, so a zeroed PressTransition reads as Pressed. Code
    // that wants "nothing happened" has to set 3 explicitly.
    AddEnumValue(transition, "Unchanged", 3);
    image.Class<MouseButtonFrame>(space, "MouseButtonFrame", kTypeAttrPublic);
    image.Class<MouseButtonRecord>(space, "MouseButtonRecord", kTypeAttrPublic);
    image.Class<MouseButtonSet>(space, "MouseButtonSet", kTypeAttrPublic);
    image.Class<PointerInputModuleBase>(space, "PointerInputModuleBase", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<StandaloneInputModule>(space, "StandaloneInputModule", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Event/Standalone Input Module")>>();
    // Marked obsolete but still registered with its menu entry, so the class can still be found by
    // name. The two string pieces of the message are joined by the compiler into one literal.
    image.Class<TouchInputModule>(space, "TouchInputModule", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Event/Touch Input Module")>>()
        .Attribute<Attr<System::ObsoleteAttribute, Literal("TouchInputModule is no longer required as Touch input is now handled "
                                                           "in StandaloneInputModule.")>>();

    image.Class<RaycasterBase>(space, "RaycasterBase", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<RaycasterRegistry>(space, "RaycasterRegistry", staticClass);
    image.Class<PhysicsQueryCache>(space, "PhysicsQueryCache", kTypeAttrPublic);
    // Names Camera as a required component, as the 2D raycaster below does; GraphicRaycaster
    // carries no such attribute.
    image.Class<PhysicsRaycaster>(space, "PhysicsRaycaster", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Event/Physics Raycaster")>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::Camera>{}>>();
    image.Class<Physics2DRaycaster>(space, "Physics2DRaycaster", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Event/Physics 2D Raycaster")>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::Camera>{}>>();
    // The values combine as bits: TwoD is 1, ThreeD is 2, and All is 3, which equals 1 | 2. A
    // further kind would need the value 4, and All would have to grow to 7.
    ClassInfo* blocking = image.Enum<BlockingObjects>(space, "BlockingObjects");
    AddEnumValue(blocking, "None", 0);
    AddEnumValue(blocking, "TwoD", 1);
    AddEnumValue(blocking, "ThreeD", 2);
    AddEnumValue(blocking, "All", 3);
    image.Class<GraphicRaycaster>(space, "GraphicRaycaster", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Event/Graphic Raycaster")>>();

    ClassInfo* kind = image.Enum<TriggerKind>(space, "TriggerKind");
    // The position in this array is the value of the member, so PointerEnter is 0, Scroll is 10
    // and Cancel is 16. Inserting a name in the middle renumbers all that follow; a new one
    // belongs at the end.
    const char* const kinds[] = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick", "InitializeDrag",
                                 "BeginDrag", "Drag", "EndDrag", "Drop", "Scroll", "UpdateSelected", "Select", "Deselect",
                                 "Move", "Submit", "Cancel"};
    // The bound equals the number of names above and must change with it: too low leaves the last
    // names out, too high reads past the array.
    for (int32_t i = 0; i < 17; ++i)
        AddEnumValue(kind, kinds[i], i);
    // Class() ends the builder chain and yields the ClassInfo that ParentClosedOver needs; every
    // event with a closed parent is registered in this shape.
    ParentClosedOver(image.Class<TriggerResponse>(space, "TriggerResponse", serializable).Class(), &TriggerResponseParent);
    image.Class<TriggerEntry>(space, "TriggerEntry", serializable);
    image.Class<EventTrigger>(space, "EventTrigger", kTypeAttrPublic).Attribute<MenuEntry<Literal("Event/Event Trigger")>>();
}
// Toggles, sliders and scrollbars: the selectables that carry a value.
void RegisterValueControls(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.UI";
    const uint32_t serializable = kTypeAttrPublic | kTypeAttrSerializable;
    // Separate from TransitionKind, which the selectables use: Fade is 1 here, while 1 there is
    // ColorTint.
    ClassInfo* check = image.Enum<CheckTransition>(space, "CheckTransition");
    AddEnumValue(check, "None", 0);
    AddEnumValue(check, "Fade", 1);
    ParentClosedOver(image.Class<ToggleChangedEvent>(space, "ToggleChangedEvent", serializable).Class(), &ToggleChangedEventParent);
    // The second argument is the place in the menu. The values run on across functions: Button has
    // 30, then Toggle 31, Toggle Group 32, Slider 33, Scrollbar 34 and Dropdown 35, so a control
    // put between two of them means renumbering in several places.
    image.Class<Toggle>(space, "Toggle", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Toggle"), 31>>();
    image.Class<ToggleGroup>(space, "ToggleGroup", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Toggle Group"), 32>>();
    // Has the same four names and numbers as ScrollbarDirection below, but the two are distinct
    // types, and a direction added to one does not appear in the other.
    ClassInfo* sliderDirection = image.Enum<SliderDirection>(space, "SliderDirection");
    AddEnumValue(sliderDirection, "LeftToRight", 0);
    AddEnumValue(sliderDirection, "RightToLeft", 1);
    AddEnumValue(sliderDirection, "BottomToTop", 2);
    AddEnumValue(sliderDirection, "TopToBottom", 3);
    // The parent is closed over float, so listeners of the slider receive a number, where those of
    // the toggle receive a bool.
    ParentClosedOver(image.Class<SliderChangedEvent>(space, "SliderChangedEvent", serializable).Class(), &SliderChangedEventParent);
    image.Class<Slider>(space, "Slider", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Slider"), 33>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{}>>();
    ClassInfo* scrollbarDirection = image.Enum<ScrollbarDirection>(space, "ScrollbarDirection");
    AddEnumValue(scrollbarDirection, "LeftToRight", 0);
    AddEnumValue(scrollbarDirection, "RightToLeft", 1);
    AddEnumValue(scrollbarDirection, "BottomToTop", 2);
    AddEnumValue(scrollbarDirection, "TopToBottom", 3);
    ParentClosedOver(image.Class<ScrollbarChangedEvent>(space, "ScrollbarChangedEvent", serializable).Class(),
                     &ScrollbarChangedEventParent);
    image.Class<Scrollbar>(space, "Scrollbar", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Scrollbar"), 34>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{}>>();
}
// The input field, its enumerations, its two events and its character validator.
void RegisterTextEntry(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.UI";
    // Visibility is a single field of the type flags, with nested public as a value of its own, so
    // this replaces kTypeAttrPublic and must not be combined with it.
    const uint32_t nestedSerializable = kTypeAttrNestedPublic | kTypeAttrSerializable;
    ClassInfo* kind = image.Enum<ContentKind>(space, "ContentKind");
    // As with the trigger kinds, the index is the value: Free is 0, Secret is 7 and Custom is 9.
    const char* const kinds[] = {"Free", "Corrected", "WholeNumber", "RealNumber", "LettersAndDigits",
                                 "PersonName", "MailAddress", "Secret", "SecretDigits", "Custom"};
    // Ten names, ten passes; the bound has to follow the array.
    for (int32_t i = 0; i < 10; ++i)
        AddEnumValue(kind, kinds[i], i);
    // Masked is 2 here, while the matching ContentKind entries, Secret and SecretDigits, are 7 and
    // 8. The two enumerations cannot be cast into each other.
    ClassInfo* entry = image.Enum<EntryMode>(space, "EntryMode");
    AddEnumValue(entry, "Plain", 0);
    AddEnumValue(entry, "Autocorrecting", 1);
    AddEnumValue(entry, "Masked", 2);
    // ReturnSubmits and ReturnBreaks are two separate values, so a test for more than one line has
    // to accept both 1 and 2, or compare against OneLine.
    ClassInfo* line = image.Enum<LineMode>(space, "LineMode");
    AddEnumValue(line, "OneLine", 0);
    AddEnumValue(line, "ReturnSubmits", 1);
    AddEnumValue(line, "ReturnBreaks", 2);
    ClassInfo* filter = image.Enum<CharFilter>(space, "CharFilter");
    // Three names also occur in ContentKind with other numbers: LettersAndDigits is 3 here and 4
    // there, PersonName 4 and 5, MailAddress 5 and 6. Going from one enumeration to the other
    // takes a mapping, not a cast.
    const char* const filters[] = {"NoFilter", "Digits", "DigitsAndPoint", "LettersAndDigits", "PersonName", "MailAddress"};
    // Six names, so i runs from 0 to 5.
    for (int32_t i = 0; i < 6; ++i)
        AddEnumValue(filter, filters[i], i);
    ClassInfo* result = image.Enum<KeyResult>(space, "KeyResult");
    AddEnumValue(result, "KeepEditing", 0);
    AddEnumValue(result, "EndEditing", 1);
    image.Class<InputField>(space, "InputField", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Input Field")>>();
    // NestedIn goes with the nested visibility flag: the flag says that the type is nested, the
    // call says in which class. A nested type needs both.
    ParentClosedOver(image.Class<InputField::TextChangedEvent>(space, "TextChangedEvent", nestedSerializable).NestedIn<InputField>().Class(),
                     &TextEventParent);
    ParentClosedOver(image.Class<InputField::EditEndedEvent>(space, "EditEndedEvent", nestedSerializable).NestedIn<InputField>().Class(),
                     &TextEventParent);
    // Sealed and not serializable, unlike the two events above, and it gets no parent resolver, so
    // the parent it was registered with stays.
    image.Class<InputField::CharValidator>(space, "CharValidator", kTypeAttrNestedPublic | kTypeAttrSealed).NestedIn<InputField>();
}
// The scroll rect: content moved through a view by drags and scroll input.
void RegisterScrollView(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.UI";
    const uint32_t serializable = kTypeAttrPublic | kTypeAttrSerializable;
    // Unrestricted is 0, so a zeroed value means no limit on the movement; Elastic and Clamped
    // have to be chosen explicitly.
    ClassInfo* movement = image.Enum<MovementType>(space, "MovementType");
    AddEnumValue(movement, "Unrestricted", 0);
    AddEnumValue(movement, "Elastic", 1);
    AddEnumValue(movement, "Clamped", 2);
    // Two values hide the bar, 1 and 2, and only the second also names a change of the view. A
    // check for hiding alone must cover both.
    ClassInfo* visibility = image.Enum<ScrollbarVisibility>(space, "ScrollbarVisibility");
    AddEnumValue(visibility, "AlwaysShown", 0);
    AddEnumValue(visibility, "HideWhenFits", 1);
    AddEnumValue(visibility, "HideAndExpandView", 2);
    // Closed over Vector2, so one event carries both axes at once, where a scrollbar's event
    // carries a single float.
    ParentClosedOver(image.Class<ScrollRectChangedEvent>(space, "ScrollRectChangedEvent", serializable).Class(),
                     &ScrollRectChangedEventParent);
    image.Class<ScrollRect>(space, "ScrollRect", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Scroll Rect")>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{}>>();
}
// The dropdown, its options and the rows of its open list.
void RegisterDropdown(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.UI";
    const uint32_t serializable = kTypeAttrPublic | kTypeAttrSerializable;
    image.Class<DropdownOption>(space, "DropdownOption", serializable);
    // A class of its own beside DropdownOption, and both are serializable, so the options can be
    // stored with the component that holds them.
    image.Class<DropdownOptionList>(space, "DropdownOptionList", serializable);
    ParentClosedOver(image.Class<SelectionChangedEvent>(space, "SelectionChangedEvent", serializable).Class(),
                     &SelectionChangedEventParent);
    // Public but without a menu entry, so it is not offered there as a component to add by hand.
    image.Class<DropdownRow>(space, "DropdownRow", kTypeAttrPublic);
    image.Class<Dropdown>(space, "Dropdown", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Dropdown"), 35>>();
}
// The layout element, the layout groups and the fitters; each works on its own rectangle.
void RegisterLayoutComponents(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.UI";
    using NeedsRect = Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{}>;
    image.Class<LayoutElement>(space, "LayoutElement", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Layout Element")>>()
        .Attribute<NeedsRect>();
    // Of the layout groups only this abstract one is given NeedsRect; the linear, horizontal,
    // vertical and grid groups below add no such attribute of their own.
    image.Class<LayoutGroup>(space, "LayoutGroup", kTypeAttrPublic | kTypeAttrAbstract).Attribute<NeedsRect>();
    // An abstract step between LayoutGroup and the horizontal and vertical groups, hence no menu
    // entry.
    image.Class<LinearLayoutGroup>(space, "LinearLayoutGroup", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<HorizontalLayoutGroup>(space, "HorizontalLayoutGroup", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Horizontal Layout Group")>>();
    image.Class<VerticalLayoutGroup>(space, "VerticalLayoutGroup", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Vertical Layout Group")>>();
    // The numbers go along the upper row and then the lower one: value % 2 is 1 for a right corner
    // and value / 2 is 1 for a lower one. LowerLeft is 2, giving 0 and 1. Renumbering would break
    // any code that splits the value in this way.
    ClassInfo* corner = image.Enum<GridCorner>(space, "GridCorner");
    AddEnumValue(corner, "UpperLeft", 0);
    AddEnumValue(corner, "UpperRight", 1);
    AddEnumValue(corner, "LowerLeft", 2);
    AddEnumValue(corner, "LowerRight", 3);
    ClassInfo* axis = image.Enum<GridAxis>(space, "GridAxis");
    AddEnumValue(axis, "Horizontal", 0);
    AddEnumValue(axis, "Vertical", 1);
    // Flexible is 0, so a zeroed constraint fixes neither columns nor rows.
    ClassInfo* constraint = image.Enum<GridConstraint>(space, "GridConstraint");
    AddEnumValue(constraint, "Flexible", 0);
    AddEnumValue(constraint, "FixedColumnCount", 1);
    AddEnumValue(constraint, "FixedRowCount", 2);
    image.Class<GridLayoutGroup>(space, "GridLayoutGroup", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Grid Layout Group")>>();
    // Unconstrained is the zero value; the two fitting modes follow it.
    ClassInfo* fit = image.Enum<FitMode>(space, "FitMode");
    AddEnumValue(fit, "Unconstrained", 0);
    AddEnumValue(fit, "FitToMin", 1);
    AddEnumValue(fit, "FitToPreferred", 2);
    image.Class<ContentSizeFitter>(space, "ContentSizeFitter", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Content Size Fitter")>>()
        .Attribute<NeedsRect>();
    // NoAspect is 0. Two modes derive one side from the other and two work against the parent, so
    // values 3 and 4 mean something only for an object that has one.
    ClassInfo* aspect = image.Enum<AspectMode>(space, "AspectMode");
    AddEnumValue(aspect, "NoAspect", 0);
    AddEnumValue(aspect, "WidthDrivesHeight", 1);
    AddEnumValue(aspect, "HeightDrivesWidth", 2);
    AddEnumValue(aspect, "FitInsideParent", 3);
    AddEnumValue(aspect, "CoverParent", 4);
    image.Class<AspectRatioFitter>(space, "AspectRatioFitter", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Aspect Ratio Fitter")>>()
        .Attribute<NeedsRect>();
}
} // namespace

// Fills one image with every type of the UI. It has no guard of its own, so a second call on the
// same builder would add each type again; RegisterUIImage supplies the guard.
void RegisterUIClasses(ImageBuilder& image)
{
    const char* const space = "TolvaEngine.UI";
    const uint32_t staticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;
    const uint32_t serializable = kTypeAttrPublic | kTypeAttrSerializable;

    image.Class<UIBehaviourBase>(space, "UIBehaviourBase", kTypeAttrPublic | kTypeAttrAbstract);
    // Takes the public bit out of the static class flags and leaves the rest, which makes the type
    // internal to its image. The masks and clip helpers below do the same.
    image.Class<PropertySetter>(space, "PropertySetter", staticClass & ~kTypeAttrPublic);
    // A generic type is registered through a C++ base that does not depend on T. The number after
    // the backtick is the count of type parameters and must agree with the list of names: `1 goes
    // with the single "T".
    image.Class<IndexedListBase>(space, "IndexedList`1", kTypeAttrPublic, {"T"});
    image.Class<ObjectPoolBase>(space, "ObjectPool`1", kTypeAttrPublic, {"T"});

    ClassInfo* stage = image.Enum<CanvasUpdateStage>(space, "CanvasUpdateStage");
    AddEnumValue(stage, "BeforeLayout", 0);
    AddEnumValue(stage, "Layout", 1);
    AddEnumValue(stage, "AfterLayout", 2);
    AddEnumValue(stage, "BeforeRender", 3);
    AddEnumValue(stage, "LateBeforeRender", 4);
    // One past the last real stage: the stages are 0 to 4, so 5 is their count. A new stage goes
    // before it and raises it, and code that loops over stages must stop below it.
    AddEnumValue(stage, "StageCount", 5);
    image.Interface<IRebuildElement>(space, "IRebuildElement");
    image.Class<CanvasRebuildRegistry>(space, "CanvasRebuildRegistry", kTypeAttrPublic);
    image.Interface<IRectClipper>(space, "IRectClipper");
    image.Class<RectClipperRegistry>(space, "RectClipperRegistry", kTypeAttrPublic);

    // All is 0 here, not a union of the other two: ColorOnly is 1 and AlphaOnly is 2, so testing
    // the value with a bit mask would miss All.
    ClassInfo* mode = image.Enum<ColorTweenMode>(space, "ColorTweenMode");
    AddEnumValue(mode, "All", 0);
    AddEnumValue(mode, "ColorOnly", 1);
    AddEnumValue(mode, "AlphaOnly", 2);
    // Serializable classes with a resolved parent, whereas the tweens themselves, just below, are
    // value types without a parent to set.
    ParentClosedOver(image.Class<ColorTweenEvent>(space, "ColorTweenEvent", serializable).Class(), &ColorTweenEventParent);
    ParentClosedOver(image.Class<FloatTweenEvent>(space, "FloatTweenEvent", serializable).Class(), &FloatTweenEventParent);
    image.ValueType<ColorTween>(space, "ColorTween");
    image.ValueType<FloatTween>(space, "FloatTween");
    // Named without the suffix of its C++ base: managed code sees TweenDriver`1, while the C++
    // side registers TweenDriverBase.
    image.Class<TweenDriverBase>(space, "TweenDriver`1", kTypeAttrPublic, {"T"});

    image.Class<VertexHelper>(space, "VertexHelper", kTypeAttrPublic | kTypeAttrSealed);
    image.Interface<IMeshModifier>(space, "IMeshModifier");
    image.Interface<IMaterialFilter>(space, "IMaterialFilter");
    // One graphic per object, which carries a rect transform and a canvas renderer.
    image.Class<Graphic>(space, "Graphic", kTypeAttrPublic | kTypeAttrAbstract)
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{},
                        TypeArgument<TolvaEngine::CanvasRenderer>{}>>()
        .Attribute<TolvaEngine::DisallowMultipleInclusionAttribute>();
    image.Class<GraphicRegistry>(space, "GraphicRegistry", kTypeAttrPublic);

    // Masking and clipping.
    image.Interface<IMaskTarget>(space, "IMaskTarget");
    image.Interface<IClipTarget>(space, "IClipTarget");
    image.Class<ObjectDisposal>(space, "ObjectDisposal", staticClass & ~kTypeAttrPublic);
    // Internal like its neighbours, but an ordinary class that can be created, so it takes the
    // plain non-public flag and not the static ones.
    image.Class<StencilMaterialEntry>(space, "StencilMaterialEntry", kTypeAttrNotPublic);
    image.Class<StencilMaterialCache>(space, "StencilMaterialCache", staticClass);
    image.Class<MaskSearch>(space, "MaskSearch", staticClass & ~kTypeAttrPublic);
    image.Class<ClipMath>(space, "ClipMath", staticClass & ~kTypeAttrPublic);
    image.Class<CanvasRectCalculator>(space, "CanvasRectCalculator", kTypeAttrNotPublic);
    ParentClosedOver(image.Class<CullChangedEvent>(space, "CullChangedEvent", serializable).Class(), &CullChangedEventParent);
    // Has no attributes of its own here; the required components and the ban on a second instance
    // are declared on Graphic above.
    image.Class<MaskableGraphic>(space, "MaskableGraphic", kTypeAttrPublic | kTypeAttrAbstract);
    // A mask or rect mask works on the rectangle of its own object.
    image.Class<Mask>(space, "Mask", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Mask"), 13>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{}>>()
        .Attribute<TolvaEngine::DisallowMultipleInclusionAttribute>();
    // Shares menu place 13 with Mask, so the number alone does not order the two.
    image.Class<RectMask2D>(space, "RectMask2D", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Rect Mask 2D"), 13>>()
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<TolvaEngine::RectTransform>{}>>()
        .Attribute<TolvaEngine::DisallowMultipleInclusionAttribute>();

    // Images.
    ClassInfo* imageType = image.Enum<ImageType>(space, "ImageType");
    AddEnumValue(imageType, "Simple", 0);
    AddEnumValue(imageType, "Sliced", 1);
    AddEnumValue(imageType, "Tiled", 2);
    AddEnumValue(imageType, "Filled", 3);
    // Horizontal and Vertical fill along a line and the three radial methods around a point, so a
    // value of 2 or more means radial.
    ClassInfo* fillMethod = image.Enum<FillMethod>(space, "FillMethod");
    AddEnumValue(fillMethod, "Horizontal", 0);
    AddEnumValue(fillMethod, "Vertical", 1);
    AddEnumValue(fillMethod, "Radial90", 2);
    AddEnumValue(fillMethod, "Radial180", 3);
    AddEnumValue(fillMethod, "Radial360", 4);
    image.Class<Image>(space, "Image", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Image")>>();
    image.Class<RawImage>(space, "RawImage", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Raw Image")>>();

    // Texts.
    ClassInfo* horizontalMode = image.Enum<TextHorizontalMode>(space, "TextHorizontalMode");
    AddEnumValue(horizontalMode, "Wrap", 0);
    AddEnumValue(horizontalMode, "Overflow", 1);
    ClassInfo* verticalMode = image.Enum<TextVerticalMode>(space, "TextVerticalMode");
    AddEnumValue(verticalMode, "Truncate", 0);
    AddEnumValue(verticalMode, "Overflow", 1);
    image.Class<FontSettings>(space, "FontSettings", serializable);
    image.Class<FontRebuildTracker>(space, "FontRebuildTracker", staticClass);
    image.Class<Text>(space, "Text", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Text"), 10>>();

    // Mesh effects.
    image.Class<BaseMeshEffect>(space, "BaseMeshEffect", kTypeAttrPublic | kTypeAttrAbstract);
    // Shadow, Outline and Position As UV1 take places 14 to 16, right after the 13 of the two
    // masks.
    image.Class<Shadow>(space, "Shadow", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Effects/Shadow"), 14>>();
    image.Class<Outline>(space, "Outline", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Effects/Outline"), 15>>();
    image.Class<PositionAsUV1>(space, "PositionAsUV1", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("UI/Effects/Position As UV1"), 16>>();

    // Interactive controls.
    image.ValueType<ColorBlock>(space, "ColorBlock", kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout | kTypeAttrSerializable);
    image.Class<TransitionTriggers>(space, "TransitionTriggers", serializable);
    // The same flags as written out for ColorBlock above, shared by the two value types below.
    // Sequential layout keeps the fields in their declared order, so reordering them in C++ and in
    // managed code has to go together.
    const uint32_t record = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout | kTypeAttrSerializable;
    ClassInfo* state = image.Enum<InteractionState>(space, "InteractionState");
    AddEnumValue(state, "Normal", 0);
    AddEnumValue(state, "Highlighted", 1);
    AddEnumValue(state, "Pressed", 2);
    AddEnumValue(state, "Disabled", 3);
    ClassInfo* transitionKind = image.Enum<TransitionKind>(space, "TransitionKind");
    AddEnumValue(transitionKind, "None", 0);
    AddEnumValue(transitionKind, "ColorTint", 1);
    AddEnumValue(transitionKind, "SpriteSwap", 2);
    AddEnumValue(transitionKind, "Animation", 3);
    // Horizontal is 1, Vertical is 2 and Automatic is 3, which is 1 | 2, so a bit test for either
    // axis is also true for Automatic. Explicit is 4 and shares no bit with them.
    ClassInfo* navigationMode = image.Enum<NavigationMode>(space, "NavigationMode");
    AddEnumValue(navigationMode, "None", 0);
    AddEnumValue(navigationMode, "Horizontal", 1);
    AddEnumValue(navigationMode, "Vertical", 2);
    AddEnumValue(navigationMode, "Automatic", 3);
    AddEnumValue(navigationMode, "Explicit", 4);
    image.ValueType<Navigation>(space, "Navigation", record);
    image.ValueType<SpriteState>(space, "SpriteState", record);
    // Its place, 70, puts it well behind the concrete controls, which start at 30.
    image.Class<Selectable>(space, "Selectable", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Selectable"), 70>>();
    // The one event class here without a parent resolver: a click carries no argument, so no
    // closed generic parent is needed and the parent set on registration stays.
    image.Class<ClickEvent>(space, "ClickEvent", serializable);
    image.Class<Button>(space, "Button", kTypeAttrPublic).Attribute<MenuEntry<Literal("UI/Button"), 30>>();
    RegisterValueControls(image);
    RegisterTextEntry(image);
    RegisterScrollView(image);
    RegisterDropdown(image);
    image.Class<DefaultControlFactory>(space, "DefaultControlFactory", staticClass);
    // Nested in a static class and registered with its own flags, since the default public
    // visibility would contradict NestedIn.
    image.ValueType<DefaultControlFactory::Resources>(space, "Resources", kTypeAttrNestedPublic | kTypeAttrSequentialLayout)
        .NestedIn<DefaultControlFactory>();

    // Canvas scaling.
    ClassInfo* scaleMode = image.Enum<CanvasScaleMode>(space, "CanvasScaleMode");
    AddEnumValue(scaleMode, "FixedPixelSize", 0);
    AddEnumValue(scaleMode, "ScaleWithScreen", 1);
    AddEnumValue(scaleMode, "FixedPhysicalSize", 2);
    ClassInfo* matchMode = image.Enum<ScreenMatchMode>(space, "ScreenMatchMode");
    AddEnumValue(matchMode, "BlendWidthHeight", 0);
    AddEnumValue(matchMode, "FitInside", 1);
    AddEnumValue(matchMode, "FillScreen", 2);
    ClassInfo* unit = image.Enum<PhysicalUnit>(space, "PhysicalUnit");
    // The values are plain positions, not conversion factors; turning a unit into a size needs a
    // table or a switch.
    AddEnumValue(unit, "Centimeters", 0);
    AddEnumValue(unit, "Millimeters", 1);
    AddEnumValue(unit, "Inches", 2);
    AddEnumValue(unit, "Points", 3);
    AddEnumValue(unit, "Picas", 4);
    // Listed in the Layout menu, at place 101, though it is registered here and not with the
    // layout components, whose entries give no place.
    image.Class<CanvasScaler>(space, "CanvasScaler", kTypeAttrPublic)
        .Attribute<MenuEntry<Literal("Layout/Canvas Scaler"), 101>>();

    image.Interface<ILayoutSource>(space, "ILayoutSource");
    image.Interface<ILayoutDriver>(space, "ILayoutDriver");
    image.Interface<ILayoutGroupDriver>(space, "ILayoutGroupDriver");
    image.Interface<ILayoutSelfDriver>(space, "ILayoutSelfDriver");
    image.Interface<ILayoutIgnorer>(space, "ILayoutIgnorer");
    image.Class<LayoutRebuildTask>(space, "LayoutRebuildTask", kTypeAttrPublic);
    image.Class<LayoutQuery>(space, "LayoutQuery", staticClass);
    RegisterLayoutComponents(image);

    // Comes last, after the controls. Within it BaseEventInfo is registered before
    // TriggerResponse, whose parent is closed over that class.
    RegisterEventClasses(image);
}

// May be called from several threads and any number of times; callers that arrive during the first
// run wait until it has finished, so on return the classes are registered.
void RegisterUIImage()
{
    static std::once_flag once;
    // The flag is set only when the lambda returns normally. If it throws, the exception reaches
    // the caller and the next call starts again from the beginning.
    std::call_once(once, [] {
        // The builder lives only as long as this lambda, so no reference to it may be kept by the
        // registration functions.
        ImageBuilder image(kUIImageName);
        RegisterUIClasses(image);
    });
}
} // namespace ui
