// QualitySettings: the default levels, the load-time checks, the serialized form and the
// conversions of older data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/device/GfxDeviceServices.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/GraphicsRenderBufferServices.h"
#include "graphics/textures/Texture.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/ShellScriptServices.h"
#include "player/settings/PlayerSettings.h"
#include "player/services/RenderBufferServices.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTreeListing.h"

namespace
{
// The manager as a record, so the record helpers and the conformance harness apply.
struct QualityView
{
    // Produces the manager without resetting it, so its list of levels is empty until a test calls
    // Reset, loads data or checks consistency.
    QualityView() : manager(static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0,
                                                                           kMemTest, kCreateObjectDefault))) {}
    // The view owns the manager. Copying is deleted below because two views would destroy the same
    // object.
    ~QualityView() { DestroySingleObject(manager); }
    QualityView(const QualityView&) = delete;
    QualityView& operator=(const QualityView&) = delete;
    // The records of older data return the same name, so their type trees describe the class the
    // manager is loaded from.
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { manager->Transfer(transfer); }
    QualitySettings* manager;
};

// Data of older versions: the per-platform defaults (version 4 and older) and the six
// named records (version 3 and older).
struct OldQualitySettings
{
    // Goes into the type tree and also decides which fields are written: the six named records
    // appear only up to version 3, the platform defaults in every version.
    int version = 4;
    int32_t current = 0;
    std::vector<QualitySetting> levels;
    int32_t mobile = 1;
    // Must keep six entries, one for each name in Transfer.
    std::vector<QualitySetting> named = std::vector<QualitySetting>(6);
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        // Both differ from the mobile default of 1, so a test that sees level 1 after loading
        // knows which of the three was taken.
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

// A level of version 1 kept the vertical sync as a flag; version 2 has the count.
template<int Version>
struct SyncLevel
{
    // The flag is written in both versions, so a version 2 level can carry a flag and a count that
    // disagree.
    bool syncToVBL = false;
    int32_t vSyncCount = 0;
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(Version);
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads the one-byte flag, so that the count after it starts on an aligned position.
        transfer.Align();
        // In version 1 the count is missing from the type tree altogether, so a loaded count can
        // only come from the flag.
        if constexpr (Version >= 2)
            transfer.Transfer(vSyncCount, "vSyncCount");
    }
};

template<int Version>
struct SyncLevels
{
    std::vector<SyncLevel<Version>> levels = std::vector<SyncLevel<Version>>(1);
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The outer record uses the current version, so only the conversion of the level itself is
        // at work.
        transfer.SetVersion(QualitySettings::kSerializeVersion);
        int32_t current = 0, stripped = 0;
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

// The vertical sync count that one stored level of the given version loads as (-1: unread).
template<int Version>
int32_t LoadedVSyncCount(bool syncToVBL, int32_t vSyncCount)
{
    // Writes one level in the old layout and reads it into a real manager through the type tree of
    // that layout. The consistency check is not run, so the result is what the conversion alone
    // produced.
    SyncLevels<Version> stored;
    stored.levels[0].syncToVBL = syncToVBL;
    stored.levels[0].vSyncCount = vSyncCount;
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    QualityView view;
    // A failed write or read, or a list without exactly one level, ends in -1, which no test case
    // expects as a count.
    if (!WriteToBytes(stored, bytes) || !ReadFromBytesConverting(view, tree, bytes) ||
        view.manager->GetQualityLevels().size() != 1)
        return -1;
    return view.manager->GetQualityLevels()[0].vSyncCount;
}
} // namespace

TEST(QualitySettings, ResetBuildsTheSixDefaultLevelsWithUltraCurrent)
{
    QualityView view;
    QualitySettings& q = *view.manager;
    EXPECT_TRUE(q.GetQualityLevels().empty());
    q.Reset();
    ASSERT_EQ(q.GetQualityLevels().size(), 6u);
    // The last of the six, "Ultra".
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
        // Compared without tolerance, so the defaults have to be exactly these float values.
        EXPECT_EQ(l.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(l.shadowCascade4Split, Vector3f(0.06666667f, 0.2f, 0.46666667f));
    }
    EXPECT_EQ(q.GetCurrent().lodBias, 2.0f);
    EXPECT_EQ(q.GetQualityLevels()[3].vSyncCount, 1);
    EXPECT_TRUE(q.GetQualityLevels()[3].billboardsFaceCameraPosition);
    EXPECT_FALSE(q.GetQualityLevels()[3].softParticles);
    // Negative distances are clamped to 0 by the setter too, not only at load time.
    q.SetShadowDistance(-3.0f);
    EXPECT_EQ(q.GetShadowDistance(), 0.0f);
}

TEST(QualitySettings, LoadedValuesAreClampedAndAnEmptyListGetsTheHighLevel)
{
    QualityView view;
    QualitySettings& q = *view.manager;
    // Run on an empty list, this has to add a level, since the current index needs something to
    // point at.
    q.CheckConsistency();
    ASSERT_EQ(q.GetQualityLevels().size(), 1u);
    EXPECT_STREQ(q.GetQualityLevels()[0].name.c_str(), "High");
    EXPECT_EQ(q.GetCurrentIndex(), 0);

    // The first four fields are stored, the last four are what must come out.
    struct Case
    {
        int32_t cascades, antiAliasing, blend;
        float lodBias;
        int32_t expectCascades, expectAntiAliasing, expectBlend;
        float expectLodBias;
    };
    // Counts go down to the nearest allowed value: cascades to 1, 2 or 4, so 3 gives 2;
    // anti-aliasing to 0, 2, 4 or 8, so 5 gives 4 and 1 gives 0; blend weights to 1, 2 or 4. The
    // LOD bias is at least 0.01. NaN also becomes 0.01, and 0.011 stays as it is.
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
        // These five values are the same in every case and lie outside their ranges: negative ones
        // must become 0, shadows 7 becomes 2 and texture quality 11 becomes 10.
        level.pixelLightCount = -2;
        level.shadows = 7;
        level.textureQuality = 11;
        level.maximumLODLevel = -1;
        level.shadowDistance = -1.0f;
        OldQualitySettings stored;
        // Version 5 is the current one, so the conversions of older data stay out of this test
        // although the record still writes the platform defaults.
        stored.version = 5;
        stored.levels = {level};
        // Index 4 in a list of one level; it must end up as 0.
        stored.current = 4;
        TypeTree tree;
        GenerateTypeTree(stored, tree);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(stored, bytes));
        ASSERT_TRUE(ReadFromBytesConverting(v, tree, bytes));
        v.manager->CheckConsistency();
        // With at(), an empty list throws and fails the test instead of reading past the end.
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
    // One line per node: depth, type, name and, for some nodes, a trailing mark "A".
    const std::vector<std::string> listing = FlattenTree(tree);
    ASSERT_EQ(listing.size(), 39u);
    EXPECT_EQ(listing[0], "0 QualitySettings Base");
    EXPECT_EQ(listing[1], "1 int m_CurrentQuality");
    EXPECT_EQ(listing[2], "1 vector m_QualitySettings A");
    EXPECT_EQ(listing[5], "3 QualitySetting data");
    EXPECT_EQ(listing[6], "4 string name");
    EXPECT_EQ(listing.back(), "1 int m_StrippedMaximumLODLevel");
    std::vector<std::string> levelFields;
    // Lines starting with "4 " are the direct fields of a level; deeper nodes, such as the inside
    // of a string, are passed over. The last word is the field's name. Where that word is the mark
    // "A", the whole line is kept, so the expected list checks the mark as well.
    for (const std::string& line : listing)
        if (line.rfind("4 ", 0) == 0)
            levelFields.push_back(line.substr(line.rfind(' ') + 1) == "A" ? line : line.substr(line.rfind(' ') + 1));
    // The order counts as much as the names: a field added, removed or moved in Transfer changes
    // the stored form and has to show up here.
    const std::vector<std::string> expected = {"name", "pixelLightCount", "shadows", "shadowResolution", "shadowProjection",
        "shadowCascades", "shadowDistance", "shadowNearPlaneOffset", "shadowCascade2Split", "shadowCascade4Split",
        "shadowmaskMode", "blendWeights", "textureQuality", "anisotropicTextures", "antiAliasing", "softParticles",
        "softVegetation", "realtimeReflectionProbes", "4 bool billboardsFaceCameraPosition A", "vSyncCount", "lodBias",
        "maximumLODLevel", "particleRaycastBudget", "asyncUploadTimeSlice", "asyncUploadBufferSize",
        "resolutionScalingFixedDPIFactor"};
    EXPECT_EQ(levelFields, expected);
    const TypeTreeIterator level = RootOf(tree).FindChildByPath("m_QualitySettings.Array.data");
    // The level and the manager carry separate versions. The level's 2 goes with the vertical sync
    // count, the manager's 5 with the list without named records and platform defaults.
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
        // The name must be lost and the light count kept: version 4 data gets the default names,
        // while the other values of its levels survive.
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
        // The stored current index is 0, so the 1 comes from the mobile default.
        EXPECT_EQ(view.manager->GetCurrentIndex(), 1);
    }
    // Versions 3 and 2: the six named records replace the list; version 2 also turns the
    // shadow projection off.
    for (int version : {3, 2})
    {
        OldQualitySettings stored;
        stored.version = version;
        // Two levels that must disappear: the result has six, taken from the named records.
        stored.levels.resize(2);
        // Gives the records the counts 10 to 15, so that each can be told from the others after
        // loading; the last must arrive as 15.
        for (size_t i = 0; i < 6; ++i)
            stored.named[i].pixelLightCount = int32_t(10 + i);
        // A changed name survives here, unlike in version 4 data, where the default names replace
        // it.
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
        // The records leave the projection at its default of 1, and only version 2 turns it to 0.
        EXPECT_EQ(levels[5].shadowProjection, version == 2 ? 0 : 1);
    }
    // Levels of version 1 kept the vertical sync as the flag "syncToVBL"; later levels ignore it.
    struct SyncCase
    {
        int levelVersion;
        bool syncToVBL;
        int32_t vSyncCount;
        int32_t expected;
    };
    // A set flag becomes a count of 1 and a cleared one 0. In the last case the flag would give 1,
    // but the stored count of 3 wins.
    const SyncCase syncCases[] = {{1, true, 0, 1}, {1, false, 0, 0}, {2, true, 3, 3}};
    for (const SyncCase& c : syncCases)
    {
        // The version is a template argument, so a run-time value has to pick one of the two
        // instances; anything other than 1 takes the second.
        const int32_t loaded = c.levelVersion == 1 ? LoadedVSyncCount<1>(c.syncToVBL, c.vSyncCount)
                                                   : LoadedVSyncCount<2>(c.syncToVBL, c.vSyncCount);
        EXPECT_EQ(loaded, c.expected) << c.levelVersion << " " << c.syncToVBL;
    }
}

TEST(QualitySettings, TransfersThroughItsSlots)
{
    // The sweep returns the names of the classes it checked. Looking for this one guards against a
    // sweep that passes because the class was never registered.
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    EXPECT_NE(std::find(checked.begin(), checked.end(), "QualitySettings"), checked.end());
    EXPECT_EQ(TypeOf<QualitySettings>()->persistentTypeID, 47);
}

namespace
{
// Current level 2 of the three levels given.
struct ThreeLevels
{
    // Takes any number of levels; one test stores six. Unlike OldQualitySettings it never writes
    // the platform defaults, so it can stand for version 4 data that lacks a mobile default.
    std::vector<QualitySetting> levels;
    int version = QualitySettings::kSerializeVersion;
    int32_t current = 2;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        int32_t stripped = 0;
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

class StoredPreference : public NullShellScriptServices
{
public:
    // Answers with the value only while stored is set, and otherwise with the caller's default, as
    // if the preference had never been saved. Each key is noted first, so tests can check which
    // one was asked for and how often.
    int32_t GetPreferenceInt(const core::string& key, int32_t defaultValue) override
    {
        asked.push_back(key.to_std());
        return stored ? value : defaultValue;
    }
    bool stored = false;
    int32_t value = 0;
    std::vector<std::string> asked;
};

class RecordingVRDevice : public IVRDevice
{
public:
    void ScreenSettingsChanged() override { ++screenChanges; }
    int screenChanges = 0;
};

// Reports a fixed 640 x 960 screen at 60 Hz and only notes the requests. Since none is carried
// out, every later call still sees the same current size.
class RecordingScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 640; }
    int32_t GetHeight() override { return 960; }
    ScreenResolution GetCurrentResolution() override { return ScreenResolution{640, 960, 60}; }
    void RequestResolution(int32_t width, int32_t height, bool, int32_t refreshRate) override
    {
        requests.push_back(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(refreshRate));
    }
    std::vector<std::string> requests;
};

// Restores the services and the process-wide texture settings a test changes.
class QualityApplyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Read before a test can change them; these settings belong to the process and would
        // otherwise carry over into other tests.
        m_Limit = Texture::GetMasterTextureLimit();
        m_Aniso = Texture::GetAnisotropicFilteringMode();
        SetShellScriptServices(&prefs);
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        // The services point at members of this fixture, so they are taken out before those
        // members are destroyed. This happens here and not in the tests, because a failed ASSERT
        // leaves a test early.
        SetShellScriptServices(nullptr);
        SetScreenManager(nullptr);
        SetIVRDevice(nullptr);
        SetRenderBufferServices(nullptr);
        Texture::SetMasterTextureLimit(m_Limit, false);
        Texture::SetAnisotropicFilteringMode(m_Aniso);
    }
    StoredPreference prefs;
    RecordingScreen screen;

private:
    int32_t m_Limit = 0;
    int32_t m_Aniso = 0;
};

TEST_F(QualityApplyTest, AwakeTakesTheStoredLevelClampedToTheList)
{
    // Three levels allow the indices 0 to 2, so a stored 9 becomes 2 and -4 becomes 0. In the last
    // case nothing is stored: the value 0 is ignored and the loaded index 2 stays.
    struct Case
    {
        bool stored;
        int32_t value;
        int32_t expected;
    } cases[] = {{true, 9, 2}, {true, -4, 0}, {true, 1, 1}, {false, 0, 2}};
    for (const Case& c : cases)
    {
        const std::vector<QualitySetting> defaults = MakeDefaultQualityLevels();
        const std::vector<QualitySetting> three(defaults.begin(), defaults.begin() + 3);
        prefs.stored = c.stored;
        prefs.value = c.value;
        // The fixture lasts for the whole loop, so the keys of earlier cases would add up.
        prefs.asked.clear();
        // Three levels, current index 2, loaded through the serialized form.
        QualityView loaded;
        {
            ThreeLevels data;
            data.levels = three;
            TypeTree tree;
            GenerateTypeTree(data, tree);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(WriteToBytes(data, bytes));
            ASSERT_TRUE(ReadFromBytesConverting(loaded, tree, bytes));
        }
        // Runs before the awake, so the preference is applied to a list that has already been
        // checked.
        loaded.manager->CheckConsistency();
        loaded.manager->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
        EXPECT_EQ(loaded.manager->GetCurrentIndex(), c.expected) << c.value;
        // Exactly one entry: each awake asks for the preference once, under this key.
        EXPECT_EQ(prefs.asked, std::vector<std::string>{"TolvaGraphicsQuality"});
    }
}

TEST(QualitySettings, VersionFourWithoutAMobileDefaultTakesLevelTwo)
{
    ThreeLevels stored;
    stored.version = 4;
    // A valid index in a list of six, so the 2 expected below cannot come from clamping; the
    // stored index is replaced.
    stored.current = 5;
    stored.levels = MakeDefaultQualityLevels();
    // Must turn back into "Very Low": the default names are applied even when the mobile default
    // is missing.
    stored.levels[0].name = "Mine";
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(stored, bytes));
    QualityView view;
    ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
    EXPECT_EQ(view.manager->GetCurrentIndex(), 2);
    EXPECT_STREQ(view.manager->GetQualityLevels()[0].name.c_str(), "Very Low");
}

TEST_F(QualityApplyTest, ApplyPushesTheLevelIntoTexturesAndTheScreen)
{
    QualityView view;
    view.manager->Reset(); // "Ultra": anisotropic 2, texture quality 0
    prefs.stored = true;
    prefs.value = 0; // "Very Low": anisotropic 0, texture quality 1
    // The stored preference moves the manager from "Ultra" to "Very Low", and the awake also
    // applies that level. It changes the texture settings but asks nothing of the screen.
    view.manager->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_TRUE(screen.requests.empty());

    // Very Low and Low share anti-aliasing and vertical sync; Medium has vertical sync 1. A
    // VR device hears of the change with the screen.
    RecordingVRDevice vr;
    SetIVRDevice(&vr);
    view.manager->ApplySettings(1, true);
    EXPECT_TRUE(screen.requests.empty());
    // Medium differs in vertical sync, but with false as the second argument neither the screen
    // nor the VR device is told.
    view.manager->ApplySettings(2, false);
    EXPECT_TRUE(screen.requests.empty());
    EXPECT_EQ(vr.screenChanges, 0);
    // The level is the same as in the call above; only the argument differs. The request repeats
    // the current size and rate, and so 640x960 at 60 is expected.
    view.manager->ApplySettings(2, true);
    EXPECT_EQ(screen.requests, std::vector<std::string>{"640x960 60"});
    EXPECT_EQ(vr.screenChanges, 1);
    // A request still pending keeps its values.
    screen.requests.clear();
    // Only the height is pending; -1 leaves a value open. The new request keeps 720 and fills in
    // the current width of 640 and rate of 60.
    screen.StoreResolutionRequest(-1, 720, -1, -1);
    view.manager->ApplySettings(2, true);
    EXPECT_EQ(screen.requests, std::vector<std::string>{"640x720 60"});

    // After a scene load the player reapplies through the graphics library's services.
    SetGameManagerByIndex(kQualitySettingsIndex, view.manager);
    InstallGraphicsRenderBufferServices();
    // A limit of 4 differs from the 1 expected below, so that check passes only if the settings
    // were really applied again.
    Texture::SetMasterTextureLimit(4, false);
    GetRenderBufferServices().ApplyQualitySettings();
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_EQ(GetRenderBufferServices().GetAsyncUploadTimeSlice(), 2);
    EXPECT_EQ(GetRenderBufferServices().GetAsyncUploadBufferSize(), 4);
    // Clears the slot while the view still owns the manager, so no destroyed object stays
    // registered. Without a manager the service must answer 0.
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    EXPECT_EQ(GetRenderBufferServices().GetAsyncUploadTimeSlice(), 0);
    RemoveGraphicsRenderBufferServices();
}
} // namespace

TEST(QualitySettings, TheDeviceReadsTheCurrentLevelsVSyncCountThroughTheTextureServices)
{
    // Installed with the texture classes; installing again changes nothing.
    InstallTextureDeviceServices();
    // No manager loaded: no vertical sync.
    EXPECT_EQ(GetGfxDeviceServices().GetVSyncCount(), 0);
    QualityView view;
    view.manager->Reset();
    // The manager is registered after the services were installed, so the count has to be looked
    // up on each call and cannot be fixed at installation.
    SetGameManagerByIndex(kQualitySettingsIndex, view.manager);
    // "Ultra" syncs to every frame.
    EXPECT_EQ(GetGfxDeviceServices().GetVSyncCount(), 1);
    // Has to happen before the view goes out of scope and destroys the manager; it also shows that
    // the count falls back to 0.
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    EXPECT_EQ(GetGfxDeviceServices().GetVSyncCount(), 0);
}

TEST(QualitySettings, SoftVegetationFollowsTheCurrentLevelAndIsOffWithoutSettings)
{
    // Starts from an empty slot, whatever ran earlier in the process.
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    EXPECT_FALSE(GetSoftVegetation());
    QualityView view;
    view.manager->Reset();
    // Makes sure the current level has the setting on; otherwise the check after registration
    // could not tell the level's value from the default.
    ASSERT_TRUE(view.manager->GetCurrent().softVegetation);
    SetGameManagerByIndex(kQualitySettingsIndex, view.manager);
    EXPECT_TRUE(GetSoftVegetation());
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    EXPECT_FALSE(GetSoftVegetation());
}
