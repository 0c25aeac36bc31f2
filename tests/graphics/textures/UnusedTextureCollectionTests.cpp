// Textures and meshes in the unused-asset collection: the classes that hold no references
// are marked without being scanned, and a texture lives exactly as long as something that
// survives refers to it.
#include <gtest/gtest.h>

#include <vector>

#include "ShaderObjectTestSupport.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/rendertextures/CustomRenderTexture.h"
#include "graphics/rendertextures/LowerResBlitTexture.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/type/NoReferencesAttribute.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"

namespace
{
TEST(UnusedTextureCollection, TexturesAndMeshesCarryTheNoReferencesAttributeThemselves)
{
    const struct
    {
        const RuntimeTypeInfo* type;
        bool inSet;
    } rows[] = {
        {TypeOf<Texture>(), true},
        {TypeOf<Texture2D>(), true},
        {TypeOf<Cubemap>(), true},
        {TypeOf<Texture2DArray>(), true},
        {TypeOf<Texture3D>(), true},
        {TypeOf<RenderTexture>(), true},
        {TypeOf<LowerResBlitTexture>(), true},
        {TypeOf<Mesh>(), true},
        // Derived without the attribute: it draws with a material, which must be followed.
        {TypeOf<CustomRenderTexture>(), false},
        {TypeOf<Material>(), false},
        {TypeOf<MeshRenderer>(), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.inSet, HasNoReferencesAttribute(row.type)) << row.type->className;
}

template<class T>
T* MakeAsset()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
    object->SetIsPersistent(true);
    return object;
}

bool Alive(int32_t id) { return PPtrToObject(id) != nullptr; }

void DestroyIfAlive(int32_t id)
{
    if (Object* object = PPtrToObject(id))
    {
        object->SetIsPersistent(false);
        DestroySingleObject(object);
    }
}

// A texture that a scene renderer's material uses survives; the same kind of texture that
// nothing refers to is destroyed, and so are a material no renderer uses and its texture.
class UnusedTextureCollectionTest : public ShaderObjectTest
{
protected:
    Material* MakeTexturedMaterial(Texture2D* texture)
    {
        if (m_Shader == nullptr)
        {
            SerializedShader source = MakeOneSubShaderSource("Test/Textured", {MakeTestPass("A", "textured vs", "textured fs")});
            source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_MainTex", 4));
            m_Shader = MakeShader("Test/Textured", source);
            m_Shader->SetHideFlags(32); // the collection must not take the shader of later rows
        }
        Material* material = Material::CreateMaterial(m_Shader, 0);
        material->SetIsPersistent(true);
        material->SetTexture(GetPropertyID("_MainTex"), texture);
        return material;
    }
    Shader* m_Shader = nullptr;
};

TEST_F(UnusedTextureCollectionTest, ATextureLivesWhileASceneRenderersMaterialUsesIt)
{
    Texture2D* used = MakeAsset<Texture2D>();
    Texture2D* unused = MakeAsset<Texture2D>();
    Texture2D* onDroppedMaterial = MakeAsset<Texture2D>();
    Material* material = MakeTexturedMaterial(used);
    ASSERT_EQ(material->GetTexture(GetPropertyID("_MainTex")), used);
    Material* dropped = MakeTexturedMaterial(onDroppedMaterial);

    GameObject* scene = CreateGameObjectWithComponents("Scene", true, {"Transform", "MeshRenderer"});
    MeshRenderer* renderer = scene->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(1);
    renderer->SetMaterialAt(0, material->GetInstanceID());

    const struct
    {
        int32_t id;
        bool survives;
    } rows[] = {{used->GetInstanceID(), true},
                {material->GetInstanceID(), true},
                {unused->GetInstanceID(), false},
                {dropped->GetInstanceID(), false},
                {onDroppedMaterial->GetInstanceID(), false},
                {scene->GetInstanceID(), true}};
    UnloadUnusedAssets(false);
    for (const auto& row : rows)
        EXPECT_EQ(row.survives, Alive(row.id)) << "instance " << row.id;

    const int32_t sceneID = scene->GetInstanceID();
    DestroyObjectChecked(scene);
    for (const auto& row : rows)
        if (row.id != sceneID)
            DestroyIfAlive(row.id);
}
} // namespace
