// LOD selection: distances from transition heights, the per-camera masks and fades with
// distance-based, in-level and animated cross-fades, the renderer fade factor, forced masks,
// the once-per-millisecond result, the LOD 7 warning and the camera state clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "camera/camera/CameraTestSupport.h"
#include "camera/lod/LODGroupManager.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/CullingParameters.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/scene/SceneNode.h"
#include "objects/managers/GameManager.h"
#include "serialize/transfer/TransferUtility.h"
#include "player/platform/PlatformClock.h"

namespace
{
// A group source whose answers are public data: a test fills the vectors, or edits an entry later
// as with renderers[7], and hands the new values over with UpdateLODGroupParameters. The per-level
// getters index without a range check, so the constructor gives all three vectors one entry per
// height.
class TestGroup : public LODGroupSource
{
public:
    TestGroup(std::vector<float> h, int32_t mode = kLODFadeModeNone, std::vector<float> w = {})
        : heights(std::move(h)), widths(std::move(w)), fadeMode(mode)
    {
        widths.resize(heights.size(), 0.0f);
        renderers.resize(heights.size(), 1);
    }
    Object* GetContextObject() override { return context; }
    int32_t GetFadeMode() const override { return fadeMode; }
    bool GetAnimateCrossFading() const override { return animate; }
    int32_t GetLODCount() const override { return int32_t(heights.size()); }
    float GetScreenRelativeTransitionHeight(int32_t lod) const override { return heights[size_t(lod)]; }
    float GetFadeTransitionWidth(int32_t lod) const override { return widths[size_t(lod)]; }
    int32_t GetRendererCount(int32_t lod) const override { return renderers[size_t(lod)]; }

    std::vector<float> heights;
    std::vector<float> widths;
    std::vector<int32_t> renderers;
    int32_t fadeMode;
    bool animate = false;
    Object* context = nullptr;
};

// The manager's fades array mixes two kinds of value: the width of a fade band, and integer
// markers such as kLODFadeAnimated kept as the float's bits. A marker has to be compared as bits,
// and memcpy reads them without breaking the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class LODSelectionTest : public cameratest::CameraWorld
{
protected:
    void SetUp() override { SetPlatformClock(&clock); }
    void TearDown() override
    {
        SetPlatformClock(nullptr);
        CameraWorld::TearDown();
    }
    // A perspective camera of field of view 60 at the origin.
    static LODParameters Perspective()
    {
        LODParameters p;
        p.fieldOfView = 60.0f;
        p.cameraPosition = Vector3f(0, 0, 0);
        return p;
    }
    // The group's mask and fade seen from a fresh moment, the group `distance` away.
    std::pair<uint8_t, float> SelectAt(LODGroupManager& manager, uint32_t index, TestGroup& group, float distance,
                                       float delta = 0.0f, int32_t camera = 1)
    {
        manager.UpdateLODGroupParameters(index, group, Vector3f(0, 0, distance), 1.0f);
        // The manager keeps a camera's result for a millisecond, so ten are let pass before it is
        // asked again. Without this step a second call in the same test would return the masks
        // chosen for the earlier distance.
        clock.Advance(0.01);
        const LODSelectionResult result = manager.CalculatePerCameraLODMasks(camera, Perspective(), delta);
        EXPECT_EQ(result.count, manager.GetGroupCount());
        return {result.masks[index], result.fades[index]};
    }

    ManualPlatformClock clock{100.0};
    // 2 tan(30 degrees)
    const float scale = 1.1547005f;
};
} // namespace

TEST_F(LODSelectionTest, DistancesMasksAndTheMaximumLevel)
{
    LODGroupManager manager;
    TestGroup group({0.6f, 0.3f, 0.1f});
    const uint32_t index = manager.AddLODGroup(group, Vector3f(0, 0, 1), 1.0f);
    EXPECT_EQ(index, 1u) << "slot 0 is reserved";
    const LODGroupData& data = manager.GetGroup(index);
    // A level ends at the group's size over its transition height: for size 1 that is 1 / 0.6 =
    // 1.667, 1 / 0.3 = 3.333 and 1 / 0.1 = 10. These are relative distances, compared with the
    // world distance times 1.1547 for a 60 degree camera at bias 1.
    EXPECT_NEAR(data.distances[0], 1.667f, 1e-3f);
    EXPECT_NEAR(data.distances[1], 3.333f, 1e-3f);
    EXPECT_NEAR(data.distances[2], 10.0f, 1e-5f);
    EXPECT_NEAR(data.cullDistance, 10.0f, 1e-5f);
    for (float fade : data.fades)
        EXPECT_EQ(fade, 0.0f);

    struct Case
    {
        int32_t maximumLOD;
        float distance;
        uint8_t mask;
    };
    const float lod0Edge = data.distances[0] / scale;
    // Distance 2 scales to 2.309, between 1.667 and 3.333, so LOD 1 with mask 0x02; distance 9
    // becomes 10.39, past the cull distance 10, so no bit is set. A maximum level of 1 turns LOD 0
    // into LOD 1 but leaves coarser picks alone: 5 scales to 5.77 and stays LOD 2. A maximum of 3
    // is past the last of the three levels, and nothing is shown.
    const Case cases[] = {
        {0, 1.0f, 0x01}, {0, 2.0f, 0x02}, {0, 9.0f, 0x00},
        // The scale is 2 tan(fov / 2) / bias: the threshold of LOD 0 lies at 1.667 / 1.1547.
        {0, lod0Edge - 0.01f, 0x01}, {0, lod0Edge + 0.01f, 0x02},
        {1, 1.0f, 0x02}, {1, 0.1f, 0x02}, {1, 5.0f, 0x04},
        {3, 0.1f, 0x00}, {3, 1.0f, 0x00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximumLOD << " distance " << c.distance);
        manager.SetMaximumLODLevel(c.maximumLOD);
        const auto [mask, fade] = SelectAt(manager, index, group, c.distance);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(fade, 0.0f);
    }

    // A bias of 2 halves the relative distance: LOD 0 reaches twice as far.
    manager.SetMaximumLODLevel(0);
    manager.SetLODBias(2.0f);
    EXPECT_EQ(SelectAt(manager, index, group, 2.0f).first, 0x01);
}

// Quality data with one level and a stripped maximum LOD level, as the settings file holds it.
struct StrippedQualityData
{
    std::vector<QualitySetting> levels;
    int32_t stripped = 0;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version and the property names tie this struct to QualitySettings: the bytes written
        // here are read back through QualitySettings::Transfer, which is how the test gets a
        // stripped level into the settings. An m_CurrentQuality of 0 selects the one level in the
        // list.
        transfer.SetVersion(QualitySettings::kSerializeVersion);
        int32_t current = 0;
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

struct LoadedQuality
{
    QualitySettings* manager = nullptr;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { manager->Transfer(transfer); }
};

TEST_F(LODSelectionTest, TheCurrentQualityLevelSetsBiasAndMaximumLevel)
{
    StrippedQualityData data;
    data.levels.resize(1);
    data.levels[0].lodBias = 0.7f;
    data.levels[0].maximumLODLevel = 1;
    data.stripped = 2;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(data, bytes));
    LoadedQuality loaded;
    loaded.manager = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    ASSERT_NE(loaded.manager, nullptr);
    ASSERT_TRUE(ReadFromBytes(loaded, bytes));
    SetGameManagerByIndex(kQualitySettingsIndex, loaded.manager);

    // The stripped maximum is a floor only while the game world runs.
    LODGroupManager manager;
    const bool running = IsGameWorldRunning();
    // The level asks for maximum 1 and the stripped value is 2. While the world runs the larger
    // one wins, max(1, 2) = 2; while it does not, the level's own 1 is used.
    for (const auto& [worldRunning, maximum] : {std::pair{true, 2}, std::pair{false, 1}})
    {
        SetIsGameWorldRunning(worldRunning);
        manager.SetLODBias(5.0f);
        manager.ApplyQualitySettings();
        EXPECT_FLOAT_EQ(manager.GetLODBias(), 0.7f);
        EXPECT_EQ(manager.GetMaximumLODLevel(), maximum) << worldRunning;
    }
    SetIsGameWorldRunning(running);
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    DestroySingleObject(loaded.manager);
}

TEST_F(LODSelectionTest, DistanceCrossFadeBandsAndInLevelFades)
{
    LODGroupManager manager;
    TestGroup group({0.6f, 0.3f, 0.1f}, kLODFadeModeCrossFade, {0.5f, 0.0f, 0.0f});
    const uint32_t index = manager.AddLODGroup(group, Vector3f(0, 0, 1), 1.0f);
    // The band starts at the height 0.6 + 0.5 x (1 - 0.6) = 0.8, which is the relative distance 1
    // / 0.8 = 1.25. LOD 0 ends at 1.667, so the band is 1.667 - 1.25 = 0.417 wide.
    EXPECT_NEAR(manager.GetGroup(index).fades[0], 0.417f, 1e-3f);
    EXPECT_EQ(manager.GetGroup(index).fades[1], 0.0f);

    // Dividing by the scale makes 1.45 the relative distance. It lies in the band from 1.25 to
    // 1.667, so LOD 0 and LOD 1 are both on, and the fade is the part of the band still ahead:
    // (1.667 - 1.45) / 0.417 = 0.52.
    auto [mask, fade] = SelectAt(manager, index, group, 1.45f / scale);
    EXPECT_EQ(mask, 0x03);
    EXPECT_NEAR(fade, 0.52f, 5e-3f);
    std::tie(mask, fade) = SelectAt(manager, index, group, 1.0f / scale);
    EXPECT_EQ(mask, 0x01) << "before the band";
    EXPECT_EQ(fade, 0.0f);

    // The tree mode fades only its last level with a band; the others fade inside themselves.
    TestGroup tree({0.6f, 0.3f}, kLODFadeModeTree, {0.0f, 0.2f});
    const uint32_t treeIndex = manager.AddLODGroup(tree, Vector3f(0, 0, 1), 1.0f);
    EXPECT_EQ(Bits(manager.GetGroup(treeIndex).fades[0]), uint32_t(kLODFadeInsideLevel));
    EXPECT_GT(manager.GetGroup(treeIndex).fades[1], 0.0f);
    std::tie(mask, fade) = SelectAt(manager, treeIndex, tree, 1.3f / scale);
    EXPECT_EQ(mask, 0x01);
    // The in-level fade is how far the group has come through LOD 0, which runs from relative
    // distance 1 to 1.667: 0.3 / 0.667 = 0.45. The mask keeps a single bit, because no second
    // level takes part.
    EXPECT_NEAR(fade, (1.3f - 1.0f) / (1.0f / 0.6f - 1.0f), 1e-4f);

    // A group of no size gets no fades.
    manager.UpdateLODGroupParameters(index, group, Vector3f(0, 0, 1), 0.0f);
    EXPECT_EQ(manager.GetGroup(index).fades[0], 0.0f);
}

TEST_F(LODSelectionTest, AnimatedCrossFadesStepTowardTheNewLevel)
{
    LODGroupManager manager;
    TestGroup group({0.6f, 0.3f}, kLODFadeModeCrossFade);
    group.animate = true;
    const uint32_t index = manager.AddLODGroup(group, Vector3f(0, 0, 1), 1.0f);
    EXPECT_EQ(Bits(manager.GetGroup(index).fades[0]), uint32_t(kLODFadeAnimated));
    EXPECT_EQ(Bits(manager.GetGroup(index).fades[1]), uint32_t(kLODFadeAnimatedFromPrevious));

    // delta 0.25 of the 0.5 s animation: steps of 0.5.
    struct Step
    {
        float distance;
        uint8_t mask;
        float fade;
    };
    // The fade is the weight of the finer of the two levels, so it falls 1, 0.5 on the way to a
    // coarser level and rises 0, 0.5 on the way back; the next step ends the transition with one
    // bit and fade 0. The group has two levels, so bit 2 means culled here: 0x06 fades LOD 1 out
    // and 0x04 is the culled state, where a group without animation gives 0x00.
    const Step steps[] = {
        {1.0f, 0x01, 0.0f},  {2.0f, 0x03, 1.0f},  {2.0f, 0x03, 0.5f}, {2.0f, 0x02, 0.0f}, // into LOD 1
        {1.0f, 0x03, 0.0f},  {1.0f, 0x03, 0.5f},  {1.0f, 0x01, 0.0f},                     // back to LOD 0
        {2.0f, 0x03, 1.0f},  {2.0f, 0x03, 0.5f},  {2.0f, 0x02, 0.0f},
        {9.0f, 0x06, 1.0f},  {9.0f, 0x06, 0.5f},  {9.0f, 0x04, 0.0f}, {9.0f, 0x04, 0.0f}, // culled
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        const auto [mask, fade] = SelectAt(manager, index, group, steps[i].distance, 0.25f);
        EXPECT_EQ(mask, steps[i].mask);
        EXPECT_NEAR(fade, steps[i].fade, 1e-6f);
    }
    // Without time passing the culled state is shown at once.
    EXPECT_EQ(SelectAt(manager, index, group, 9.0f, 0.0f, 2).first, 0x04);
}

TEST_F(LODSelectionTest, ForcedMasksAndTheOnceAMillisecondResult)
{
    LODGroupManager manager;
    TestGroup group({0.6f, 0.3f, 0.1f});
    const uint32_t index = manager.AddLODGroup(group, Vector3f(0, 0, 1), 1.0f);
    manager.SetForcedMask(index, 0x04);
    for (float distance : {0.5f, 2.0f, 50.0f})
    {
        const auto [mask, fade] = SelectAt(manager, index, group, distance);
        EXPECT_EQ(mask, 0x04);
        EXPECT_EQ(fade, 0.0f);
    }
    manager.SetForcedMask(index, 0);

    EXPECT_EQ(SelectAt(manager, index, group, 1.0f).first, 0x01);
    manager.UpdateLODGroupParameters(index, group, Vector3f(0, 0, 2), 1.0f);
    clock.Advance(0.0005);
    // The manager is called directly because SelectAt would move the clock by 10 ms. At distance 2
    // the group belongs to LOD 1, but half a millisecond after the last selection the old 0x01 is
    // returned; 1 ms more makes 1.5 ms and the new mask appears.
    LODSelectionResult again = manager.CalculatePerCameraLODMasks(1, Perspective(), 0.0f);
    EXPECT_EQ(again.masks[index], 0x01) << "within 1 ms the first result stands";
    clock.Advance(0.001);
    again = manager.CalculatePerCameraLODMasks(1, Perspective(), 0.0f);
    EXPECT_EQ(again.masks[index], 0x02);

    // Orthographic cameras use twice the size over the bias, whatever the distance.
    LODParameters ortho;
    ortho.isOrthographic = true;
    ortho.orthoSize = 0.5f;
    clock.Advance(0.01);
    EXPECT_EQ(manager.CalculatePerCameraLODMasks(1, ortho, 0.0f).masks[index], 0x01);
    ortho.orthoSize = 1.0f;
    clock.Advance(0.01);
    EXPECT_EQ(manager.CalculatePerCameraLODMasks(1, ortho, 0.0f).masks[index], 0x02);
}

TEST_F(LODSelectionTest, RendererFadeFactors)
{
    struct Case
    {
        uint8_t renderer, group;
        float fade, expected;
    };
    // With two bits in the group's mask the renderer of the lower bit gets the fade and that of
    // the higher bit one minus it: 0.2 gives 0.2 for 0x04 and 0.8 for 0x08. The ends move to 0.001
    // and 0.999, and exactly 0.5 moves to 0.499 and 0.501. With one bit a positive fade comes back
    // negated. A renderer in both levels, an empty mask and a mask of three bits give 0.
    const Case cases[] = {
        {0x02, 0x03, 0.5f, 0.501f}, {0x01, 0x03, 0.5f, 0.499f}, {0x01, 0x01, 0.3f, -0.3f}, {0x01, 0x01, -0.2f, 0.0f},
        {0x01, 0x00, 0.7f, 0.0f},   {0x03, 0x03, 0.4f, 0.0f},   {0x01, 0x07, 0.4f, 0.0f},  {0x01, 0x03, 0.0f, 0.001f},
        {0x01, 0x03, 1.0f, 0.999f}, {0x01, 0x03, 0.75f, 0.75f}, {0x04, 0x0C, 0.2f, 0.2f},  {0x08, 0x0C, 0.2f, 0.8f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CalculateLODFade(c.renderer, c.group, c.fade), c.expected, 1e-6f)
            << int(c.renderer) << " " << int(c.group) << " " << c.fade;
}

TEST_F(LODSelectionTest, LastLevelCrossFadeToCulledIsDisabled)
{
    cameratest::ReportLog log;
    LODGroupManager manager;
    GameObject* owner = MakeObject("Group");
    // Eight levels use up the eight bits of the uint8_t mask. A fade to culled needs the bit after
    // the last level, as 0x06 shows for the animated group of two levels, and here no such bit is
    // left. The band asked for on LOD 7 is dropped while that of LOD 6 stays.
    TestGroup group({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, kLODFadeModeCrossFade,
                    {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
    group.context = owner;
    const uint32_t index = manager.AddLODGroup(group, Vector3f(0, 0, 1), 1.0f);
    ASSERT_EQ(log.Count("Cross-fading from LOD7 to Culled is disabled."), 1u);
    EXPECT_EQ(log.Get().back().instanceID, owner->GetInstanceID());
    EXPECT_GT(manager.GetGroup(index).fades[6], 0.0f);
    EXPECT_EQ(manager.GetGroup(index).fades[7], 0.0f);

    group.renderers[7] = 0;
    manager.UpdateLODGroupParameters(index, group, Vector3f(0, 0, 1), 1.0f);
    EXPECT_EQ(log.Count("Cross-fading from LOD7 to Culled is disabled."), 1u) << "no renderers: no warning";
}

TEST_F(LODSelectionTest, CameraStatesGrowWithGroupsAndAgeOut)
{
    LODGroupManager manager;
    TestGroup group({0.6f, 0.3f, 0.1f});
    manager.AddLODGroup(group, Vector3f(0, 0, 1), 1.0f);
    clock.Advance(0.01);
    manager.CalculatePerCameraLODMasks(1, Perspective(), 0.0f);
    EXPECT_EQ(manager.GetCameraStateCount(), 1u);
    const uint32_t second = manager.AddLODGroup(group, Vector3f(0, 0, 9), 1.0f);
    clock.Advance(0.3);
    // Camera 1's state grew with the new slot: its entry is 0 until it is selected again.
    manager.CalculatePerCameraLODMasks(2, Perspective(), 0.0f);
    EXPECT_EQ(manager.GetCameraStateCount(), 2u);
    // Camera 1 was last selected 0.6 s ago and camera 2 0.3 s ago. With the animation lasting 0.5
    // s, camera 1's state can no longer be in a fade and goes, while camera 2's stays.
    clock.Advance(0.3);
    manager.GarbageCollectCameraStates();
    EXPECT_EQ(manager.GetCameraStateCount(), 1u) << "camera 1 is older than the animation duration";
    const LODSelectionResult result = manager.CalculatePerCameraLODMasks(2, Perspective(), 0.0f);
    EXPECT_EQ(result.count, 3u);
    EXPECT_EQ(result.masks[second], 0x00);
    manager.RemoveCamera(2);
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}

TEST(LODGroupManagerGlobal, InstallsTheRendererFadesOfTheCameraServices)
{
    const bool wasMade = GetLODGroupManager() != nullptr;
    InitializeLODGroupManager();
    ASSERT_NE(GetLODGroupManager(), nullptr);
    std::vector<LODGroupManager*> managers;
    CollectLODGroupManagers(managers);
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0], GetLODGroupManager());

    const uint8_t masks[] = {0, 0x03};
    const float fades[] = {0, 0.25f};
    LODSelectionResult result;
    result.masks = masks;
    result.fades = fades;
    result.count = 2;
    SceneNode node;
    node.lodMask = 0x02;
    node.lodGroupAndFlags = 1;
    // Slot 1 of the hand-made selection has mask 0x03 and fade 0.25. The node sits in the higher
    // level, 0x02, so it gets 1 - 0.25 = 0.75.
    EXPECT_NEAR(GetCameraServices().CalculateLODFade(&result, node), 0.75f, 1e-6f);
    node.lodGroupAndFlags = 5;
    EXPECT_EQ(GetCameraServices().CalculateLODFade(&result, node), 0.0f) << "a slot past the selection";
    if (!wasMade)
    {
        CleanupLODGroupManager();
        EXPECT_EQ(GetLODGroupManager(), nullptr);
        EXPECT_EQ(GetCameraServices().CalculateLODFade(&result, node), 0.0f);
    }
}
