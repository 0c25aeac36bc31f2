// The request manager's per-frame pump of script-fed download handlers, run through the
// player-loop step the web-request module installs, and the handlers' weak handles on their
// managed wrappers.
#include "WebRequestTestSupport.h"

#include <atomic>
#include <map>
#include <mutex>

#include "files/modules/ModuleCallbacks.h"
#include "online/web/ScriptDownloadHandler.h"
#include "online/web/WebRequestModule.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
// Handles on stand-in managed objects: the test sees which kind was taken and when it was freed.
class RecordingHandles : public ScriptingHandleServices
{
public:
    uint64_t NewStrongHandle(MonoObject* managed) override { return Add(managed, false); }
    uint64_t NewWeakHandle(MonoObject* managed) override { return Add(managed, true); }
    MonoObject* GetHandleTarget(uint64_t handle) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Live.find(handle);
        return found != m_Live.end() ? found->second.first : nullptr;
    }
    void FreeHandle(uint64_t handle) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live.erase(handle);
        // Counts each call, even one whose number is no longer in the map, so a handle freed twice
        // would upset the exact totals the tests expect.
        ++freed;
    }
    void ClearCachedNativePointer(MonoObject*) override {}
    size_t LiveWeak()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t n = 0;
        for (const auto& entry : m_Live)
            n += entry.second.second;
        return n;
    }
    int freed = 0;

private:
    uint64_t Add(MonoObject* managed, bool weak)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The counter goes up before it is used, so the first handle is 1 and 0 never stands for a
        // live one. Numbers aren't reused, so a stale handle can't find a later object.
        m_Live[++m_Next] = {managed, weak};
        return m_Next;
    }
    std::mutex m_Mutex;
    std::map<uint64_t, std::pair<MonoObject*, bool>> m_Live;
    uint64_t m_Next = 0;
};

// What the managed wrapper would receive.
class RecordingCalls : public ScriptDownloadHandlerCalls
{
public:
    bool ReceiveContentLength(ScriptingObjectPtr wrapper, int32_t length) override
    {
        lastWrapper = wrapper;
        lengths.push_back(length);
        return true;
    }
    bool ReceiveData(ScriptingObjectPtr wrapper, const uint8_t* bytes, uint32_t length) override
    {
        lastWrapper = wrapper;
        EXPECT_LE(length, ScriptDownloadHandler::kPumpChunk);
        received.append(reinterpret_cast<const char*>(bytes), length);
        ++calls;
        // With refuseAfter at 1, the first call gives 1 <= 1 and is accepted, and the second gives
        // 2 <= 1 and is refused; a negative value accepts everything. The bytes were appended
        // above, so received also holds a refused chunk.
        return refuseAfter < 0 || calls <= refuseAfter;
    }
    ScriptingObjectPtr lastWrapper = nullptr;
    std::vector<int32_t> lengths;
    std::string received;
    int calls = 0;
    int refuseAfter = -1;
};

class ScriptDownloadPumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousHandles = GetScriptingHandleServices();
        SetScriptingHandleServices(&m_Handles);
        SetScriptDownloadHandlerCalls(&m_Calls);
        // Stops a manager that an earlier test may have left running, so the module's initialize
        // below starts from the stopped state.
        GetTolvaWebRequestManager().Shutdown();
        RegisterWebRequestModule(m_Module);
        m_Module.initialize.Invoke();
    }
    void TearDown() override
    {
        // Cleanup runs while the recording services are still installed. After that the globals
        // must stop pointing at m_Handles and m_Calls, which are destroyed with the fixture.
        m_Module.cleanup.Invoke();
        SetScriptDownloadHandlerCalls(nullptr);
        SetScriptingHandleServices(m_PreviousHandles);
    }
    // One frame's web-request step, as the player loop calls it.
    static void Frame()
    {
        // The slot is read anew for each frame, so the tests run whatever the module has installed
        // at that moment; an empty slot is reported instead of being called through.
        PlayerLoopStep step = GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate];
        ASSERT_NE(step, nullptr);
        step();
    }
    MonoObject* Wrapper() { return reinterpret_cast<MonoObject*>(&m_WrapperStorage); }

    RecordingHandles m_Handles;
    RecordingCalls m_Calls;
    ModuleCallbacks m_Module;
    ScriptingHandleServices* m_PreviousHandles = nullptr;
    alignas(16) char m_WrapperStorage[16] = {};
};

TEST_F(ScriptDownloadPumpTest, HandlersHoldAWeakHandleOnTheirWrapperUntilDestroyed)
{
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create();
    UploadHandlerRaw* upload = UploadHandlerRaw::Create("ab", 2);
    char other = 0;
    download->BindScriptingObject(Wrapper());
    upload->BindScriptingObject(Wrapper());
    EXPECT_EQ(m_Handles.LiveWeak(), 2u);
    EXPECT_EQ(download->GetScriptingObject(), Wrapper());
    EXPECT_EQ(upload->GetScriptingObject(), Wrapper());
    // Binding another wrapper frees the first handle; binding null frees without a new one.
    download->BindScriptingObject(reinterpret_cast<MonoObject*>(&other));
    EXPECT_EQ(m_Handles.freed, 1);
    EXPECT_EQ(download->GetScriptingObject(), reinterpret_cast<MonoObject*>(&other));
    upload->BindScriptingObject(nullptr);
    EXPECT_EQ(m_Handles.freed, 2);
    EXPECT_FALSE(upload->HasScriptingObject());
    // A request's reference keeps the handler (and its handle) past the creator's release.
    download->Retain();
    download->Release();
    EXPECT_EQ(m_Handles.LiveWeak(), 1u);
    download->Release();
    upload->Release();
    EXPECT_EQ(m_Handles.LiveWeak(), 0u);
    // Three frees in all: the download handler's first handle on rebinding, the upload handler's
    // on binding null, and the download handler's second on its last release. Destroying the
    // upload handler adds none.
    EXPECT_EQ(m_Handles.freed, 3);
}

TEST_F(ScriptDownloadPumpTest, TheFrameStepHandsQueuedBytesToTheWrapperInOrder)
{
    ScriptDownloadHandler* handler = ScriptDownloadHandler::Create();
    handler->BindScriptingObject(Wrapper());
    EXPECT_EQ(GetTolvaWebRequestManager().GetPumpedCount(), 1u);
    // More than the queue holds: the producer has to wait for the frames in between.
    std::string body(3 * ScriptDownloadHandler::kMaxQueuedBytes + 12345, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values before repeating, and the shifted
    // term moves the pattern on by one every 2048 bytes: byte 0 is 0, while byte 2048 is 14336 +
    // 1, which leaves 1 in the low eight bits. Neighbouring blocks of 2048 bytes thus differ, and
    // swapping them would show in the final comparison.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + (i >> 11));
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        handler->ReceiveContentLength(body.size());
        for (size_t at = 0; at < body.size(); at += 10000)
        {
            const uint32_t n = uint32_t(std::min<size_t>(10000, body.size() - at));
            EXPECT_EQ(handler->ReceiveData(body.data() + at, n), n);
            // The slack of one piece allows for a piece let in just under the limit, which then
            // carries the queue past it.
            EXPECT_LE(handler->GetQueuedBytes(), ScriptDownloadHandler::kMaxQueuedBytes + 10000);
        }
        produced = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Frames go on after the producer has finished, since its last pieces may still be queued; the
    // deadline keeps a stuck queue from holding this loop forever.
    while ((!produced || handler->IsBusy()) && std::chrono::steady_clock::now() < end)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    producer.join();
    EXPECT_FALSE(handler->IsBusy());
    ASSERT_EQ(m_Calls.lengths.size(), 1u);
    EXPECT_EQ(size_t(m_Calls.lengths[0]), body.size());
    EXPECT_EQ(m_Calls.lastWrapper, Wrapper());
    EXPECT_TRUE(m_Calls.received == body);
    EXPECT_EQ(handler->GetBytesReceived(), body.size());
    // Still pumped until it completes; the frame after that drops it.
    EXPECT_EQ(GetTolvaWebRequestManager().GetPumpedCount(), 1u);
    handler->CompleteContent();
    Frame();
    EXPECT_EQ(GetTolvaWebRequestManager().GetPumpedCount(), 0u);
    EXPECT_EQ(handler->GetRefCount(), 1);
    handler->Release();
}

TEST_F(ScriptDownloadPumpTest, ARefusedChunkAbortsTheHandlerAndFreesTheProducer)
{
    ScriptDownloadHandler* handler = ScriptDownloadHandler::Create();
    handler->BindScriptingObject(Wrapper());
    m_Calls.refuseAfter = 1;
    const std::string chunk(ScriptDownloadHandler::kMaxQueuedBytes, 'z');
    std::atomic<int> accepted{0};
    std::thread producer([&] {
        // The second call finds the queue full and waits; the abort must wake it.
        for (int i = 0; i < 3; ++i)
            if (handler->ReceiveData(chunk.data(), uint32_t(chunk.size())) == chunk.size())
                ++accepted;
    });
    // Frames must run before the join: the producer can be blocked on a full queue, and only this
    // thread's frames make room or bring the refusal that aborts the handler.
    while (!handler->HasFailed())
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    producer.join();
    // A range, because timing decides whether the second call gets its bytes in after the first
    // delivery or is still waiting when the abort comes.
    EXPECT_GE(accepted.load(), 1);
    EXPECT_LT(accepted.load(), 3);
    EXPECT_EQ(m_Calls.calls, 2);
    EXPECT_FALSE(handler->IsBusy());
    EXPECT_EQ(GetTolvaWebRequestManager().GetPumpedCount(), 0u);
    handler->Release();
}

TEST_F(ScriptDownloadPumpTest, WithoutAWrapperTheBytesHaveNoTakerAndTheHandlerFails)
{
    ScriptDownloadHandler* handler = ScriptDownloadHandler::Create();
    // Three bytes don't fill the queue, so this returns without a frame having to run, and the
    // test thread can be its own producer.
    handler->ReceiveData("abc", 3);
    Frame();
    EXPECT_TRUE(handler->HasFailed());
    EXPECT_EQ(m_Calls.calls, 0);
    EXPECT_EQ(GetTolvaWebRequestManager().GetPumpedCount(), 0u);
    handler->Release();
}

TEST_F(ScriptDownloadPumpTest, CleanUpTakesTheStepOutOfTheLoop)
{
    EXPECT_NE(GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate], nullptr);
    m_Module.cleanup.Invoke();
    EXPECT_EQ(GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate], nullptr);
    // TearDown runs cleanup again, so the module is started once more to give it something to
    // stop.
    m_Module.initialize.Invoke();
}
} // namespace
