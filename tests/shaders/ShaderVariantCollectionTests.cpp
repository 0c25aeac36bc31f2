/*
 * Warms up collections of shader variants on a recording device and counts the draws each warm-up
 * makes. The shaders have one pass without a light mode and one ForwardBase pass, so a listed pass
 * type picks one of them. Recorded calls pile up across steps, so ClearCalls comes before a
 * warm-up whose draws are counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "../objects/transfer/ObjectTransferTestSupport.h"
#include "../objects/transfer/RegisteredClassSweep.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "serialize/transfer/TransferConformance.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/shader/Shader.h"
#include "shaders/variants/ShaderVariantCollection.h"

namespace
{
class ShaderVariantCollectionTest : public ShaderObjectTest
{
protected:
    ShaderVariantCollectionTest() { MakeErrorShader(); }
    // The walk is process-wide state, so it is taken back here to keep a later test from running
    // WalkTestList.
    ~ShaderVariantCollectionTest() override { SetPreloadedShaderCollectionsWalk(nullptr); }
    Shader* MakeWarmUpShader(const char* name)
    {
        return MakeShader(name, MakeOneSubShaderSource(name, {MakeTestPass("A", "collection vs", "collection fs"),
                                                              MakeTestPass("B", "base vs", "base fs", "ForwardBase")}));
    }
    ShaderVariantCollection* MakeCollection()
    {
        ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(Object::Produce(
            TypeOf<ShaderVariantCollection>(), TypeOf<ShaderVariantCollection>(), 0, kMemTest, kCreateObjectDefault));
        collection->Reset();
        m_Objects.push_back(collection->GetInstanceID());
        return collection;
    }
    size_t Draws() { return Device().CountCalls("DynamicVBO::DrawChunk"); }
};

// The instance IDs the test's settings list as preloaded.
std::vector<int32_t> preloaded;

// Hands on whatever object an ID names, of any class. IDs that name none are dropped here, while
// leaving out objects that are no collection is up to the visitor.
void WalkTestList(ShaderCollectionVisit visit, void* userData)
{
    for (int32_t id : preloaded)
        if (Object* object = PPtrToObject(id))
            visit(*object, userData);
}
} // namespace

TEST_F(ShaderVariantCollectionTest, ListedVariantsWarmUpOnceAndTheStoredFormConforms)
{
    Shader* shader = MakeWarmUpShader("Collected");
    ShaderVariantCollection* collection = MakeCollection();
    collection->AddVariant(shader, "", kPassAlways);
    collection->AddVariant(shader, "FOG_LINEAR  SHADOWS_ON", kPassForwardBase);
    // Both variants name the same shader, so they share one shader entry.
    EXPECT_EQ(collection->GetShaderCount(), 1);
    EXPECT_EQ(collection->GetVariantCount(), 2);
    ObjectView<ShaderVariantCollection> view(collection);
    ExpectTransferConformance(view);
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    EXPECT_NE(std::find(checked.begin(), checked.end(), "ShaderVariantCollection"), checked.end());

    Device().ClearCalls();
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(Draws(), 2u);
    Device().ClearCalls();
    collection->WarmUp();
    EXPECT_EQ(Draws(), 0u) << "a collection warms up once";
}

TEST_F(ShaderVariantCollectionTest, RemappedShaderReferencesAreWarmedUpUnderTheirNewIDs)
{
    Shader* shader = MakeWarmUpShader("Remapped");
    ShaderVariantCollection* collection = MakeCollection();
    collection->AddVariant(nullptr, "", kPassAlways);
    // Gives the null reference 0 the shader's ID and leaves others as they are, so the entry added
    // without a shader becomes one for a real shader.
    struct Functor : GenerateIDFunctor
    {
        int32_t to = 0;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id == 0 ? to : id; }
    } functor;
    functor.to = shader->GetInstanceID();
    TransferPPtrRemapper remapper(0, functor, true);
    collection->VirtualRedirectTransfer(remapper);
    Device().ClearCalls();
    collection->WarmUp();
    // The draw shows that the lookup goes by the rewritten ID and not by the 0 it was added under.
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(ShaderVariantCollectionTest, PreloadedCollectionsWarmUpInOrderAndOthersAreSkipped)
{
    Shader* shader = MakeWarmUpShader("Preloaded");
    ShaderVariantCollection* first = MakeCollection();
    first->AddVariant(shader, "", kPassAlways);
    ShaderVariantCollection* second = MakeCollection();
    second->AddVariant(shader, "", kPassForwardBase);
    second->AddVariant(shader, "", kPassAlways);
    // Between the two collections stand an ID with no object and the ID of a shader; neither may
    // stop the walk before second.
    preloaded = {first->GetInstanceID(), 424242, shader->GetInstanceID(), second->GetInstanceID()};

    Device().ClearCalls();
    WarmUpPreloadedShaderCollections();
    EXPECT_EQ(Draws(), 0u) << "nothing walks the settings yet";
    SetPreloadedShaderCollectionsWalk(&WalkTestList);
    WarmUpPreloadedShaderCollections();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());
    // One variant of first and two of second. The variant that both list is drawn twice, since
    // being warmed up is kept per collection: 1 + 2 = 3.
    EXPECT_EQ(Draws(), 3u);
    Device().ClearCalls();
    WarmUpPreloadedShaderCollections();
    EXPECT_EQ(Draws(), 0u);
}
