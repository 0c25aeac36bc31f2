// The entry points the engine calls by name: the render pipeline hook, culling group events
// and sprite atlas requests; with the experimental playables and the default-value attribute.
#include "NativeRecorder.h"
#include "PipelineClasses.h"
#include "api/attributes/DefaultValueTextAttribute.h"
#include "api/rendering/CullingGroup.h"
#include "api/rendering/RenderPlayables.h"
#include "api/rendering/SpriteAtlasManager.h"
#include "cilnat/NativeFunction.h"
#include "cilnat/System/AsyncResult.h"

namespace RenderingTests
{
namespace
{
using Rendering::RenderPipelineManager;
using TolvaEngine::Camera;
using TolvaEngine::CullingGroup;
using TolvaEngine::CullingGroupEvent;
using TolvaEngine::U2D::SpriteAtlas;
using TolvaEngine::U2D::SpriteAtlasManager;
using Cameras = cilnat::Array<Ref<Camera>>;

// The pipeline manager and the atlas manager keep their state in statics, which would otherwise
// carry over from one test to the next. TearDown puts them back to empty before the base fixture's
// own teardown runs.
class HookTest : public NativeTest
{
protected:
    void TearDown() override
    {
        // Cleared before the cleanup, so that the cleanup runs without a current asset.
        RenderPipelineManager::s_CurrentAsset = nullptr;
        RenderPipelineManager::CleanupRenderPipeline();
        SpriteAtlasManager::atlasRequested.Get() = cilnat::Event<SpriteAtlasManager::RequestAtlasCallback>();
        SpriteAtlasManager::s_RegisterDelegate = nullptr;
        NativeTest::TearDown();
    }
    // Makes a recognisable pointer out of a number. The tests only pass it along, compare it or
    // print it, so it need not point at anything.
    static void* Context(uintptr_t value) { return reinterpret_cast<void*>(value); }
};

// Two loops with the same asset share one pipeline, so created stays at 1. Once that pipeline
// counts as disposed, the next loop makes pipeline 2. The asset is not asked to release anything
// on the way, as released is still 0.
TEST_F(HookTest, OneAssetMakesItsPipelineOnceAndAgainAfterDisposal)
{
    Ref<RecordingPipelineAsset> asset = cilnat::NewObject<RecordingPipelineAsset>();
    Ref<Cameras> cameras = Cameras::New(2);
    RenderPipelineManager::DoRenderLoop_Internal(asset, cameras, Context(0x10));
    RenderPipelineManager::DoRenderLoop_Internal(asset, cameras, Context(0x20));
    EXPECT_EQ(asset->created, 1);
    // The flag is set directly on the current pipeline, so the manager has to find out by itself
    // at the next loop that it needs a new one.
    cilnat::Cast<RecordingPipeline>(Ref<System::Object>::FromObject(RenderPipelineManager::get_currentPipeline().Object()))->disposed = true;
    RenderPipelineManager::DoRenderLoop_Internal(asset, Cameras::New(1), Context(0x30));
    EXPECT_EQ(asset->created, 2);
    EXPECT_EQ(asset->released, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Render pipeline 1 context " + Id(Context(0x10)) + " cameras 2",
                                                 "Render pipeline 1 context " + Id(Context(0x20)) + " cameras 2",
                                                 "Render pipeline 2 context " + Id(Context(0x30)) + " cameras 1"}));
}

// Switching from first to second releases first's pipelines and creates one from second. Passing
// null releases second's and leaves neither a current asset nor a current pipeline.
TEST_F(HookTest, ANewOrNullAssetReleasesTheOldAssetsPipelines)
{
    Ref<RecordingPipelineAsset> first = cilnat::NewObject<RecordingPipelineAsset>();
    Ref<RecordingPipelineAsset> second = cilnat::NewObject<RecordingPipelineAsset>();
    RenderPipelineManager::DoRenderLoop_Internal(first, Cameras::New(0), nullptr);
    RenderPipelineManager::DoRenderLoop_Internal(second, Cameras::New(0), nullptr);
    EXPECT_EQ(first->released, 1);
    EXPECT_EQ(second->created, 1);
    // Drops what the two loops above recorded, so that the check for an empty log covers the null
    // asset alone.
    Calls().clear();
    RenderPipelineManager::DoRenderLoop_Internal(nullptr, Cameras::New(0), nullptr);
    EXPECT_EQ(second->released, 1);
    EXPECT_EQ(RenderPipelineManager::s_CurrentAsset.Get().Object(), nullptr);
    EXPECT_EQ(RenderPipelineManager::get_currentPipeline().Object(), nullptr);
    EXPECT_TRUE(Calls().empty());  // nothing rendered
    // Cleanup by name with no asset does nothing more.
    RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(second->released, 1);
}

TEST_F(HookTest, CullingEventsReachEveryDelegateOfTheChainInOrder)
{
    Ref<CullingGroup> group = cilnat::NewObject<CullingGroup>();
    // Each record takes 8 bytes: a 32-bit index at offset 0, the previous state at byte 4 and the
    // current state at byte 5, with the last two left zero. For i = 1 this gives index 11,
    // previous 1, current 2, which is recorded as "first 11 1 2".
    uint8_t records[3 * 8] = {};
    for (int32_t i = 0; i < 3; ++i)
    {
        int32_t index = 10 + i;
        std::memcpy(records + i * 8, &index, 4);
        records[i * 8 + 4] = uint8_t(i);
        records[i * 8 + 5] = uint8_t(i + 1);
    }
    // Without a callback nothing is read, whatever the count.
    CullingGroup::SendEvents(group, nullptr, 1000);
    auto recorder = [](const char* who) {
        return CullingGroup::StateChanged::New([who](CullingGroupEvent e) {
            Calls().push_back(Format("%s %d %d %d", who, e.index(), e.previousState(), e.currentState()));
        });
    };
    // Combine returns a plain delegate, so its result is turned back into the StateChanged type
    // the field needs.
    group->onStateChanged = cilnat::Ref<CullingGroup::StateChanged>::FromObject(
        System::Delegate::Combine(recorder("first"), recorder("second")).Object());
    CullingGroup::SendEvents(group, records, 3);
    // A count of zero or below delivers nothing, even with a callback and valid records; the
    // expected list holds just the six calls from the count of 3.
    CullingGroup::SendEvents(group, records, 0);
    CullingGroup::SendEvents(group, records, -2);
    // The whole chain runs for one record before the next record is taken, so the two names
    // alternate.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first 10 0 1", "second 10 0 1", "first 11 1 2", "second 11 1 2", "first 12 2 3",
                                                 "second 12 2 3"}));
    // A null group raises even with a count of 0, so the group is needed before the count comes
    // into play.
    const testsupport::Raised raised = testsupport::Catch([] { CullingGroup::SendEvents(nullptr, nullptr, 0); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

// The callback field is read for every record: one that clears it ends the delivery at the
// next record with a NullReferenceException.
TEST_F(HookTest, ACallbackThatClearsItselfStopsTheDelivery)
{
    Ref<CullingGroup> group = cilnat::NewObject<CullingGroup>();
    CullingGroup* held = group.Get();
    uint8_t records[2 * 8] = {};
    // Sets the index of the second record to 1. If that record were delivered, the log would also
    // show "cleared at 1".
    records[8] = 1;
    group->onStateChanged = CullingGroup::StateChanged::New([held](CullingGroupEvent e) {
        Calls().push_back(Format("cleared at %d", e.index()));
        held->onStateChanged = nullptr;
    });
    const testsupport::Raised raised = testsupport::Catch([&] { CullingGroup::SendEvents(group, records, 2); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"cleared at 0"}));
}

// Follows a callback through both directions and checks that identity survives: a managed delegate
// sent out and read back is the same object, and a native function read in and sent out is the
// same address. That way repeated crossings do not pile up wrappers around wrappers.
TEST_F(HookTest, AGroupCrossesToNativeCodeWithItsCallbackAsAFunctionAndBack)
{
    // To native: the pointer copied, the callback a function native code calls with a record.
    Ref<CullingGroup> group = cilnat::NewObject<CullingGroup>();
    group->nativeGroupPtr = Context(0x70);
    group->onStateChanged = CullingGroup::StateChanged::New([](CullingGroupEvent e) {
        Calls().push_back(Format("managed %d %d %d", e.index(), e.previousState(), e.currentState()));
    });
    CullingGroup::Record record{};
    CullingGroup::Marshal::ToNative(*group, record);
    EXPECT_EQ(record.nativeGroupPtr, Context(0x70));
    ASSERT_NE(record.onStateChanged, nullptr);
    CullingGroupEvent event;
    // The same 8-byte layout as the engine's records, with the index in little-endian order: index
    // 7, previous state 1, current state 2.
    const uint8_t bytes[8] = {7, 0, 0, 0, 1, 2, 0, 0};
    std::memcpy(&event, bytes, sizeof(event));
    record.onStateChanged(event);
    EXPECT_EQ(Calls(), std::vector<std::string>{"managed 7 1 2"});

    // Back: the same callback, not a copy.
    Ref<CullingGroup> back = cilnat::NewObject<CullingGroup>();
    CullingGroup::Marshal::FromNative(record, *back.Get());
    EXPECT_EQ(back->nativeGroupPtr, Context(0x70));
    // Compares the object pointers, so an equal but newly made delegate would fail.
    EXPECT_EQ(back->onStateChanged.Get(), group->onStateChanged.Get());
    CullingGroup::Marshal::Cleanup(record);

    // A native function coming in becomes a StateChanged delegate that calls it with each record,
    // and goes out again as itself; no callback crosses as null both ways.
    Calls().clear();
    // The lambda captures nothing and can therefore become a plain function pointer, which the
    // record's field requires.
    CullingGroup::Record native{Context(0x80), [](CullingGroupEvent e) {
                                    Calls().push_back(Format("native %d %d %d", e.index(), e.previousState(), e.currentState()));
                                }};
    CullingGroup::Marshal::FromNative(native, *back.Get());
    ASSERT_NE(back->onStateChanged.Get(), nullptr);
    EXPECT_EQ(back->onStateChanged->GetClass(), CullingGroup::StateChanged::StaticClass());
    // Two records back to back: index 3 going from state 0 to 1, then index 4 going from 1 to 0.
    uint8_t records[16] = {3, 0, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    CullingGroup::SendEvents(back, records, 2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"native 3 0 1", "native 4 1 0"}));
    CullingGroup::Record again{};
    CullingGroup::Marshal::ToNative(*back, again);
    EXPECT_EQ(again.onStateChanged, native.onStateChanged);
    // With no callback the second ToNative has to overwrite the function left in again by the one
    // before; a stale pointer would fail the check.
    back->onStateChanged = nullptr;
    CullingGroup::Marshal::ToNative(*back, again);
    EXPECT_EQ(again.onStateChanged, nullptr);
    CullingGroup::Marshal::FromNative(again, *back.Get());
    EXPECT_EQ(back->onStateChanged.Get(), nullptr);
    // The function that ToNative made for the managed callback is released by the test itself,
    // after its last use.
    cilnat::NativeFunction<CullingGroup::StateChanged>::Release(record.onStateChanged);
}

// A null nativeGroupPtr is what counts as disposed, which is how a group made here starts out.
// Finalize is called directly, so the outcome does not depend on when a collection happens.
TEST_F(HookTest, FinalizingReportsOnlyAnUndisposedGroup)
{
    Ref<CullingGroup> disposed = cilnat::NewObject<CullingGroup>();
    disposed->Finalize();
    EXPECT_TRUE(Calls().empty());
    Ref<CullingGroup> live = cilnat::NewObject<CullingGroup>();
    live->nativeGroupPtr = Context(0x40);
    live->Finalize();
    EXPECT_EQ(Calls(), std::vector<std::string>{"CullingGroup.FinalizerFailure " + Id(live)});
}

// Without listeners the request answers false and does not even create the register callback, so
// the static stays null.
TEST_F(HookTest, AtlasRequestsWithoutListenersMakeNoCallback)
{
    SpriteAtlasManager::s_RegisterDelegate = nullptr;
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas(System::String::New("ui")));
    EXPECT_EQ(SpriteAtlasManager::s_RegisterDelegate.Get().Get(), nullptr);
}

TEST_F(HookTest, AtlasListenersRunInOrderWithOneCallbackThatRegistersEachTime)
{
    std::vector<System::Object*> callbacks;
    // The listeners reach the vector through this static pointer, which needs no capture. It
    // points at a local of the test, so no request may run after the body ends; TearDown then
    // removes the listeners.
    static std::vector<System::Object*>* seen;
    seen = &callbacks;
    auto listener = [](const char* who) {
        return SpriteAtlasManager::RequestAtlasCallback::New(
            [who](Ref<System::String> tag, Ref<SpriteAtlasManager::RegisterCallback> done) {
                Calls().push_back(std::string(who) + " " + tag->ToUtf8());
                seen->push_back(done.Object());
            });
    };
    SpriteAtlasManager::atlasRequested += listener("first");
    SpriteAtlasManager::atlasRequested += listener("second");
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(System::String::New("ui")));
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(System::String::New("icons")));
    // Two listeners times two requests. Each of the four calls must have been given the same
    // callback object.
    ASSERT_EQ(callbacks.size(), 4u);
    for (System::Object* callback : callbacks)
        EXPECT_EQ(callback, callbacks[0]);
    Ref<SpriteAtlas> atlas = cilnat::NewObject<SpriteAtlas>();
    Ref<SpriteAtlasManager::RegisterCallback> done = Ref<SpriteAtlasManager::RegisterCallback>::FromObject(callbacks[0]);
    // Invoked twice on purpose: each call registers the atlas again, with no check for duplicates.
    done->Invoke(atlas);
    done->Invoke(atlas);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first ui", "second ui", "first icons", "second icons",
                                                 "SpriteAtlasManager.Register " + Id(atlas),
                                                 "SpriteAtlasManager.Register " + Id(atlas)}));
}

// A listener that throws ends the request there: the later listeners are not called and the
// exception reaches the engine's caller. The listener type also runs on the thread pool.
TEST_F(HookTest, AThrowingAtlasListenerStopsTheChainAndTheListenerTypeRunsOnThePool)
{
    using Listener = SpriteAtlasManager::RequestAtlasCallback;
    SpriteAtlasManager::atlasRequested += Listener::New([](Ref<System::String> tag, Ref<SpriteAtlasManager::RegisterCallback>) {
        Calls().push_back("first " + tag->ToUtf8());
        cilnat::RaiseNew<System::InvalidOperationException>("no such atlas");
    });
    SpriteAtlasManager::atlasRequested += Listener::New(
        [](Ref<System::String> tag, Ref<SpriteAtlasManager::RegisterCallback>) { Calls().push_back("second " + tag->ToUtf8()); });
    // The exception is caught here, outside RequestAtlas, which shows that the manager does not
    // swallow it. The log then holds the first listener's entry and none from the second.
    System::Exception* raised = ApiTests::CatchManaged([] { SpriteAtlasManager::RequestAtlas(System::String::New("ui")); });
    EXPECT_EQ(ApiTests::ClassNameOf(raised), "System.InvalidOperationException");
    EXPECT_EQ(Calls(), std::vector<std::string>{"first ui"});

    // Static so that the lambda can write it without a capture, and cleared first because its
    // value would outlast a repeated run of the test.
    static std::string seen;
    seen.clear();
    Ref<SpriteAtlasManager::RegisterCallback> done = SpriteAtlasManager::RegisterCallback::New([](Ref<SpriteAtlas>) {});
    // Captures done to compare it with the argument, which proves that the pool call passes on the
    // same object.
    Ref<Listener> pooled = Listener::New([done](Ref<System::String> tag, Ref<SpriteAtlasManager::RegisterCallback> action) {
        seen = tag->ToUtf8() + (action.Object() == done.Object() ? " same callback" : " other callback");
    });
    Ref<System::IAsyncResult> call = pooled->BeginInvoke(System::String::New("icons"), done, nullptr, nullptr);
    // Waits for the pooled call to finish, so seen has to be read after this line and not before.
    pooled->EndInvoke(call);
    EXPECT_TRUE(call->get_IsCompleted());
    EXPECT_EQ(seen, "icons same callback");
}

TEST_F(HookTest, ANativeAtlasListenerGetsTheTagAsTextAndACallableRegisterFunction)
{
    using Listener = SpriteAtlasManager::RequestAtlasCallback;
    using RegisterFunction = void (*)(SpriteAtlas*);
    // These are static because the native listener must be a function pointer, and a lambda with
    // captures cannot become one.
    static std::vector<RegisterFunction> actions;
    static int64_t textsDuringCall;
    actions.clear();
    // The count of native texts is taken as a baseline, since other code may hold some already;
    // the checks below look only at the difference.
    const int64_t textsBefore = cilnat::NativeTextsOutstanding();
    Listener::Function native = [](const char* tag, RegisterFunction action) {
        // The text is copied into the log during the call, as the pointer is not valid after it.
        Calls().push_back(std::string("native ") + tag);
        textsDuringCall = cilnat::NativeTextsOutstanding();
        actions.push_back(action);
    };
    Ref<Listener> listener = cilnat::NativeFunction<Listener>::ToDelegate(native);
    SpriteAtlasManager::atlasRequested += listener;
    // The last two bytes are one accented letter in UTF-8. They must arrive unchanged, which shows
    // that the tag is handed over as UTF-8.
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(System::String::New("ui-\xC3\xA9")));
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(System::String::New("icons")));
    // The text lived for the call and is freed after it.
    EXPECT_EQ(textsDuringCall, textsBefore + 1);
    EXPECT_EQ(cilnat::NativeTextsOutstanding(), textsBefore);
    // One register callback, so one function, which registers the atlas it is given.
    ASSERT_EQ(actions.size(), 2u);
    ASSERT_NE(actions[0], nullptr);
    EXPECT_EQ(actions[1], actions[0]);
    Ref<SpriteAtlas> atlas = cilnat::NewObject<SpriteAtlas>();
    actions[0](atlas.Get());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"native ui-\xC3\xA9", "native icons", "SpriteAtlasManager.Register " + Id(atlas)}));
    // Both entries hold the same function, so it is released once and only after its last call.
    cilnat::NativeFunction<SpriteAtlasManager::RegisterCallback>::Release(actions[0]);
}

// The first comparison uses a separately made handle, so equality rests on the values. The other
// two change one part each: the version from 1 to 2, then the pointer from 0x50 to 0x58.
TEST_F(HookTest, PlayablesAreEqualOnlyWithTheSamePointerAndVersion)
{
    using TolvaEngine::Experimental::Playables::TextureMixerPlayable;
    using TolvaEngine::Playables::PlayableHandle;
    const TextureMixerPlayable a(PlayableHandle::Make(Context(0x50), 1));
    EXPECT_TRUE(a.Equals(TextureMixerPlayable(PlayableHandle::Make(Context(0x50), 1))));
    EXPECT_FALSE(a.Equals(TextureMixerPlayable(PlayableHandle::Make(Context(0x50), 2))));
    EXPECT_FALSE(a.Equals(TextureMixerPlayable(PlayableHandle::Make(Context(0x58), 1))));
    EXPECT_EQ(a.GetHandle().m_Version, 1);
}

TEST_F(HookTest, DefaultValueAttributesCompareTheirValues)
{
    using TolvaEngine::DefaultValueTextAttribute;
    // A null text becomes a null reference and not an empty string, so the attribute really holds
    // no value in the null cases.
    auto make = [](const char* text) {
        return cilnat::NewObject<DefaultValueTextAttribute>(text != nullptr ? System::String::New(text) : Ref<System::String>());
    };
    EXPECT_TRUE(make(nullptr)->Equals(make(nullptr)));
    EXPECT_FALSE(make(nullptr)->Equals(make("1")));
    EXPECT_FALSE(make("1")->Equals(make(nullptr)));
    EXPECT_TRUE(make("1")->Equals(make("1")));
    // An attribute is not equal to a bare string, even when the string is the very text it holds.
    EXPECT_FALSE(make("1")->Equals(System::String::New("1")));
    // The attribute's hash is that of its value, so attributes with equal texts also hash alike.
    EXPECT_EQ(make("abc")->GetHashCode(), System::String::New("abc")->GetHashCode());
}
} // namespace
} // namespace RenderingTests
