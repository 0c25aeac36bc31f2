// Scene names and loads by handle, and the asynchronous operations handed to the scripts.
#include "files/preload/AsyncOperation.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "scripting/bindings/AsyncOperationWrapper.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// An operation the preload queue would hold; counts its destruction.
class CountedOperation : public AsyncOperation
{
public:
    // Starts at a progress of 0.25, a value the test can recognise when it reads it back through
    // the binding.
    explicit CountedOperation(int& destroyed) : AsyncOperation(kMemDefault), m_Destroyed(destroyed) { SetProgress(0.25f); }
    ~CountedOperation() override { ++m_Destroyed; }
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override {}

private:
    // Refers to a counter in the test, which must outlive the last reference to the operation
    // because the destructor writes to it.
    int& m_Destroyed;
};
} // namespace

// Covers calls that find nothing: they give null and do not raise. The active scene is then
// compared with the manager's own answer, so the test holds with or without a scene.
TEST(SceneBindings, AnInvalidLoadAndAnUnknownHandleGiveNull)
{
    auto load = Binding<Ptr(Ptr, int32_t, bool, bool)>(
        "TolvaEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,System.Boolean)");
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    LogEntryCapture log;
    EXPECT_EQ(load(NewString(""), -1, false, false), nullptr);
    // A null name is treated like the empty one: with index -1 there is no scene to load, and each
    // of the two calls logs one entry.
    EXPECT_EQ(load(nullptr, -1, true, false), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1");

    auto name = Binding<Ptr(int32_t)>("TolvaEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
    EXPECT_EQ(name(987654), nullptr);
    auto active = Binding<void(int32_t*)>(
        "TolvaEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(TolvaEngine.SceneManagement.Scene&)");
    // Neither 0 nor a value the test expects from the manager, so a call that writes nothing
    // through the reference is noticed.
    int32_t handle = -7;
    active(&handle);
    RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    // Without an active scene the script gets handle 0.
    EXPECT_EQ(handle, scene != nullptr ? scene->GetHandle() : 0);
}

// Follows the reference count through the operation's life: 2 while the queue and the managed
// wrapper hold it, 1 after the finalizer's release, and destruction when the queue lets go.
TEST(SceneBindings, OperationAccessorsAndTheFinalizerReleaseOfAQueuedOperation)
{
    int destroyed = 0;
    CountedOperation* operation = TOLVA_NEW(CountedOperation, kMemDefault)(destroyed);
    operation->Retain(); // the queue's reference
    Ptr managed = WrapAsyncOperationForScripts(operation);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(managed), operation);
    EXPECT_EQ(operation->GetRefCount(), 2);

    auto isDone = Binding<bool(Ptr)>("TolvaEngine.AsyncOperation::get_isDone()");
    auto progress = Binding<float(Ptr)>("TolvaEngine.AsyncOperation::get_progress()");
    auto allow = Binding<bool(Ptr)>("TolvaEngine.AsyncOperation::get_allowSceneActivation()");
    auto setAllow = Binding<void(Ptr, bool)>("TolvaEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)");
    auto destroy = Binding<void(Ptr)>("TolvaEngine.AsyncOperation::InternalDestroy()");
    EXPECT_FALSE(isDone(managed));
    EXPECT_FLOAT_EQ(progress(managed), 0.25f);
    setAllow(managed, false);
    // Setting false has no effect on this plain operation, which goes on reporting true.
    EXPECT_TRUE(allow(managed));
    // isDone follows the state: nothing has been performed, yet it turns true.
    operation->SetState(kAsyncOperationDone);
    EXPECT_TRUE(isDone(managed));

    // The finalizer: the queue still holds the operation, so nothing is freed.
    destroy(managed);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(managed), nullptr);
    // The first release cleared the wrapper's pointer, so a second finds nothing to give back and
    // the count stays at 1. A null wrapper is accepted as well.
    destroy(managed);
    destroy(nullptr);
    EXPECT_EQ(operation->GetRefCount(), 1);
    // Unlike the release, the accessors raise, both for a wrapper whose pointer was cleared and
    // for a null one.
    for (const Raised& raised : {Catch([&] { isDone(managed); }), Catch([&] { progress(managed); }),
                                 Catch([&] { allow(nullptr); }), Catch([&] { setAllow(managed, true); })})
    {
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "GetRef");
    }
    // Gives back the queue's reference, the last one, and only now does the destructor run.
    operation->Release();
    EXPECT_EQ(destroyed, 1);
}
