// Scenes and the scene manager over recording natives: load arguments, scene identity, the
// active scene and the three scene notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiTestSupport.h"
#include "api/scenes/SceneManager.h"
#include "cilnat/RuntimeApi.h"

namespace
{
using cilnat::Ref;
using namespace TolvaEngine::SceneManagement;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using ApiTests::Utf8;

// What the recording natives share with the tests: they append to loads and read the other fields
// as their answers. SetUp replaces the whole struct, so no answer carries over from one test to
// the next.
struct SceneNatives
{
    std::vector<std::string> loads;   // "name index additive completeNextFrame"
    System::Object* operation = nullptr;   // what the load binding gives
    // While this is false, ActiveNative leaves the caller's scene untouched and activeHandle has
    // no effect.
    bool writeActive = false;
    int32_t activeHandle = 0;
};
// A function-local static, built on first use, gives the natives and the tests the same instance.
SceneNatives& SceneState()
{
    static SceneNatives natives;
    return natives;
}

// Turns one load call into one line, for example "Menu -1 additive next-frame". A null name shows
// as "<null>", so it cannot be confused with an empty one. The line is recorded even when the
// answer is null.
System::Object* LoadNative(System::Object* name, int32_t index, bool additive, bool completeNextFrame)
{
    SceneState().loads.push_back(Utf8(Ref<System::String>::FromObject(name)) + " " + std::to_string(index) + " " +
                              (additive ? "additive" : "single") + " " + (completeNextFrame ? "next-frame" : "async"));
    return SceneState().operation;
}
// The scene comes back through the pointer, not as a return value, which lets a test see what the
// caller's variable held before the call.
void ActiveNative(Scene* scene)
{
    if (SceneState().writeActive)
        *scene = Scene(SceneState().activeHandle);
}
// Handle 5 is the one scene with a name; other handles get null.
System::Object* NameNative(int32_t handle)
{
    return handle == 5 ? System::String::New("Level5").Get() : nullptr;
}

class SceneManagerTest : public testing::Test
{
protected:
    // Runs once for the suite, before its first test. The natives are plain functions without
    // state of their own, so resetting SceneState() is enough between tests.
    static void SetUpTestSuite()
    {
        // Under the full signatures: the members name their bindings exactly so.
        ApiTests::RegisterNative("TolvaEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                                       "System.Int32,System.Boolean,System.Boolean)", &LoadNative);
        ApiTests::RegisterNative(
            "TolvaEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(TolvaEngine.SceneManagement.Scene&)", &ActiveNative);
        ApiTests::RegisterNative("TolvaEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", &NameNative);
    }
    void SetUp() override { SceneState() = SceneNatives{}; }
    // The notifications are static fields that outlive a test, and their subscribers hold a
    // pointer to a vector local to the test. Left in place, they would write into a destroyed
    // vector the next time a notification fires. Tests also call this by hand between table rows.
    void TearDown() override
    {
        SceneManager::sceneLoaded = nullptr;
        SceneManager::sceneUnloaded = nullptr;
        SceneManager::activeSceneChanged = nullptr;
    }
};

// The sync and async calls end in the same binding and differ in its last flag: LoadScene asks for
// completion in the next frame, LoadSceneAsync does not. The index is -1 throughout because these
// loads go by name.
TEST_F(SceneManagerTest, LoadsPassTheNameBuildIndexModeAndCompletionFlag)
{
    struct Case
    {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*load)();
        const char* expected;
    };
    const Case cases[] = {
        {[] { SceneManager::LoadScene(System::String::New("Menu")); }, "Menu -1 single next-frame"},
        {[] { SceneManager::LoadScene(System::String::New("Menu"), LoadSceneMode::Additive); }, "Menu -1 additive next-frame"},
        {[] { SceneManager::LoadScene(System::String::New("Menu"), LoadSceneMode::Single); }, "Menu -1 single next-frame"},
        // Any mode but Additive loads as Single.
        {[] { SceneManager::LoadScene(System::String::New("Menu"), LoadSceneMode(7)); }, "Menu -1 single next-frame"},
        {[] { SceneManager::LoadScene(nullptr); }, "<null> -1 single next-frame"},
        {[] { SceneManager::LoadSceneAsync(System::String::New("Menu")); }, "Menu -1 single async"},
        {[] { SceneManager::LoadSceneAsync(System::String::New("Menu"), LoadSceneMode::Additive); }, "Menu -1 additive async"},
        {[] { SceneManager::LoadSceneAsync(System::String::New("Menu"), LoadSceneMode::Single); }, "Menu -1 single async"},
        {[] { SceneManager::LoadSceneAsync(System::String::New("Menu"), LoadSceneMode(7)); }, "Menu -1 single async"},
    };
    for (const Case& c : cases)
    {
        SceneState().loads.clear();
        c.load();
        // Comparing the whole list also catches a load that reaches the binding twice.
        EXPECT_EQ(SceneState().loads, std::vector<std::string>{c.expected});
    }
}

TEST_F(SceneManagerTest, AsynchronousLoadsGiveTheBindingsOperation)
{
    // A scene the build lacks: the binding gives null and so does the load.
    EXPECT_EQ(SceneManager::LoadSceneAsync(System::String::New("Missing")).Get(), nullptr);
    // The overload with a mode must pass the null on as well and not wrap it in an operation.
    EXPECT_EQ(SceneManager::LoadSceneAsync(System::String::New("Missing"), LoadSceneMode::Additive).Get(), nullptr);

    Ref<TolvaEngine::AsyncOperation> queued = cilnat::NewObject<TolvaEngine::AsyncOperation>();
    // The state holds a raw pointer; the queued reference above keeps the test's hold on the
    // object while the loads run.
    SceneState().operation = queued.Get();
    // Pointer equality shows that the binding's own object comes back and not a new one around it.
    EXPECT_EQ(SceneManager::LoadSceneAsync(System::String::New("Level2")).Get(), queued.Get());
    EXPECT_EQ(SceneManager::LoadSceneAsync(System::String::New("Level2"), LoadSceneMode(7)).Get(), queued.Get());
    // The two failed loads are listed too, since recording happens before the answer is given.
    EXPECT_EQ(SceneState().loads, (std::vector<std::string>{"Missing -1 single async", "Missing -1 additive async",
                                                         "Level2 -1 single async", "Level2 -1 single async"}));

    // Scripts reach the load binding through the class's metadata under its own name.
    int loadMembers = 0;
    // Each comparison counts as 0 or 1, so the sum is the number of methods bearing either name.
    for (const cilnat::MethodInfo* m : SceneManager::StaticClass()->methods)
        loadMembers += m->name == std::string("LoadSceneAsyncNameIndexInternal") || m->name == std::string("LoadSceneAsync");
    // One for the binding, two for the overloads of LoadSceneAsync, with and without a mode.
    EXPECT_EQ(loadMembers, 3);
}

TEST_F(SceneManagerTest, SceneIdentityIsTheHandle)
{
    const Scene scene(42);
    EXPECT_EQ(scene.get_handle(), 42);
    EXPECT_EQ(scene.GetHashCode(), 42);
    EXPECT_TRUE(scene.Equals(cilnat::Box(Scene(42))));
    // Same type, different handle: this shows that the comparison looks at the value and not just
    // at the boxed type.
    EXPECT_FALSE(scene.Equals(cilnat::Box(Scene(43))));
    // A boxed integer equal to the handle is another type.
    EXPECT_FALSE(scene.Equals(cilnat::Box(int32_t(42))));
    // Null compares unequal and does not raise.
    EXPECT_FALSE(scene.Equals(nullptr));
    // A boxed scene answers with the scene's own members.
    Ref<System::Object> boxed = cilnat::Box(scene);
    // The call goes through a System::Object reference, so it depends on the box dispatching to
    // Scene's own override. A box that fell back to the object's defaults would not be bound to
    // answer 42.
    EXPECT_EQ(boxed->GetHashCode(), 42);
    EXPECT_TRUE(boxed->Equals(cilnat::Box(Scene(42))));
    EXPECT_FALSE(boxed->Equals(cilnat::Box(int32_t(42))));
}

TEST_F(SceneManagerTest, ActiveSceneAndNames)
{
    // The binding writes nothing: the cleared local, handle 0, whose name is null.
    Scene none = SceneManager::GetActiveScene();
    EXPECT_EQ(none.get_handle(), 0);
    // NameNative knows handle 5 only, so handle 0 gives a null string and not an empty one.
    EXPECT_EQ(none.get_name().Get(), nullptr);
    SceneState().writeActive = true;
    SceneState().activeHandle = 5;
    Scene active = SceneManager::GetActiveScene();
    // The same getter now returns what the binding wrote, and the name is then looked up by that
    // handle.
    EXPECT_EQ(active.get_handle(), 5);
    EXPECT_EQ(Utf8(active.get_name()), "Level5");
}

// The three notifications, each driven the way the engine drives it: the method found by
// name in the class's metadata and invoked with value arguments by address.
struct Notification
{
    // Must equal the name in the class's metadata, since InvokeByName searches for it there.
    const char* method;
    // Adds one subscriber behind those already present. The calls vector must outlive the
    // subscription.
    void (*subscribe)(std::vector<std::string>* calls, const char* who, bool raise);
    // Gives the addresses of the argument values, in parameter order.
    std::vector<void*> (*arguments)();
    // The text that follows the subscriber's name in a recorded line: with "3 8", the subscriber
    // "first" records "first 3 8".
    const char* expectedCall;
};

// Both overloads have to be declared before Subscriber. Scene belongs to another namespace, so
// argument-dependent lookup at instantiation would not find a Describe declared further down in
// this one.
std::string Describe(Scene s) { return std::to_string(s.get_handle()); }
std::string Describe(LoadSceneMode mode) { return mode == LoadSceneMode::Additive ? "additive" : "single"; }

// Makes a delegate that writes its name and each argument, separated by spaces. Callback and the
// argument types are spelled out by the caller, because nothing in the function's own parameters
// would let them be deduced.
template<class Callback, class... A>
Ref<Callback> Subscriber(std::vector<std::string>* calls, const char* who, bool raise)
{
    return Callback::New([calls, who, raise](A... args) {
        std::string line = who;
        ((line += " " + Describe(args)), ...);
        // Recorded before the raise, so a failing subscriber still shows that it was reached.
        calls->push_back(line);
        if (raise)
            cilnat::RaiseNew<System::InvalidOperationException>("subscriber failed");
    });
}

// The table hands out the addresses of these values, so they need static storage to be valid
// whenever a row is invoked. The handles differ so that swapped arguments would show.
Scene gFirst(3), gSecond(8);
LoadSceneMode gMode = LoadSceneMode::Additive;

// One row for each notification. The subscribe functions differ only in the field and the delegate
// type, which have to be named at compile time.
const Notification kNotifications[] = {
    {"Internal_SceneLoaded",
     [](std::vector<std::string>* calls, const char* who, bool raise) {
         // Combine appends, which gives the calling order the tests check. With a null first
         // operand it returns the second, so the first subscription needs no special case. Its
         // result is typed as the base delegate and has to be converted back.
         SceneManager::sceneLoaded = Ref<SceneLoadedCallback>::FromObject(
             System::Delegate::Combine(SceneManager::sceneLoaded.Get(),
                                       Subscriber<SceneLoadedCallback, Scene, LoadSceneMode>(calls, who, raise))
                 .Object());
     },
     [] { return std::vector<void*>{&gFirst, &gMode}; }, "3 additive"},
    {"Internal_SceneUnloaded",
     [](std::vector<std::string>* calls, const char* who, bool raise) {
         SceneManager::sceneUnloaded = Ref<SceneUnloadedCallback>::FromObject(
             System::Delegate::Combine(SceneManager::sceneUnloaded.Get(), Subscriber<SceneUnloadedCallback, Scene>(calls, who, raise))
                 .Object());
     },
     [] { return std::vector<void*>{&gFirst}; }, "3"},
    {"Internal_ActiveSceneChanged",
     [](std::vector<std::string>* calls, const char* who, bool raise) {
         // This callback takes two scenes and no mode, so the row also checks that the first and
         // second scene arrive in that order.
         SceneManager::activeSceneChanged = Ref<ActiveSceneChangedCallback>::FromObject(
             System::Delegate::Combine(SceneManager::activeSceneChanged.Get(),
                                       Subscriber<ActiveSceneChangedCallback, Scene, Scene>(calls, who, raise))
                 .Object());
     },
     [] { return std::vector<void*>{&gFirst, &gSecond}; }, "3 8"},
};

// Gives the exception the method raised, or null when it returned normally. A null also comes back
// when the name is not found, but the test has then already been marked as failed. The loop does
// not stop at a match, so with several methods of one name the last would be taken.
RuntimeException* InvokeByName(const char* name, std::vector<void*> args)
{
    const cilnat::MethodInfo* method = nullptr;
    for (const cilnat::MethodInfo* m : SceneManager::StaticClass()->methods)
        if (m->name == name)
            method = m;
    EXPECT_NE(method, nullptr) << name;
    if (method == nullptr)
        return nullptr;
    RuntimeException* exception = nullptr;
    // The instance is null because the notifications are static methods. An exception is handed
    // back through the last argument and is not thrown through the test.
    RuntimeApiInvoke(method, nullptr, args.data(), &exception);
    return exception;
}

TEST_F(SceneManagerTest, NotificationsCallEverySubscriberInOrderWithTheSameArguments)
{
    for (const Notification& n : kNotifications)
    {
        SCOPED_TRACE(n.method);
        std::vector<std::string> calls;
        // No subscribers: nothing happens, nothing is raised.
        EXPECT_EQ(InvokeByName(n.method, n.arguments()), nullptr);

        n.subscribe(&calls, "first", false);
        n.subscribe(&calls, "second", false);
        EXPECT_EQ(InvokeByName(n.method, n.arguments()), nullptr);
        EXPECT_EQ(calls, (std::vector<std::string>{std::string("first ") + n.expectedCall, std::string("second ") + n.expectedCall}));
        // Drops this row's subscribers before the local calls vector is destroyed at the end of
        // the pass. The framework runs the same function again after the test, which just sets the
        // fields to null once more.
        TearDown();
    }
}

// Counterpart of the test above with a first subscriber that raises: the second is not called, and
// the exception comes out of the invocation unchanged.
TEST_F(SceneManagerTest, ASubscribersExceptionStopsTheLaterOnesAndReachesTheCaller)
{
    for (const Notification& n : kNotifications)
    {
        SCOPED_TRACE(n.method);
        std::vector<std::string> calls;
        n.subscribe(&calls, "first", true);
        n.subscribe(&calls, "second", false);
        // The runtime interface hands out its own exception type for what is a managed object, so
        // the pointer is viewed as System::Exception to read its class and message.
        auto* raised = reinterpret_cast<System::Exception*>(InvokeByName(n.method, n.arguments()));
        EXPECT_EQ(ClassNameOf(raised), "System.InvalidOperationException");
        EXPECT_EQ(MessageOf(raised), "subscriber failed");
        EXPECT_EQ(calls, (std::vector<std::string>{std::string("first ") + n.expectedCall}));
        TearDown();
    }
}
} // namespace
