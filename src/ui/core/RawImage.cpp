#include "ui/core/RawImage.h"

#include <cmath>

namespace TolvaEngine::UI
{
using cilnat::Ref;

RawImage::RawImage()
{
    m_UVRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    set_legacyMeshGeneration(false);
}

void RawImage::set_texture(Ref<Texture> value)
{
    if (TolvaEngine::Object::op_Equality(m_Texture, value))
        return;
    m_Texture = value;
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (Rect::op_Equality(m_UVRect, value))
        return;
    m_UVRect = value;
    MarkVerticesDirty();
}

// Without a texture of its own the quad follows the material's main texture (whether there is
// one, and its size), so a new material can mean new vertices as well.
void RawImage::set_material(Ref<Material> value)
{
    const Ref<Texture> before = DrawnTexture();
    MaskableGraphic::set_material(value);
    if (DrawnTexture().Get() != before.Get())
        MarkVerticesDirty();
}

Ref<Texture> RawImage::DrawnTexture()
{
    if (m_Texture != nullptr)
        return m_Texture;
    Ref<Material> material = get_material();
    if (material != nullptr)
        if (Ref<Texture> texture = material->get_mainTexture(); texture != nullptr)
            return texture;
    return nullptr;
}

Ref<Texture> RawImage::get_mainTexture()
{
    Ref<Texture> texture = DrawnTexture();
    return texture != nullptr ? texture : Ref<Texture>(s_SharedWhiteTexture.Get());
}

void RawImage::SnapToNativeSize()
{
    Ref<Texture> texture = DrawnTexture();
    if (texture == nullptr)
        return;
    const float w = float(std::nearbyint(float(texture->get_width()) * m_UVRect.get_width()));
    const float h = float(std::nearbyint(float(texture->get_height()) * m_UVRect.get_height()));
    Ref<RectTransform> rect = get_rectTransform();
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(w, h));
}

void RawImage::OnPopulateMesh(Ref<VertexHelper> vh)
{
    Ref<Texture> texture = DrawnTexture();
    vh->Clear();
    if (texture == nullptr)
        return;
    const Rect r = PixelAdjustedRect();
    const float xMin = r.get_x(), yMin = r.get_y(), xMax = r.get_x() + r.get_width(), yMax = r.get_y() + r.get_height();
    const Vector2 texel = texture->get_texelSize();
    const float sx = float(texture->get_width()) * texel.x;
    const float sy = float(texture->get_height()) * texel.y;
    const float u0 = m_UVRect.get_xMin() * sx, u1 = m_UVRect.get_xMax() * sx;
    const float v0 = m_UVRect.get_yMin() * sy, v1 = m_UVRect.get_yMax() * sy;
    vh->AddVertex(Vector3(xMin, yMin, 0.0f), Color32::op_Implicit(get_color()), Vector2(u0, v0));
    vh->AddVertex(Vector3(xMin, yMax, 0.0f), Color32::op_Implicit(get_color()), Vector2(u0, v1));
    vh->AddVertex(Vector3(xMax, yMax, 0.0f), Color32::op_Implicit(get_color()), Vector2(u1, v1));
    vh->AddVertex(Vector3(xMax, yMin, 0.0f), Color32::op_Implicit(get_color()), Vector2(u1, v0));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}
} // namespace TolvaEngine::UI
