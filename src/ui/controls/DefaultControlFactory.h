#pragma once
// TolvaEngine.UI.DefaultControlFactory: builds the standard controls as ready game-object
// hierarchies (panel, button, text, image, raw image, slider, scrollbar, toggle, input field,
// dropdown and scroll view) with their default sizes, sprites, colours and references. Each
// operation returns the control's root, not yet parented; every object made carries a
// RectTransform.
#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Sprite.h"
#include "api/bindings/Marshalling.h"
#include "cilnat/Class.h"

namespace TolvaEngine::UI
{
class Image;
class Selectable;
class Text;

class DefaultControlFactory : public System::Object
{
    CIL_CLASS(DefaultControlFactory, System::Object)
public:
    // The sprites the controls are drawn with.
    struct Resources
    {
        CIL_VALUE_TYPE(Resources)
        CIL_FIELD(public, cilnat::Ref<Sprite>, standard);
        CIL_FIELD(public, cilnat::Ref<Sprite>, background);
        CIL_FIELD(public, cilnat::Ref<Sprite>, fieldBackground);
        CIL_FIELD(public, cilnat::Ref<Sprite>, knob);
        CIL_FIELD(public, cilnat::Ref<Sprite>, checkmark);
        CIL_FIELD(public, cilnat::Ref<Sprite>, arrow);
        CIL_FIELD(public, cilnat::Ref<Sprite>, maskSprite);

    public:
        // Sprite references never cross to native code.
        struct Record
        {
            void* standard;
        };
        using Marshal = api::FieldMarshalling<&Resources::standard, &Record::standard>;
    };

    CIL_STATIC_FIELD(private, Vector2, s_ThickSize);
    CIL_STATIC_FIELD(private, Vector2, s_ThinSize);
    CIL_STATIC_FIELD(private, Vector2, s_ImageSize);
    CIL_STATIC_FIELD(private, Color, s_SelectableColor);
    CIL_STATIC_FIELD(private, Color, s_PanelColor);
    CIL_STATIC_FIELD(private, Color, s_TextColor);

    CIL_CLASS_CONSTRUCTOR();

    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakePanel, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeButton, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeText, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeImage, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeRawImage, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeSlider, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeScrollbar, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeToggle, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeInputField, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeDropdown, (Resources resources));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeScrollView, (Resources resources));

    // Building blocks.
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeRoot, (cilnat::Ref<System::String> name, Vector2 size));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, MakeChild, (cilnat::Ref<System::String> name, cilnat::Ref<GameObject> parent));
    // Parents the child without keeping its world position and gives it the parent's layer,
    // all the way down; a null parent changes nothing.
    CIL_STATIC_METHOD(public, void, AttachTo, (cilnat::Ref<GameObject> child, cilnat::Ref<GameObject> parent));
    CIL_STATIC_METHOD(public, void, SetLayerDeep, (cilnat::Ref<GameObject> gameObject, int32_t layer));
    CIL_STATIC_METHOD(private, void, ApplyTextDefaults, (cilnat::Ref<Text> text));
    // Every control keeps the default colour block; the greys are worked out and not kept.
    CIL_STATIC_METHOD(private, void, ApplyColorTransitionDefaults, (cilnat::Ref<Selectable> selectable));

private:
    DefaultControlFactory() {}
};
} // namespace TolvaEngine::UI
