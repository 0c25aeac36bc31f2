#pragma once
// TolvaEngine.UI.RawImage: draws any texture, not a sprite, as one quad showing a chosen
// rectangle of the texture's uv space. Without a texture it draws nothing.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/SerializeField.h"
#include "ui/core/MaskableGraphic.h"

namespace TolvaEngine::UI
{
class RawImage : public MaskableGraphic
{
    CIL_CLASS(RawImage, MaskableGraphic)
public:
    CIL_FIELD(private, cilnat::Ref<Texture>, m_Texture, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Tex")>);
    CIL_FIELD(private, Rect, m_UVRect, TolvaEngine::SerializeField);

public:
    RawImage();

    CIL_METHOD(public, cilnat::Ref<Texture>, get_texture, ()) { return m_Texture; }
    CIL_METHOD(public, void, set_texture, (cilnat::Ref<Texture> value));
    CIL_METHOD(public, Rect, get_uvRect, ()) { return m_UVRect; }
    CIL_METHOD(public, void, set_uvRect, (Rect value));
    CIL_PROPERTY(texture, get_texture, set_texture);
    CIL_PROPERTY(uvRect, get_uvRect, set_uvRect);

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Texture>, get_mainTexture, ());
    CIL_OVERRIDE_METHOD(public, void, set_material, (cilnat::Ref<Material> value));
    CIL_OVERRIDE_METHOD(public, void, SnapToNativeSize, ());
    CIL_OVERRIDE_METHOD(protected, void, OnPopulateMesh, (cilnat::Ref<VertexHelper> vh));

private:
    // The texture drawn: its own, else its material's main texture. Unlike mainTexture this
    // has no white fallback, so a raw image without a texture draws nothing.
    cilnat::Ref<Texture> DrawnTexture();
};
} // namespace TolvaEngine::UI
