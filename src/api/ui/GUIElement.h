#pragma once
// The legacy screen-space GUI components: GUIElement (and its GUITexture), hit-tested by the
// GUILayer of a camera. Each member is one binding around a copy of a struct value.
#include "api/components/Camera.h"
#include "api/math/Color.h"

namespace TolvaEngine
{
class GUIElement : public Behaviour
{
    CIL_CLASS(GUIElement, Behaviour)
public:
    GUIElement() {}
    // Whether the element's screen rectangle, laid out on the whole screen, contains the point.
    CIL_METHOD(public, bool, HitTest, (Vector3 screenPosition));
};

class GUILayer : public Behaviour
{
    CIL_CLASS(GUILayer, Behaviour)
public:
    GUILayer() {}
    // The element hit at that point on this layer's camera, nearest the viewer, or null.
    CIL_METHOD(public, cilnat::Ref<GUIElement>, HitTest, (Vector3 screenPosition));
};

class GUITexture : public GUIElement
{
    CIL_CLASS(GUITexture, GUIElement)
public:
    GUITexture() {}
    CIL_METHOD(public, Color, get_color, ());
    CIL_METHOD(public, void, set_color, (Color value));
    CIL_METHOD(public, cilnat::Ref<Texture>, get_texture, ());
    CIL_METHOD(public, Rect, get_pixelInset, ());
    CIL_METHOD(public, void, set_pixelInset, (Rect value));
    CIL_PROPERTY(color, get_color, set_color);
    CIL_PROPERTY(texture, get_texture, );
    CIL_PROPERTY(pixelInset, get_pixelInset, set_pixelInset);
};
} // namespace TolvaEngine
