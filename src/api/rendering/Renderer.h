#pragma once
// TolvaEngine.Renderer (enable, first material, sorting layer and order),
// TolvaEngine.SpriteRenderer (sprite and tint) and TolvaEngine.SortingLayer (a layer's value
// by ID). All of it is the engine's; the managed side only routes the properties.
#include "api/components/Component.h"
#include "api/rendering/Material.h"
#include "api/rendering/Sprite.h"

namespace TolvaEngine
{
class Renderer : public Component
{
    CIL_CLASS(Renderer, Component)
public:
    Renderer() {}
    // The first material as this renderer's own instance.
    CIL_METHOD(private, cilnat::Ref<Material>, GetMaterial, ());
    // Assigns the first slot.
    CIL_METHOD(private, void, SetMaterial, (cilnat::Ref<Material> m));
    CIL_METHOD(public, cilnat::Ref<Material>, get_material, ()) { return GetMaterial(); }
    CIL_METHOD(public, void, set_material, (cilnat::Ref<Material> value)) { SetMaterial(value); }
    CIL_METHOD(internal, void, set_assignedMaterial, (cilnat::Ref<Material> value)) { SetMaterial(value); }
    CIL_PROPERTY(material, get_material, set_material);
    CIL_PROPERTY(assignedMaterial, , set_assignedMaterial);

    CIL_METHOD(public, void, set_enabled, (bool value));
    CIL_METHOD(public, void, set_sortingLayerName, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, int32_t, get_sortingLayerID, ());
    CIL_METHOD(public, int32_t, get_sortingOrder, ());
    CIL_METHOD(public, void, set_sortingOrder, (int32_t value));
    CIL_PROPERTY(enabled, , set_enabled);
    CIL_PROPERTY(sortingLayerName, , set_sortingLayerName);
    CIL_PROPERTY(sortingLayerID, get_sortingLayerID, );
    CIL_PROPERTY(sortingOrder, get_sortingOrder, set_sortingOrder);
};

class SpriteRenderer : public Renderer
{
    CIL_CLASS(SpriteRenderer, Renderer)
public:
    SpriteRenderer() {}
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_sprite, ());
    CIL_METHOD(public, void, set_sprite, (cilnat::Ref<Sprite> value));
    CIL_METHOD(public, Color, get_color, ());
    CIL_METHOD(public, void, set_color, (Color value));
    CIL_PROPERTY(sprite, get_sprite, set_sprite);
    CIL_PROPERTY(color, get_color, set_color);
};

class SortingLayer : public System::Object
{
    CIL_CLASS(SortingLayer, System::Object)
public:
    // The layer's index relative to the default layer; 0 for ID 0 and unknown IDs.
    CIL_STATIC_METHOD(public, int32_t, GetLayerValueFromID, (int32_t id));

private:
    SortingLayer() {}
};
} // namespace TolvaEngine
