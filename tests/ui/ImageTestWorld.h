#pragma once
// The images, masks and effects tests: image graphics on new UI objects, sprites made from
// textures, materials of a bare shader that carry the stencil properties, and reads of the
// native canvas renderer a graphic hands its results to.
#include "UITestWorld.h"

#include <vector>

#include "api/rendering/Sprite.h"
#include "NativeCanvasReads.h"
#include "ui/core/Image.h"
#include "ui/core/Mask.h"
#include "ui/core/MeshEffects.h"
#include "ui/core/RawImage.h"
#include "ui/core/RectMask2D.h"
#include "ui/core/StencilMaterialCache.h"

namespace UITests
{
// An image whose geometry a test can generate into its own helper.
class TestImage : public Image
{
    CIL_CLASS(TestImage, Image)
public:
    TestImage() {}
    CIL_METHOD(public, void, Populate, (Ref<VertexHelper> vh)) { OnPopulateMesh(vh); }
    CIL_METHOD(public, void, Apply, ()) { ApplyMaterial(); }
};

class TestRawImage : public RawImage
{
    CIL_CLASS(TestRawImage, RawImage)
public:
    TestRawImage() {}
    CIL_METHOD(public, void, Populate, (Ref<VertexHelper> vh)) { OnPopulateMesh(vh); }
};

// One vertex as the tests compare it.
struct Vert
{
    float x, y, u, v;
};

class ImageTest : public UITest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A UI object (rect transform and canvas renderer) under the parent with a component of T,
    // its rect (0, 0, width, height).
    template<class T>
    Ref<T> NewUI(const char* name, Ref<TolvaEngine::Transform> parent, float width = 100.0f, float height = 100.0f)
    {
        return Add<T>(Ref<Component>(NewUIRect(name, parent, width, height)));
    }
    Ref<TolvaEngine::RectTransform> NewUIRect(const char* name, Ref<TolvaEngine::Transform> parent, float width, float height);

    // A readable RGBA texture, destroyed after the test.
    Ref<Texture2D> NewTexture(int32_t width, int32_t height);
    // A sprite of the whole texture, or of the rectangle, with the border (left, bottom, right, top).
    Ref<Sprite> NewSprite(Ref<Texture2D> texture, float pixelsPerUnit = 100.0f, Vector4 border = Vector4(0, 0, 0, 0));
    // A material of a bare shader; with stencil it carries the six stencil properties and the
    // alpha-clip one.
    Ref<Material> NewMaterial(const char* name, bool stencil = true);
    void Keep(Ref<TolvaEngine::Object> object) { m_Assets.push_back(object); }

public:
    // The state the graphic's canvas renderer was handed.
    static UINative::RendererState Renderer(Ref<Graphic> graphic);
    static std::vector<Vert> Vertices(Ref<VertexHelper> vh);
    // The stencil settings of a material: reference, operation, comparison, read mask, write
    // mask, colour mask.
    static std::vector<int32_t> StencilOf(Ref<Material> material);
    static std::vector<std::string> WarningLogs();

private:
    std::vector<Ref<TolvaEngine::Object>> m_Assets;
};
} // namespace UITests
