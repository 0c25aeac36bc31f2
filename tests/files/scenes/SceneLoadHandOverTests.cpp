// The hand-over of a scene's loaded objects from the loading thread to the main thread: while
// the loading thread still reads a large scene, every frame's time-sliced integration looks
// for the scene's lightmap settings (for the GI module) in the objects handed over so far.
// Run under the thread sanitizer, a main thread that read the loading thread's growing
// storage shows up here.
#include <gtest/gtest.h>

#include <atomic>

#include "files/scenes/SceneTestSupport.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
constexpr int32_t kLightmapsValue = 7;

// Accepts any scene's GI data at once and remembers which lightmap settings it was given.
class RecordingGI : public IEnlighten
{
public:
    bool SetEmissive(Object*, const ColorRGBAf&) override { return false; }
    bool UpdateMaterials(int32_t) override { return false; }
    void SceneLoaded(int32_t, int32_t) override {}
    void UpdateScene(int32_t, bool, const char*, bool) override {}
    bool LoadSceneData(int32_t, int32_t, Object* lightmapSettings, int32_t) override
    {
        if (lightmapSettings != nullptr && lightmapSettings->Is<SerTestLightmaps>() &&
            static_cast<SerTestLightmaps*>(lightmapSettings)->m_Value == kLightmapsValue)
            ++rightSettings;
        else
            ++otherCalls;
        return true;
    }
    void UpdateAllMaterials() override {}
    void ForceEnvironmentUpdate() override {}
    void BeginSceneLoad() override { loadsBegun.fetch_add(1, std::memory_order_relaxed); }

    int rightSettings = 0;
    int otherCalls = 0;
    std::atomic<int> loadsBegun{0};
};

class SceneLoadHandOverTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetIEnlighten(&m_GI);
    }
    void TearDown() override
    {
        SetIEnlighten(nullptr);
        SceneTest::TearDown();
    }

    // level0: the lightmap settings first, then `count` nodes valued 1000, 1001, ...
    void WriteLargeScene(int32_t count)
    {
        SerializedFileBuilder builder;
        std::vector<Object*> made;
        SerTestLightmaps* lightmaps = MakeTestObject<SerTestLightmaps>();
        lightmaps->m_Value = kLightmapsValue;
        made.push_back(lightmaps);
        builder.AddObject(lightmaps, 1);
        for (int32_t i = 0; i < count; ++i)
        {
            SerTestNode* node = MakeTestObject<SerTestNode>();
            node->m_Value = 1000 + i;
            made.push_back(node);
            builder.AddObject(node, 2 + i);
        }
        WriteBytes("Data/level0", BuildFileBytes(builder));
        for (Object* o : made)
            DestroySingleObject(o);
    }

    RecordingGI m_GI;
};

TEST_F(SceneLoadHandOverTest, EveryFrameLooksForTheLightmapsWhileALargeSceneLoadsRepeatedly)
{
    constexpr int32_t kNodes = 3000;
    constexpr int kRounds = 8;
    WriteLargeScene(kNodes);
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        const int before = m_GI.rightSettings;
        LoadSceneOperation* op = sm.LoadSceneAsync("Intro", -1, true, false);
        ASSERT_NE(nullptr, op);
        // No pause between frames: the main thread integrates as often as it can while the
        // loading thread reads and hands over.
        int frames = 0;
        while (!op->IsDone() && frames < 2000000)
        {
            GetPreloadManager().UpdatePreloadingPerFrame();
            ++frames;
        }
        ASSERT_TRUE(op->IsDone());
        EXPECT_TRUE(op->GetScene()->GetLoadError().empty()) << op->GetScene()->GetLoadError().c_str();
        EXPECT_EQ(kSceneLoaded, op->GetScene()->GetLoadState());
        // The GI module saw this scene's own lightmap settings, and never anything else.
        EXPECT_GE(m_GI.rightSettings, before + 1);
        EXPECT_EQ(0, m_GI.otherCalls);
        // Each additive load adds every node of the file once more.
        const std::vector<int32_t> values = NodeValues();
        ASSERT_EQ(size_t(kNodes) * size_t(round + 1), values.size());
        EXPECT_EQ(1000, values.front());
        EXPECT_EQ(1000 + kNodes - 1, values.back());
        op->Release();
    }
    EXPECT_EQ(kRounds, m_GI.loadsBegun.load());
}
} // namespace
