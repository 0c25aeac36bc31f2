// GraphicsSettings: defaults, the reset slot, the built-in setting lookup, the serialized
// form and the light flags of older data.
#include <gtest/gtest.h>

#include "camera/init/RegisterCameraClasses.h"
#include "camera/settings/GraphicsSettings.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "objects/base/ObjectModel.h"
#include "player/settings/PlayerSettings.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTreeListing.h"

namespace
{
class CameraEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            RegisterCameraClasses();
            PlayerSettings::RegisterClass();
        });
    }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new CameraEnvironment);

struct GraphicsView
{
    GraphicsView() : manager(static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0,
                                                                             kMemTest, kCreateObjectDefault))) {}
    ~GraphicsView() { DestroySingleObject(manager); }
    GraphicsView(const GraphicsView&) = delete;
    GraphicsView& operator=(const GraphicsView&) = delete;
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { manager->Transfer(transfer); }
    GraphicsSettings* manager;
};

// Writes the view, edits the written data through the tree listing's offsets.
std::vector<uint8_t> Written(GraphicsView& view, TypeTree& tree)
{
    GenerateTypeTree(view, tree);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteToBytes(view, bytes));
    return bytes;
}
} // namespace

TEST(GraphicsSettings, DefaultsAndTheBuiltinSettingLookup)
{
    GraphicsView view;
    GraphicsSettings& g = *view.manager;
    for (int type = 0; type < 8; ++type)
    {
        EXPECT_EQ(g.GetBuiltinShaderSettings(type).m_Mode, 1);
        EXPECT_EQ(g.GetBuiltinShaderSettings(type).m_Shader.m_InstanceID, 0);
    }
    g.GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = 5;
    g.GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 4;
    g.GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Mode = 7;
    EXPECT_EQ(g.GetBuiltinShaderSettings(9).m_Mode, 7);
    EXPECT_EQ(g.GetBuiltinShaderSettings(-1).m_Mode, 7);
    EXPECT_EQ(g.GetTransparencySortMode(), 0);
    EXPECT_EQ(g.GetTransparencySortAxis(), Vector3f(0, 0, 1));
    EXPECT_FALSE(g.GetLightsUseLinearIntensity());
    EXPECT_EQ(g.GetTierSettings(2).hdrMode, 0);
    EXPECT_EQ(g.GetCustomRenderPipeline(), 0);
    EXPECT_EQ(TypeOf<GraphicsSettings>()->persistentTypeID, 30);

    // The serialized order puts depth-normals (4) before motion vectors (5).
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(view, tree);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 12);
    std::vector<std::string> top;
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        top.push_back(std::string(c.GetType()) + " " + c.GetName());
    const std::vector<std::string> expected = {
        "BuiltinShaderSettings m_Deferred", "BuiltinShaderSettings m_DeferredReflections",
        "BuiltinShaderSettings m_ScreenSpaceShadows", "BuiltinShaderSettings m_LegacyDeferred",
        "BuiltinShaderSettings m_DepthNormals", "BuiltinShaderSettings m_MotionVectors",
        "BuiltinShaderSettings m_LightHalo", "BuiltinShaderSettings m_LensFlare", "vector m_AlwaysIncludedShaders",
        "vector m_PreloadedShaders", "PPtr<Material> m_SpritesDefaultMaterial", "PPtr<MonoBehaviour> m_CustomRenderPipeline",
        "int m_TransparencySortMode", "Vector3f m_TransparencySortAxis", "TierGraphicsSettings m_TierSettings_Tier1",
        "TierGraphicsSettings m_TierSettings_Tier2", "TierGraphicsSettings m_TierSettings_Tier3",
        "vector m_ShaderDefinesPerShaderCompiler", "bool m_LightsUseLinearIntensity", "bool m_LightsUseColorTemperature"};
    EXPECT_EQ(top, expected);
    int32_t mode = 0;
    memcpy(&mode, bytes.data() + 4 * 16, 4);  // "m_DepthNormals" is the fifth 16-byte record
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(RootOf(tree).FindChildByPath("m_TierSettings_Tier1").GetNode().m_ByteSize, 16);
    const TypeTreeIterator bits = RootOf(tree).FindChildByPath("m_ShaderDefinesPerShaderCompiler.Array.data.defines_Tier2");
    ASSERT_FALSE(bits.IsNull());
    EXPECT_STREQ(bits.GetType(), "fixed_bitset");
    EXPECT_STREQ(bits.Children().GetName(), "Array");
    EXPECT_STREQ(bits.Children().Children().Next().GetType(), "unsigned int");
}

TEST(GraphicsSettings, ResetToDefaultsKeepsTheReferencesAndTheAlwaysIncludedList)
{
    GraphicsView view;
    view.manager->Reset();
    // Three always-included shaders, two preloaded collections, a define entry and changed
    // values, set through the stream form.
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(view, tree);
    std::vector<uint8_t> edited(bytes.begin(), bytes.begin() + 8 * 16);
    auto put = [&edited](auto v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        edited.insert(edited.end(), p, p + sizeof(v));
    };
    put(int32_t(3));
    for (int i = 0; i < 3; ++i)
    {
        put(int32_t(100 + i));
        put(int64_t(0));
    }
    put(int32_t(2));
    for (int i = 0; i < 2; ++i)
    {
        put(int32_t(200 + i));
        put(int64_t(0));
    }
    EXPECT_EQ(edited.size(), 8u * 16 + 4 + 3 * 12 + 4 + 2 * 12);
    edited.insert(edited.end(), bytes.begin() + 8 * 16 + 8, bytes.end());
    GraphicsView loaded;
    ASSERT_TRUE(ReadFromBytes(loaded, edited));
    loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = 0;
    loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.m_InstanceID = 77;
    ASSERT_EQ(loaded.manager->GetAlwaysIncludedShaders().size(), 3u);
    ASSERT_EQ(loaded.manager->GetPreloadedShaders().size(), 2u);
    loaded.manager->ResetWithDefaults();
    EXPECT_EQ(loaded.manager->GetAlwaysIncludedShaders().size(), 3u);
    EXPECT_TRUE(loaded.manager->GetPreloadedShaders().empty());
    EXPECT_EQ(loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode, 1);
    EXPECT_EQ(loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.m_InstanceID, 77);
    ExpectTransferConformance(loaded);
}

TEST(GraphicsSettings, DataOfVersionTenLoadsWithBothLightFlagsOff)
{
    GraphicsView view;
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(view, tree);
    // The two light flags are the last two bytes.
    bytes[bytes.size() - 2] = 1;
    bytes[bytes.size() - 1] = 1;
    for (int16_t version : {int16_t(12), int16_t(11), int16_t(10)})
    {
        tree.m_Nodes[0].m_Version = version;
        GraphicsView loaded;
        ASSERT_TRUE(ReadFromBytesConverting(loaded, tree, bytes));
        EXPECT_EQ(loaded.manager->GetLightsUseLinearIntensity(), version > 10) << version;
        EXPECT_EQ(loaded.manager->GetLightsUseColorTemperature(), version > 10) << version;
    }
}

TEST(GraphicsSettings, TransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    EXPECT_NE(std::find(checked.begin(), checked.end(), "GraphicsSettings"), checked.end());
}
