/*
 * Builds the UI objects, textures, sprites and materials the image tests need, and reads back the
 * vertices, stencil values and renderer state that graphics produce. Textures, sprites, shaders
 * and materials made here are put in one asset list through Keep. TearDown empties that list, so a
 * test that makes an asset by other means has to call Keep itself. The readers return plain
 * values, which tests can compare without holding on to the helper or material.
 */
#include "ImageTestWorld.h"

#include "api/objects/GameObject.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace UITests
{
namespace
{
// A namespace-scope object, so the callback is handed over during static initialisation, before a
// test body runs.
const EngineTests::TestScripts gImageScripts([](cilnat::ImageBuilder& image) {
    image.Class<TestImage>("UITests", "TestImage");
    image.Class<TestRawImage>("UITests", "TestRawImage");
});
} // namespace

void ImageTest::SetUp()
{
    UITest::SetUp();
    UINative::EnsurePropertyNames();
}

void ImageTest::TearDown()
{
    StencilMaterialCache::ReleaseAll();
    UITest::TearDown();
    // The assets go after the base teardown, so they still exist while it runs. Keep stores
    // whatever it is given, hence the null check.
    for (Ref<TolvaEngine::Object>& asset : m_Assets)
        if (asset != nullptr)
            TolvaEngine::Object::DestroyImmediate(asset);
    m_Assets.clear();
}

Ref<TolvaEngine::RectTransform> ImageTest::NewUIRect(const char* name, Ref<TolvaEngine::Transform> parent, float width, float height)
{
    ::GameObject* go = NewObject(name, {"RectTransform", "CanvasRenderer"});
    Ref<TolvaEngine::GameObject> managed =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
    // The cast relies on "RectTransform" being in the component list above.
    Ref<TolvaEngine::RectTransform> rect = cilnat::Cast<TolvaEngine::RectTransform>(managed->get_transform());
    // A null parent leaves the object at the root; false keeps its local values instead of its
    // world position.
    if (parent.Get() != nullptr)
        rect->SetParent(parent, false);
    SetRectSize(rect, width, height);
    return rect;
}

Ref<Texture2D> ImageTest::NewTexture(int32_t width, int32_t height)
{
    Ref<Texture2D> texture = cilnat::NewObject<Texture2D>(width, height);
    Keep(texture);
    return texture;
}

Ref<Sprite> ImageTest::NewSprite(Ref<Texture2D> texture, float pixelsPerUnit, Vector4 border)
{
    const Rect rect(0.0f, 0.0f, float(texture->get_width()), float(texture->get_height()));
    Ref<Sprite> sprite = Sprite::Create(texture, rect, Vector2(0.5f, 0.5f), pixelsPerUnit, 0, SpriteMeshType::FullRect, border);
    Keep(sprite);
    return sprite;
}

Ref<Material> ImageTest::NewMaterial(const char* name, bool stencil)
{
    // The material refers to this shader, so both are kept until TearDown.
    Ref<TolvaEngine::Shader> managedShader = Ref<TolvaEngine::Shader>::FromObject(UINative::NewBareShader(name));
    Keep(managedShader);
    Ref<Material> material = cilnat::NewObject<Material>(managedShader);
    material->set_name(Str(name));
    Keep(material);
    // A shader without compiled passes has the properties its materials were given.
    material->SetFloat(Str("_Color"), 1.0f);
    if (stencil)
        for (const char* property : {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask",
                                     "_UseUIAlphaClip"})
            material->SetInt(Str(property), 0);
    return material;
}

UINative::RendererState ImageTest::Renderer(Ref<Graphic> graphic)
{
    return UINative::ReadRenderer(graphic->get_canvasRenderer().Object());
}

std::vector<Vert> ImageTest::Vertices(Ref<VertexHelper> vh)
{
    std::vector<Vert> verts;
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
    {
        UIVertex v{};
        vh->ReadVertex(v, i);
        verts.push_back({v.position.x, v.position.y, v.uv0.x, v.uv0.y});
    }
    return verts;
}

std::vector<int32_t> ImageTest::StencilOf(Ref<Material> material)
{
    std::vector<int32_t> values;
    // Same order as the first six properties NewMaterial sets; tests compare by position.
    for (const char* property : {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"})
        values.push_back(int32_t(material->GetFloat(Str(property))));
    return values;
}

std::vector<std::string> ImageTest::WarningLogs()
{
    std::vector<std::string> warnings;
    for (const auto& log : Record().logs)
        if (log.type == 2)
            warnings.push_back(log.text);
    return warnings;
}
} // namespace UITests
