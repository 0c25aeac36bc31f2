// QualitySettings: the default levels, the load-time checks, the serialized form and the
// conversions of older data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTreeListing.h"

namespace
{
class GraphicsEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializeObjectModel(&RegisterGraphicsClasses); }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

// The manager as a record, so the record helpers and the conformance harness apply.
struct QualityView
{
    QualityView() : manager(static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0,
                                                                           kMemTest, kCreateObjectDefault))) {}
    ~QualityView() { DestroySingleObject(manager); }
    QualityView(const QualityView&) = delete;
    QualityView& operator=(const QualityView&) = delete;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { manager->Transfer(transfer); }
    QualitySettings* manager;
};

// Data of older versions: the per-platform defaults (version 4 and older) and the six
// named records (version 3 and older).
struct OldQualitySettings
{
    int version = 4;
    int32_t current = 0;
    std::vector<QualitySetting> levels;
    int32_t mobile = 1;
    std::vector<QualitySetting> named = std::vector<QualitySetting>(6);
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        int32_t standalone = 3, editor = 5;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        if (version <= 3)
        {
            const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            for (int i = 0; i < 6; ++i)
                transfer.Transfer(named[size_t(i)], names[i]);
        }
    }
};
} // namespace

TEST(QualitySettings, ResetBuildsTheSixDefaultLevelsWithUltraCurrent)
{
    QualityView view;
    QualitySettings& q = *view.manager;
    EXPECT_TRUE(q.GetQualityLevels().empty());
    q.Reset();
    ASSERT_EQ(q.GetQualityLevels().size(), 6u);
    EXPECT_EQ(q.GetCurrentIndex(), 5);
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    const float distances[] = {15, 20, 20, 40, 70, 150};
    const int32_t budgets[] = {4, 16, 64, 256, 1024, 4096};
    const int32_t blend[] = {1, 2, 2, 2, 4, 4};
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& l = q.GetQualityLevels()[i];
        EXPECT_STREQ(l.name.c_str(), names[i]);
        EXPECT_EQ(l.shadowDistance, distances[i]);
        EXPECT_EQ(l.particleRaycastBudget, budgets[i]);
        EXPECT_EQ(l.blendWeights, blend[i]);
        EXPECT_EQ(l.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(l.shadowCascade4Split, Vector3f(0.06666667f, 0.2f, 0.46666667f));
    }
    EXPECT_EQ(q.GetCurrent().lodBias, 2.0f);
    EXPECT_EQ(q.GetQualityLevels()[3].vSyncCount, 1);
    EXPECT_TRUE(q.GetQualityLevels()[3].billboardsFaceCameraPosition);
    EXPECT_FALSE(q.GetQualityLevels()[3].softParticles);
    q.SetShadowDistance(-3.0f);
    EXPECT_EQ(q.GetShadowDistance(), 0.0f);
}

TEST(QualitySettings, LoadedValuesAreClampedAndAnEmptyListGetsTheHighLevel)
{
    QualityView view;
    QualitySettings& q = *view.manager;
    q.CheckConsistency();
    ASSERT_EQ(q.GetQualityLevels().size(), 1u);
    EXPECT_STREQ(q.GetQualityLevels()[0].name.c_str(), "High");
    EXPECT_EQ(q.GetCurrentIndex(), 0);

    struct Case
    {
        int32_t cascades, antiAliasing, blend;
        float lodBias;
        int32_t expectCascades, expectAntiAliasing, expectBlend;
        float expectLodBias;
    };
    const Case cases[] = {
        {3, 3, 3, 0.0f, 2, 2, 2, 0.01f},
        {0, 5, 0, std::numeric_limits<float>::quiet_NaN(), 1, 4, 1, 0.01f},
        {9, 16, 7, 0.5f, 4, 8, 4, 0.5f},
        {4, 1, 4, 0.011f, 4, 0, 4, 0.011f},
    };
    for (const Case& c : cases)
    {
        QualityView v;
        QualitySetting level;
        level.shadowCascades = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.blendWeights = c.blend;
        level.lodBias = c.lodBias;
        level.pixelLightCount = -2;
        level.shadows = 7;
        level.textureQuality = 11;
        level.maximumLODLevel = -1;
        level.shadowDistance = -1.0f;
        OldQualitySettings stored;
        stored.version = 5;
        stored.levels = {level};
        stored.current = 4;
        TypeTree tree;
        GenerateTypeTree(stored, tree);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(stored, bytes));
        ASSERT_TRUE(ReadFromBytesConverting(v, tree, bytes));
        v.manager->CheckConsistency();
        const QualitySetting& l = v.manager->GetQualityLevels().at(0);
        EXPECT_EQ(l.shadowCascades, c.expectCascades) << c.cascades;
        EXPECT_EQ(l.antiAliasing, c.expectAntiAliasing) << c.antiAliasing;
        EXPECT_EQ(l.blendWeights, c.expectBlend) << c.blend;
        EXPECT_EQ(l.lodBias, c.expectLodBias);
        EXPECT_EQ(l.pixelLightCount, 0);
        EXPECT_EQ(l.shadows, 2);
        EXPECT_EQ(l.textureQuality, 10);
        EXPECT_EQ(l.maximumLODLevel, 0);
        EXPECT_EQ(l.shadowDistance, 0.0f);
        EXPECT_EQ(v.manager->GetCurrentIndex(), 0);
    }
}

TEST(QualitySettings, SerializedFormInTheStoredOrder)
{
    QualityView view;
    view.manager->Reset();
    TypeTree tree;
    GenerateTypeTree(view, tree);
    const std::vector<std::string> listing = FlattenTree(tree);
    ASSERT_EQ(listing.size(), 39u);
    EXPECT_EQ(listing[0], "0 QualitySettings Base");
    EXPECT_EQ(listing[1], "1 int m_CurrentQuality");
    EXPECT_EQ(listing[2], "1 vector m_QualitySettings A");
    EXPECT_EQ(listing[5], "3 QualitySetting data");
    EXPECT_EQ(listing[6], "4 string name");
    EXPECT_EQ(listing.back(), "1 int m_StrippedMaximumLODLevel");
    std::vector<std::string> levelFields;
    for (const std::string& line : listing)
        if (line.rfind("4 ", 0) == 0)
            levelFields.push_back(line.substr(line.rfind(' ') + 1) == "A" ? line : line.substr(line.rfind(' ') + 1));
    const std::vector<std::string> expected = {"name", "pixelLightCount", "shadows", "shadowResolution", "shadowProjection",
        "shadowCascades", "shadowDistance", "shadowNearPlaneOffset", "shadowCascade2Split", "shadowCascade4Split",
        "shadowmaskMode", "blendWeights", "textureQuality", "anisotropicTextures", "antiAliasing", "softParticles",
        "softVegetation", "realtimeReflectionProbes", "4 bool billboardsFaceCameraPosition A", "vSyncCount", "lodBias",
        "maximumLODLevel", "particleRaycastBudget", "asyncUploadTimeSlice", "asyncUploadBufferSize",
        "resolutionScalingFixedDPIFactor"};
    EXPECT_EQ(levelFields, expected);
    const TypeTreeIterator level = RootOf(tree).FindChildByPath("m_QualitySettings.Array.data");
    EXPECT_EQ(level.GetNode().m_Version, 2);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 5);
    EXPECT_EQ(level.FindChildByPath("softVegetation").GetNode().m_MetaFlag & kMetaHideInEditor, kMetaHideInEditor);
    EXPECT_NE(level.FindChildByPath("shadowCascade4Split").GetNode().m_MetaFlag & kMetaVectorValue, 0u);
    ExpectTransferConformance(view);
}

TEST(QualitySettings, OlderDataIsConverted)
{
    // Version 4 with six levels: the default names, and the mobile default as the current level.
    {
        OldQualitySettings stored;
        stored.levels.resize(6);
        stored.levels[2].name = "Custom";
        stored.levels[2].pixelLightCount = 3;
        TypeTree tree;
        GenerateTypeTree(stored, tree);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(stored, bytes));
        QualityView view;
        ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
        ASSERT_EQ(view.manager->GetQualityLevels().size(), 6u);
        EXPECT_STREQ(view.manager->GetQualityLevels()[2].name.c_str(), "Medium");
        EXPECT_EQ(view.manager->GetQualityLevels()[2].pixelLightCount, 3);
        EXPECT_EQ(view.manager->GetCurrentIndex(), 1);
    }
    // Versions 3 and 2: the six named records replace the list; version 2 also turns the
    // shadow projection off.
    for (int version : {3, 2})
    {
        OldQualitySettings stored;
        stored.version = version;
        stored.levels.resize(2);
        for (size_t i = 0; i < 6; ++i)
            stored.named[i].pixelLightCount = int32_t(10 + i);
        stored.named[4].name = "Pretty";
        TypeTree tree;
        GenerateTypeTree(stored, tree);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(stored, bytes));
        QualityView view;
        ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
        const auto& levels = view.manager->GetQualityLevels();
        ASSERT_EQ(levels.size(), 6u);
        EXPECT_EQ(levels[5].pixelLightCount, 15);
        EXPECT_STREQ(levels[4].name.c_str(), "Pretty");
        EXPECT_EQ(levels[5].shadowProjection, version == 2 ? 0 : 1);
    }
}

TEST(QualitySettings, TransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    EXPECT_NE(std::find(checked.begin(), checked.end(), "QualitySettings"), checked.end());
    EXPECT_EQ(TypeOf<QualitySettings>()->persistentTypeID, 47);
}
