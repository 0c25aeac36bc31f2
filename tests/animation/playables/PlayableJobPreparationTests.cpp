// Job-safe graphs are prepared on job workers, one job per graph; a graph meeting a playable
// that is not job-safe clears its flag and is prepared on the main thread from the next
// rebuild. Run under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>

#include "animation/playables/PlayablesTestSupport.h"
#include "core/jobs/JobSystem.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"

namespace
{
class PlayableJobPreparationTest : public PlayablesTest
{
protected:
    void SetUp() override
    {
        CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
        PlayablesTest::SetUp();
    }
    void TearDown() override
    {
        PlayablesTest::TearDown();
        ShutdownJobSystem();
        CleanupJobSystem();
    }
};

TEST_F(PlayableJobPreparationTest, JobSafeGraphsArePreparedOnWorkers)
{
    constexpr int kGraphs = 12;
    std::atomic<int> onWorkers{0};
    std::atomic<int> onMain{0};
    std::vector<RecordingPlayable*> leaves;
    RecordingPlayable* unsafe = nullptr;
    for (int g = 0; g < kGraphs; ++g)
    {
        RecordingPlayable* root = nullptr;
        PlayableGraph* graph = NewGraph(root);
        graph->SetTimeSource(kGraphTimeGameTime);
        for (int i = 0; i < 8; ++i)
        {
            RecordingPlayable* leaf = NewInGraph<RecordingPlayable>(graph);
            ASSERT_TRUE(ConnectPlayables(leaf, root, 0, -1));
            // Slow enough that the waiting main thread does not run every job itself.
            leaf->onPrepare = [&] {
                (CurrentThreadIsMainThread() ? onMain : onWorkers).fetch_add(1);
                Thread::Sleep(0.0005);
            };
            leaves.push_back(leaf);
        }
        graph->Play();
        if (g == 0)
        {
            // Not job-safe, but added after Play checked: the job pass finds it.
            unsafe = NewInGraph<RecordingPlayable>(graph);
            unsafe->jobSafe = false;
            ASSERT_TRUE(ConnectPlayables(unsafe, root, 0, -1));
        }
    }
    manager->ProcessPlayableGraphCommands();
    ASSERT_EQ(manager->GetJobGraphs(2).size(), size_t(kGraphs));
    manager->GetFrameTime().deltaTime = 0.25f;
    manager->PreparePhase(2);
    EXPECT_EQ(onWorkers.load() + onMain.load(), kGraphs * 8);
    EXPECT_GT(onWorkers.load(), 0);
    EXPECT_EQ(unsafe->prepareFrames, 0) << "the job pass stops at the playable that is not job-safe";
    for (RecordingPlayable* leaf : leaves)
        EXPECT_NEAR(leaf->GetTime(), 0.25, 1e-9);

    // Command 4 was queued: from the next rebuild the graph is prepared on the main thread.
    manager->ProcessPlayableGraphCommands();
    EXPECT_EQ(manager->GetJobGraphs(2).size(), size_t(kGraphs - 1));
    ASSERT_EQ(manager->GetMainThreadGraphs(2).size(), 1u);
    manager->SampleFrameTime();
    manager->PreparePhase(2);
    EXPECT_EQ(unsafe->prepareFrames, 1);
    for (RecordingPlayable* leaf : leaves)
        EXPECT_NEAR(leaf->GetTime(), 0.5, 1e-9);
}
} // namespace
