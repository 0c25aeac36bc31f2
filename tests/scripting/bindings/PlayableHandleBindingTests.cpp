// The playable handle's bindings over the playable graph manager: validity, the managed type
// of a script playable, and the argument check's exceptions for bad handles.
#include <new>

#include "animation/playables/PlayableGraphManager.h"
#include "core/memory/MemoryManager.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/bindings/PlayableHandleCheck.h"
#include "scripting/playables/ScriptingPlayableBridge.h"

using namespace BindingTests;

// Follows one script playable from creation through destruction, asking the handle natives about
// it at each stage. The same handle value is used before and after the destruction, so it goes
// stale without being changed itself. A handle that was never made and the null handle then join
// it, and a table pairs each of the three with the exception the type query raises.
TEST(PlayableHandleBindings, ValidityTypeAndBadHandles)
{
    // Drops any manager that is still there, so the graph and its playable live in a manager of
    // this test's own.
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
    InstallScriptingPlayableBridge();
    auto* isValid = Binding<bool(PlayableHandleData*)>(
        "TolvaEngine.Playables.PlayableHandle::IsValid_Injected(TolvaEngine.Playables.PlayableHandle&)");
    auto* playableType = Binding<ScriptingObjectPtr(PlayableHandleData*)>(
        "TolvaEngine.Playables.PlayableHandle::GetPlayableType_Injected(TolvaEngine.Playables.PlayableHandle&)");

    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    ScriptingClassPtr scriptClass = ManagedClassOf("TolvaEngine", "RectOffset");
    void* memory = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(Playable), 16);
    // Built in place in the aligned block; from AddPlayable on the test destroys it only through
    // the graph, by its handle.
    Playable* playable = new (memory) Playable(scriptClass, kAnyOutputPlayableType);
    graph->AddPlayable(playable);
    ASSERT_NE(playable->GetScriptInstance(), nullptr) << "the bridge made and holds the instance";

    PlayableHandleData handle = playable->Handle();
    EXPECT_TRUE(isValid(&handle));
    EXPECT_EQ(ScriptingClassFromSystemType(playableType(&handle)), scriptClass);

    graph->DestroyPlayable(handle);
    graph->FlushPendingDestroys();
    EXPECT_FALSE(isValid(&handle));
    // IsValid gives false for this handle and for the null one alike; only the exception class
    // below tells them apart.
    PlayableHandleData never{nullptr, 0};
    PlayableHandleData null = kNullPlayableHandle;
    EXPECT_FALSE(isValid(&never));
    EXPECT_FALSE(isValid(&null));
    struct Case
    {
        PlayableHandleData* handle;
        const char* exception;
    };
    const Case cases[] = {{&handle, "System.InvalidOperationException"},
                          {&never, "System.ArgumentException"},
                          {&null, "System.ArgumentNullException"}};
    for (const Case& c : cases)
    {
        const Raised raised = Catch([&] { playableType(c.handle); });
        EXPECT_EQ(raised.className, c.exception);
    }
    RemoveScriptingPlayableBridge();
    DestroyPlayableGraphManager();
}
