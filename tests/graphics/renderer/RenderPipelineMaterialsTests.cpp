// Default materials from the render pipeline asset: which method each kind asks, what a
// missing pipeline, a missing method or a non-material answer give, and kinds that never ask.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/renderer/RenderPipelineMaterials.h"
#include "graphics/textures/Texture2D.h"
#include "shaders/material/Material.h"

namespace
{
// The asset's script: a method name to the object it returns (absent: no such method).
class FakePipelineCalls : public RenderPipelineManagedCalls
{
public:
    Object* CallObjectMethod(Object& asset, const char* methodName) override
    {
        asked.push_back(methodName);
        assets.push_back(asset.GetInstanceID());
        auto it = methods.find(methodName);
        return it != methods.end() ? PPtrToObject(it->second) : nullptr;
    }
    std::map<std::string, int32_t> methods;
    std::vector<std::string> asked;
    std::vector<int32_t> assets;
};

class RenderPipelineMaterialsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRenderPipelineManagedCalls(&calls);
        material = Make<Material>();
        asset = Make<Texture2D>();
        for (int32_t kind = 0; kind <= 7; ++kind)
            calls.methods[GetDefaultMaterialMethodName(kind)] = material->GetInstanceID();
    }
    void TearDown() override
    {
        SetRenderPipelineManagedCalls(nullptr);
        SetCurrentRenderPipelineAsset(0);
        for (Object* object : objects)
            DestroySingleObject(object);
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        objects.push_back(object);
        return object;
    }

    FakePipelineCalls calls;
    Material* material = nullptr;
    Object* asset = nullptr;
    std::vector<Object*> objects;
};
} // namespace

TEST_F(RenderPipelineMaterialsTest, EachKindAsksItsMethodOfThePipelineAsset)
{
    const char* expected[] = {"GetDefaultMaterial", "GetDefaultParticleMaterial", "GetDefaultLineMaterial",
                              "GetDefaultTerrainMaterial", "GetDefaultUIMaterial", "GetDefaultUIOverdrawMaterial",
                              "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial"};
    // Without a pipeline nothing is asked and every kind answers none.
    for (int32_t kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(kind), nullptr);
    SetCurrentRenderPipelineAsset(123455);
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(0), nullptr) << "a pipeline that cannot be produced";
    EXPECT_TRUE(calls.asked.empty());

    SetCurrentRenderPipelineAsset(asset->GetInstanceID());
    for (int32_t kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(kind), material) << kind;
    EXPECT_EQ(calls.asked, std::vector<std::string>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(calls.assets, std::vector<int32_t>(8, asset->GetInstanceID()));

    // Other kinds never reach the settings or the script.
    calls.asked.clear();
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(8), nullptr);
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(-1), nullptr);
    EXPECT_TRUE(calls.asked.empty());
}

TEST_F(RenderPipelineMaterialsTest, MissingMethodsAndOtherAnswersGiveNone)
{
    SetCurrentRenderPipelineAsset(asset->GetInstanceID());
    calls.methods.erase("GetDefault2DMaterial");
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(7), nullptr);
    for (int32_t kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(kind), material) << kind;

    // An answer that is not a material is no answer; nothing is cached between queries.
    calls.methods["GetDefaultUIMaterial"] = asset->GetInstanceID();
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(4), nullptr);
    Material* other = Make<Material>();
    calls.methods["GetDefaultUIMaterial"] = other->GetInstanceID();
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(4), other);

    // The Null calls (no scripting) answer none.
    SetRenderPipelineManagedCalls(nullptr);
    EXPECT_EQ(GetDefaultMaterialFromRenderPipeline(0), nullptr);
}

// A material's default asks the pipeline first and keeps the Standard material when the
// pipeline gives none.
TEST_F(RenderPipelineMaterialsTest, TheDefaultMaterialIsThePipelinesWhenItGivesOne)
{
    Material::SetPipelineDefaultMaterialFunction(&GetDefaultMaterialFromRenderPipeline);
    Material* standard = Material::GetDefaultStandardMaterial();
    struct Case
    {
        const char* name;
        bool pipeline;
        bool answersMaterial;
        bool hasMethod;
        bool expectPipeline;
    };
    const Case cases[] = {
        {"no pipeline", false, true, true, false},
        {"pipeline material", true, true, true, true},
        {"not a material", true, false, true, false},
        {"no method", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetCurrentRenderPipelineAsset(c.pipeline ? asset->GetInstanceID() : 0);
        calls.methods.clear();
        if (c.hasMethod)
            calls.methods["GetDefaultMaterial"] = c.answersMaterial ? material->GetInstanceID() : asset->GetInstanceID();
        EXPECT_EQ(Material::GetDefaultMaterial(), c.expectPipeline ? material : standard);
    }
    Material::SetPipelineDefaultMaterialFunction(nullptr);
    SetCurrentRenderPipelineAsset(0);
    EXPECT_EQ(Material::GetDefaultMaterial(), standard);
}
