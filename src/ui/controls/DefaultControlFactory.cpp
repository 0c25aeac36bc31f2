/*
 * Builds ready-made UI controls as small trees of game objects and returns the root, which is left
 * for the caller to place under a parent. The larger builders first create the objects, then add
 * images, texts and the control component, and link that component to the parts it drives. Sprites
 * come in through the resources argument, while the shared sizes and colours are statics that the
 * class constructor sets. MakeScrollbar also serves the dropdown and the scroll view, which
 * rename, reparent and re-anchor its result.
 */
#include "ui/controls/DefaultControlFactory.h"

#include "api/transforms/RectTransform.h"
#include "ui/controls/Button.h"
#include "ui/controls/Dropdown.h"
#include "ui/controls/InputField.h"
#include "ui/controls/ScrollRect.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Image.h"
#include "ui/core/Mask.h"
#include "ui/core/RawImage.h"
#include "ui/core/Text.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// The objects' names and the texts placed in them.
constexpr const char* kPanelName = "Panel";
// Used both as the object's name and as the text shown on the button, so a change here alters
// both.
constexpr const char* kButtonName = "Button";
constexpr const char* kTextName = "Text";
constexpr const char* kImageName = "Image";
constexpr const char* kRawImageName = "Raw Image";
constexpr const char* kSliderName = "Slider";
constexpr const char* kBackgroundName = "Background";
constexpr const char* kFillAreaName = "Fill Area";
constexpr const char* kFillName = "Fill";
constexpr const char* kHandleAreaName = "Handle Area";
constexpr const char* kHandleName = "Handle";
constexpr const char* kScrollbarName = "Scrollbar";
constexpr const char* kSlideAreaName = "Slide Area";
// Also the text of the toggle's label.
constexpr const char* kToggleName = "Toggle";
constexpr const char* kCheckMarkName = "Check Mark";
constexpr const char* kLabelName = "Label";
constexpr const char* kInputFieldName = "Input Field";
constexpr const char* kHintName = "Hint";
constexpr const char* kDropdownName = "Dropdown";
constexpr const char* kArrowName = "Arrow";
constexpr const char* kTemplateName = "List Template";
constexpr const char* kViewportName = "Viewport";
constexpr const char* kContentName = "Content";
constexpr const char* kRowName = "Row";
constexpr const char* kRowBackgroundName = "Row Background";
constexpr const char* kRowCheckMarkName = "Row Check Mark";
constexpr const char* kRowLabelName = "Row Label";
constexpr const char* kScrollViewName = "Scroll View";
constexpr const char* kHorizontalScrollbarName = "Horizontal Scrollbar";
constexpr const char* kVerticalScrollbarName = "Vertical Scrollbar";
constexpr const char* kDefaultText = "New text";
constexpr const char* kPromptText = "Type here...";
// MakeDropdown adds one entry per string, whatever the array's length, but also uses element 0 for
// the template row, so the array must not be empty.
constexpr const char* kOptionTexts[3] = {"First option", "Second option", "Third option"};

Ref<System::String> S(const char* text) { return System::String::New(text); }

// Needs an object whose transform is a RectTransform. MakeRoot and MakeChild meet this by adding
// one straight after creating the object.
Ref<RectTransform> RectOf(const Ref<GameObject>& go) { return cilnat::Cast<RectTransform>(go->get_transform()); }

// image(sprite, sliced, colour): the colour only when one is given.
Ref<Image> AddImage(const Ref<GameObject>& go, const Ref<Sprite>& sprite, bool sliced, const Color* color = nullptr)
{
    Ref<Image> image = go->AddComponent<Image>();
    image->set_sprite(sprite);
    // When not sliced, the type stays at the component's own default; the same goes for the colour
    // below.
    if (sliced)
        image->set_type(ImageType::Sliced);
    if (color != nullptr)
        image->set_color(*color);
    return image;
}

// Anchors are fractions of the parent's rectangle, from (0, 0) at the lower left to (1, 1) at the
// upper right. On an axis where min and max are equal, the size delta is the size itself; where
// they differ, it is added to the span between them.
void SetAnchors(const Ref<RectTransform>& rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

// Makes the rectangle as large as its parent: the anchors take the full span and the size delta
// adds nothing. The anchored position is not touched.
void Stretch(const Ref<RectTransform>& rect)
{
    SetAnchors(rect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
}

// Sets the distances of the lower left and upper right corners from their anchors. This determines
// the size as well, so it must follow Stretch, whose zero size delta would otherwise wipe out the
// margins.
void SetOffsets(const Ref<RectTransform>& rect, Vector2 min, Vector2 max)
{
    rect->set_lowerLeftOffset(min);
    rect->set_upperRightOffset(max);
}
} // namespace

// Sets the statics that the builders read, so it has to run before the first of them.
void DefaultControlFactory::ClassConstructor()
{
    s_ThickSize = Vector2(160.0f, 30.0f);
    s_ThinSize = Vector2(160.0f, 20.0f);
    s_ImageSize = Vector2(100.0f, 100.0f);
    s_SelectableColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // White at roughly 39 percent opacity, so what lies behind a panel shows through.
    s_PanelColor = Color(1.0f, 1.0f, 1.0f, 0.392f);
    // 50 / 255 is about 0.196: an opaque dark grey.
    s_TextColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
}

// ---- building blocks -------------------------------------------------------------------------

Ref<GameObject> DefaultControlFactory::MakeRoot(Ref<System::String> name, Vector2 size)
{
    Ref<GameObject> root = cilnat::NewObject<GameObject>(name);
    // The RectTransform is added before anything asks for the object's transform, since RectOf
    // casts that transform.
    root->AddComponent<RectTransform>()->set_sizeDelta(size);
    return root;
}

// The RectTransform goes on before the child is attached, so that the transform being parented is
// the one the child keeps.
Ref<GameObject> DefaultControlFactory::MakeChild(Ref<System::String> name, Ref<GameObject> parent)
{
    Ref<GameObject> child = cilnat::NewObject<GameObject>(name);
    child->AddComponent<RectTransform>();
    AttachTo(child, parent);
    return child;
}

// Serves new children and finished trees alike: the dropdown and scroll view pass it a complete
// scrollbar.
void DefaultControlFactory::AttachTo(Ref<GameObject> child, Ref<GameObject> parent)
{
    // Without a live parent the child stays a root and keeps its own layer.
    if (!TolvaEngine::Object::op_Implicit(parent))
        return;
    // False keeps the local values instead of the world placement, which suits layouts given
    // relative to the parent.
    child->get_transform()->SetParent(parent->get_transform(), false);
    SetLayerDeep(child, parent->get_layer());
}

// Sets the object first, then goes down through each child in turn, so the whole subtree ends up
// on one layer. The recursion goes as deep as the tree does.
void DefaultControlFactory::SetLayerDeep(Ref<GameObject> gameObject, int32_t layer)
{
    gameObject->set_layer(layer);
    Ref<Transform> transform = gameObject->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerDeep(transform->GetChild(i)->get_gameObject(), layer);
}

// Replaces the text's colour, so a caller that wants another one has to set it after this call.
void DefaultControlFactory::ApplyTextDefaults(Ref<Text> text)
{
    text->set_color(s_TextColor);
    text->UseDefaultFont();
}

void DefaultControlFactory::ApplyColorTransitionDefaults(Ref<Selectable> selectable)
{
    // The block is read and left as it is: the default block already gives these looks.
    ColorBlock colors = selectable->get_colors();
    (void)colors;
}

// ---- the controls ----------------------------------------------------------------------------

Ref<GameObject> DefaultControlFactory::MakePanel(Resources resources)
{
    // The thick size is only a starting value: Stretch replaces it with a zero size delta, so the
    // panel takes its parent's size.
    Ref<GameObject> root = MakeRoot(S(kPanelName), s_ThickSize);
    Ref<RectTransform> rect = RectOf(root);
    Stretch(rect);
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // The local copy gives AddImage an address to read. The pointer is used only during the call,
    // so the copy need not live longer than that.
    const Color panel = s_PanelColor;
    AddImage(root, resources.background, true, &panel);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeButton(Resources resources)
{
    Ref<GameObject> root = MakeRoot(S(kButtonName), s_ThickSize);
    Ref<GameObject> label = MakeChild(S(kTextName), root);
    const Color selectable = s_SelectableColor;
    AddImage(root, resources.standard, true, &selectable);
    ApplyColorTransitionDefaults(root->AddComponent<Button>());
    Ref<Text> text = label->AddComponent<Text>();
    text->set_text(S(kButtonName));
    text->set_alignment(TextAnchor::MiddleCenter);
    ApplyTextDefaults(text);
    // The label covers the whole button, 160 by 30 by default, so its middle-centre alignment
    // centres the text on the button.
    Stretch(RectOf(label));
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeText()
{
    Ref<GameObject> root = MakeRoot(S(kTextName), s_ThickSize);
    Ref<Text> text = root->AddComponent<Text>();
    text->set_text(S(kDefaultText));
    ApplyTextDefaults(text);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeImage()
{
    Ref<GameObject> root = MakeRoot(S(kImageName), s_ImageSize);
    // Added directly and not through AddImage, so sprite, type and colour all stay at the
    // component's defaults.
    root->AddComponent<Image>();
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeRawImage()
{
    Ref<GameObject> root = MakeRoot(S(kRawImageName), s_ImageSize);
    root->AddComponent<RawImage>();
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeSlider(Resources resources)
{
    const Color selectable = s_SelectableColor;
    Ref<GameObject> root = MakeRoot(S(kSliderName), s_ThinSize);
    // Later siblings are drawn over earlier ones, so the order of creation matters: the fill lies
    // over the background and the handle over both.
    Ref<GameObject> background = MakeChild(S(kBackgroundName), root);
    Ref<GameObject> fillArea = MakeChild(S(kFillAreaName), root);
    Ref<GameObject> fill = MakeChild(S(kFillName), fillArea);
    Ref<GameObject> handleArea = MakeChild(S(kHandleAreaName), root);
    Ref<GameObject> handle = MakeChild(S(kHandleName), handleArea);

    AddImage(background, resources.background, true, &selectable);
    Ref<RectTransform> backgroundRect = RectOf(background);
    // The middle half of the height: on a root 20 high the bar runs from 5 to 15.
    SetAnchors(backgroundRect, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    backgroundRect->set_sizeDelta(Vector2(0.0f, 0.0f));

    Ref<RectTransform> fillAreaRect = RectOf(fillArea);
    SetAnchors(fillAreaRect, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    fillAreaRect->set_anchoredPosition(Vector2(-5.0f, 0.0f));
    // The area is 20 narrower than the root and shifted 5 to the left: with a root of 160 and a
    // centred pivot it is 140 wide and runs from 5 to 145.
    fillAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));

    AddImage(fill, resources.standard, true, &selectable);
    // Adds 10 to the width the anchors give. Spanning the whole fill area, the fill runs from 0 to
    // 150, and 150 is where the handle area ends, so its edge lies under the middle of the handle.
    RectOf(fill)->set_sizeDelta(Vector2(10.0f, 0.0f));

    Ref<RectTransform> handleAreaRect = RectOf(handleArea);
    // Leaves 10 free at each side, half the handle's width. In a root of 160 the area runs from 10
    // to 150, so a handle centred on either end still stays inside the root.
    handleAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));
    SetAnchors(handleAreaRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    Ref<Image> handleImage = AddImage(handle, resources.knob, false, &selectable);
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 0.0f));

    Ref<Slider> slider = root->AddComponent<Slider>();
    // The slider is linked once its parts exist. The handle's image is the target graphic, so
    // state changes show on the handle and not on the bar.
    slider->set_fillRect(RectOf(fill));
    slider->set_handleRect(RectOf(handle));
    slider->set_targetGraphic(handleImage);
    slider->set_direction(SliderDirection::LeftToRight);
    ApplyColorTransitionDefaults(slider);
    return root;
}

// The dropdown and the scroll view build their bars with this too, so a change here shows in all
// three controls. Both look up the Scrollbar on the returned root, so it has to stay there.
Ref<GameObject> DefaultControlFactory::MakeScrollbar(Resources resources)
{
    const Color selectable = s_SelectableColor;
    Ref<GameObject> root = MakeRoot(S(kScrollbarName), s_ThinSize);
    Ref<GameObject> slideArea = MakeChild(S(kSlideAreaName), root);
    Ref<GameObject> handle = MakeChild(S(kHandleName), slideArea);

    AddImage(root, resources.background, true, &selectable);
    Ref<Image> handleImage = AddImage(handle, resources.standard, true, &selectable);
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 20.0f));
    Ref<RectTransform> slideRect = RectOf(slideArea);
    // The area gives up 20 on each axis and the handle adds 20 to its anchors' span. For a bar of
    // 160 by 20 the area is 140 by 0, and a handle anchored across all of it comes back to 160 by
    // 20, the full bar.
    slideRect->set_sizeDelta(Vector2(-20.0f, -20.0f));
    SetAnchors(slideRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    Ref<Scrollbar> scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->set_handleRect(RectOf(handle));
    scrollbar->set_targetGraphic(handleImage);
    ApplyColorTransitionDefaults(scrollbar);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeToggle(Resources resources)
{
    const Color selectable = s_SelectableColor;
    Ref<GameObject> root = MakeRoot(S(kToggleName), s_ThinSize);
    Ref<GameObject> background = MakeChild(S(kBackgroundName), root);
    Ref<GameObject> checkMark = MakeChild(S(kCheckMarkName), background);
    Ref<GameObject> label = MakeChild(S(kLabelName), root);

    Ref<Toggle> toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);

    Ref<Image> backgroundImage = AddImage(background, resources.standard, true, &selectable);
    Ref<RectTransform> backgroundRect = RectOf(background);
    SetAnchors(backgroundRect, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    // Measured from the root's top left corner to the centre of the box. At 20 by 20 the box
    // therefore sits flush in that corner.
    backgroundRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
    backgroundRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    Ref<Image> checkImage = AddImage(checkMark, resources.checkmark, false);
    Ref<RectTransform> checkRect = RectOf(checkMark);
    SetAnchors(checkRect, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    checkRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // Same size as the box and centred on it, so the mark covers it exactly.
    checkRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    Ref<Text> text = label->AddComponent<Text>();
    text->set_text(S(kToggleName));
    ApplyTextDefaults(text);
    Ref<RectTransform> labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The left margin of 23 clears the box, which is 20 wide, by 3. In a root of 160 by 20 the
    // label gets 132 by 17.
    SetOffsets(labelRect, Vector2(23.0f, 1.0f), Vector2(-5.0f, -2.0f));

    // The two graphics have different jobs: the check mark shows whether the toggle is on, while
    // the box shows the interaction state.
    toggle->set_checkGraphic(checkImage);
    toggle->set_targetGraphic(backgroundImage);
    ApplyColorTransitionDefaults(toggle);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeInputField(Resources resources)
{
    const Color selectable = s_SelectableColor;
    Ref<GameObject> root = MakeRoot(S(kInputFieldName), s_ThickSize);
    Ref<GameObject> hint = MakeChild(S(kHintName), root);
    Ref<GameObject> textObject = MakeChild(S(kTextName), root);

    AddImage(root, resources.fieldBackground, true, &selectable);
    Ref<InputField> field = root->AddComponent<InputField>();
    ApplyColorTransitionDefaults(field);

    Ref<Text> text = textObject->AddComponent<Text>();
    text->set_text(System::String::Empty());
    // With rich text off, markup that a user types appears as ordinary characters.
    text->set_richText(false);
    ApplyTextDefaults(text);

    // The prompt: italic, in the text's colour at half its alpha, with no font of its own.
    Ref<Text> prompt = hint->AddComponent<Text>();
    prompt->set_text(S(kPromptText));
    prompt->set_fontStyle(FontStyle::Italic);
    // Read after the text defaults are applied, so the prompt follows the shared text colour; its
    // alpha of 1 becomes 0.5.
    Color faded = text->get_color();
    faded.a *= 0.5f;
    prompt->set_color(faded);

    // Both texts get the same rectangle, so the prompt stands where the typed text will appear.
    for (const Ref<GameObject>& go : {textObject, hint})
    {
        Ref<RectTransform> rect = RectOf(go);
        Stretch(rect);
        // Margins of 10 left and right, 6 below and 7 above: a field of 160 by 30 leaves 140 by 17
        // for the text.
        SetOffsets(rect, Vector2(10.0f, 6.0f), Vector2(-10.0f, -7.0f));
    }
    field->set_textView(text);
    field->set_hint(prompt);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeDropdown(Resources resources)
{
    const Color selectable = s_SelectableColor;
    Ref<GameObject> root = MakeRoot(S(kDropdownName), s_ThickSize);
    Ref<GameObject> label = MakeChild(S(kLabelName), root);
    Ref<GameObject> arrow = MakeChild(S(kArrowName), root);
    Ref<GameObject> listTemplate = MakeChild(S(kTemplateName), root);
    // The list is nested as template, viewport, content, row. The viewport clips, the content is
    // what scrolls, and the row holds the parts of a single entry.
    Ref<GameObject> viewport = MakeChild(S(kViewportName), listTemplate);
    Ref<GameObject> content = MakeChild(S(kContentName), viewport);
    Ref<GameObject> row = MakeChild(S(kRowName), content);
    Ref<GameObject> rowBackground = MakeChild(S(kRowBackgroundName), row);
    Ref<GameObject> rowCheckMark = MakeChild(S(kRowCheckMarkName), row);
    Ref<GameObject> rowLabel = MakeChild(S(kRowLabelName), row);

    Ref<GameObject> scrollbarObject = MakeScrollbar(resources);
    scrollbarObject->set_name(S(kScrollbarName));
    AttachTo(scrollbarObject, listTemplate);
    Ref<Scrollbar> scrollbar = scrollbarObject->GetComponent<Scrollbar>();
    // The true flag turns the bar's rectangle along with its direction, so 160 by 20 becomes 20 by
    // 160. The width kept below is that 20, so this call has to come first.
    scrollbar->SetDirection(ScrollbarDirection::BottomToTop, true);
    Ref<RectTransform> scrollbarRect = RectOf(scrollbarObject);
    SetAnchors(scrollbarRect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    scrollbarRect->set_pivot(Vector2(1.0f, 1.0f));
    // Keeps the bar's thickness and adds nothing to the anchored height, so the bar is as tall as
    // the list.
    scrollbarRect->set_sizeDelta(Vector2(scrollbarRect->get_sizeDelta().x, 0.0f));

    Ref<Text> rowText = rowLabel->AddComponent<Text>();
    ApplyTextDefaults(rowText);
    rowText->set_alignment(TextAnchor::MiddleLeft);

    Ref<Image> rowBackgroundImage = rowBackground->AddComponent<Image>();
    // The byte colour is converted to a float colour, 245 becoming about 0.961.
    rowBackgroundImage->set_color(Color32::op_Implicit(Color32(245, 245, 245, 255)));
    Ref<Image> rowCheckImage = AddImage(rowCheckMark, resources.checkmark, false);

    Ref<Toggle> rowToggle = row->AddComponent<Toggle>();
    rowToggle->set_targetGraphic(rowBackgroundImage);
    rowToggle->set_checkGraphic(rowCheckImage);
    rowToggle->set_isOn(true);

    AddImage(listTemplate, resources.standard, true);
    Ref<ScrollRect> scrollRect = listTemplate->AddComponent<ScrollRect>();
    scrollRect->set_content(RectOf(content));
    scrollRect->set_viewport(RectOf(viewport));
    // The list scrolls vertically only, so just the one scrollbar is linked.
    scrollRect->set_horizontal(false);
    scrollRect->set_movementType(MovementType::Clamped);
    scrollRect->set_verticalScrollbar(scrollbar);
    scrollRect->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    // The negative spacing lets the bar and the viewport overlap by 3.
    scrollRect->set_verticalScrollbarSpacing(-3.0f);

    Ref<Mask> mask = viewport->AddComponent<Mask>();
    // The mask takes its shape from the image added to the same object below; false keeps that
    // image itself from being drawn.
    mask->set_renderMaskGraphic(false);
    AddImage(viewport, resources.maskSprite, true);

    Ref<Text> caption = label->AddComponent<Text>();
    ApplyTextDefaults(caption);
    caption->set_alignment(TextAnchor::MiddleLeft);

    AddImage(arrow, resources.arrow, false);

    Ref<Image> rootImage = AddImage(root, resources.standard, true, &selectable);
    Ref<Dropdown> dropdown = root->AddComponent<Dropdown>();
    dropdown->set_targetGraphic(rootImage);
    ApplyColorTransitionDefaults(dropdown);
    dropdown->set_listTemplate(RectOf(listTemplate));
    dropdown->set_captionLabel(caption);
    dropdown->set_itemLabel(rowText);

    rowText->set_text(S(kOptionTexts[0]));
    for (const char* option : kOptionTexts)
    {
        // A new object for each pass, because the list holds references and a shared one would
        // give every entry the last text.
        Ref<DropdownOption> entry = cilnat::NewObject<DropdownOption>();
        entry->set_text(S(option));
        dropdown->get_options()->Add(entry);
    }
    // Called once the options are in the list, as the caption is taken from them.
    dropdown->RefreshCaption();

    Ref<RectTransform> labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The right margin of 25 is the arrow's space: the arrow is 20 wide and centred 15 from the
    // right edge, so it covers 5 to 25 from that edge.
    SetOffsets(labelRect, Vector2(10.0f, 6.0f), Vector2(-25.0f, -7.0f));
    Ref<RectTransform> arrowRect = RectOf(arrow);
    SetAnchors(arrowRect, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f));
    arrowRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    arrowRect->set_anchoredPosition(Vector2(-15.0f, 0.0f));
    Ref<RectTransform> templateRect = RectOf(listTemplate);
    SetAnchors(templateRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    // With the pivot on its top edge and the anchors on the root's bottom edge, the list hangs
    // below the control. Raised by 2 and 150 high, it runs from 2 above that edge to 148 below it.
    templateRect->set_pivot(Vector2(0.5f, 1.0f));
    templateRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    templateRect->set_sizeDelta(Vector2(0.0f, 150.0f));
    Ref<RectTransform> viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The pivot is on the left edge, so the 18 are taken off at the right, where the scrollbar is:
    // a list 160 wide leaves a viewport of 142.
    viewportRect->set_sizeDelta(Vector2(-18.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    Ref<RectTransform> contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    contentRect->set_pivot(Vector2(0.5f, 1.0f));
    contentRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // The content is 28 high and the row 20, centred in it, which leaves 4 above and 4 below.
    contentRect->set_sizeDelta(Vector2(0.0f, 28.0f));
    Ref<RectTransform> rowRect = RectOf(row);
    SetAnchors(rowRect, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f));
    rowRect->set_sizeDelta(Vector2(0.0f, 20.0f));
    Stretch(RectOf(rowBackground));
    Ref<RectTransform> rowCheckRect = RectOf(rowCheckMark);
    SetAnchors(rowCheckRect, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
    rowCheckRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    rowCheckRect->set_anchoredPosition(Vector2(10.0f, 0.0f));
    Ref<RectTransform> rowLabelRect = RectOf(rowLabel);
    SetAnchors(rowLabelRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The left margin of 20 clears the check mark, which is 20 wide and centred 10 from the left
    // edge.
    SetOffsets(rowLabelRect, Vector2(20.0f, 1.0f), Vector2(-10.0f, -2.0f));

    // Done last: the list is complete by now, and deactivating its root hides everything under it
    // until it is needed.
    listTemplate->SetActive(false);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeScrollView(Resources resources)
{
    Ref<GameObject> root = MakeRoot(S(kScrollViewName), Vector2(200.0f, 200.0f));
    Ref<GameObject> viewport = MakeChild(S(kViewportName), root);
    Ref<GameObject> content = MakeChild(S(kContentName), viewport);

    Ref<GameObject> horizontalObject = MakeScrollbar(resources);
    horizontalObject->set_name(S(kHorizontalScrollbarName));
    AttachTo(horizontalObject, root);
    Ref<RectTransform> horizontalRect = RectOf(horizontalObject);
    SetAnchors(horizontalRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    // The pivot in the lower left corner keeps the bar inside the root, resting on its bottom
    // edge; only its height is kept, as the anchors give the width.
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));

    Ref<GameObject> verticalObject = MakeScrollbar(resources);
    verticalObject->set_name(S(kVerticalScrollbarName));
    AttachTo(verticalObject, root);
    Ref<Scrollbar> vertical = verticalObject->GetComponent<Scrollbar>();
    // As in the dropdown, the turn comes before the width is read.
    vertical->SetDirection(ScrollbarDirection::BottomToTop, true);
    Ref<RectTransform> verticalRect = RectOf(verticalObject);
    SetAnchors(verticalRect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    verticalRect->set_pivot(Vector2(1.0f, 1.0f));
    verticalRect->set_sizeDelta(Vector2(verticalRect->get_sizeDelta().x, 0.0f));

    Ref<RectTransform> viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    Ref<RectTransform> contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    // At 300 high in a viewport of 200 the content has 100 to scroll, while its width equals the
    // viewport's. The top pivot below makes a change of height grow it downwards.
    contentRect->set_sizeDelta(Vector2(0.0f, 300.0f));
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    Ref<ScrollRect> scrollRect = root->AddComponent<ScrollRect>();
    scrollRect->set_content(contentRect);
    scrollRect->set_viewport(viewportRect);
    scrollRect->set_horizontalScrollbar(horizontalObject->GetComponent<Scrollbar>());
    scrollRect->set_verticalScrollbar(vertical);
    // Each bar is hidden while its axis has nothing to scroll, and the viewport then takes over
    // its space.
    scrollRect->set_horizontalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    scrollRect->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    scrollRect->set_horizontalScrollbarSpacing(-3.0f);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);
    const Color panel = s_PanelColor;
    AddImage(root, resources.background, true, &panel);

    // As in the dropdown's list, the image added below gives the mask its shape and is not drawn
    // itself.
    Ref<Mask> mask = viewport->AddComponent<Mask>();
    mask->set_renderMaskGraphic(false);
    AddImage(viewport, resources.maskSprite, true);
    return root;
}
} // namespace TolvaEngine::UI
