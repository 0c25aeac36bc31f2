/*
 * Lets the playables code find managed classes, create script instances and call their methods
 * while it sees only opaque pointers. An instance pointer is really a ScriptingGCHandle that
 * CreateInstance allocates, the other methods resolve to the managed object, and ReleaseInstance
 * frees. Classes come from the core and animation module tables, and a missing table gives null.
 * The bridge has no state of its own, so one global object serves all playables.
 */
#include "scripting/playables/ScriptingPlayableBridge.h"

#include "animation/playables/PlayableScripting.h"
#include "core/memory/MemoryManager.h"
#include "objects/base/Object.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The playables keep classes as opaque constant pointers.
ScriptingClassPtr ToScriptingClass(PlayableScriptClass klass) { return static_cast<ScriptingClassPtr>(const_cast<void*>(klass)); }

// A PlayableScriptInstance must not be cast to a managed object, since it points to the handle.
// GetInstanceObject gives the object itself, or null when there is none.
class ScriptingPlayableBridge : public IPlayableScriptBridge
{
public:
    PlayableScriptClass GetCoreClass(PlayableCoreClass which) override
    {
        const ModuleClassTable* table = GetCoreModuleClassTable();
        if (table == nullptr)
            return nullptr;
        switch (which)
        {
            case kPlayableCoreClassPlayable: return table->GetClass(CoreModuleClass::kPlayables_Playable);
            case kPlayableCoreClassPlayableBehaviour: return table->GetClass(CoreModuleClass::kPlayables_PlayableBehaviour);
            case kPlayableCoreClassPlayableOutput: return table->GetClass(CoreModuleClass::kPlayables_PlayableOutput);
        }
        return nullptr;
    }
    PlayableScriptClass GetAnimationPlayableClass(AnimationPlayableClass which) override
    {
        const ModuleClassTable* table = GetAnimationModuleClassTable();
        if (table == nullptr)
            return nullptr;
        switch (which)
        {
            case kAnimationClipPlayableClass: return table->GetClass(AnimationModuleClass::kAnimations_AnimationClipPlayable);
            case kAnimationLayerMixerPlayableClass: return table->GetClass(AnimationModuleClass::kAnimations_AnimationLayerMixerPlayable);
            case kAnimationMixerPlayableClass: return table->GetClass(AnimationModuleClass::kAnimations_AnimationMixerPlayable);
            case kAnimationPlayableOutputClass: return table->GetClass(AnimationModuleClass::kAnimations_AnimationPlayableOutput);
            case kAnimatorControllerPlayableClass: return table->GetClass(AnimationModuleClass::kAnimations_AnimatorControllerPlayable);
            // These two values name no class and end at the null return below.
            case kAnimationPlayableClassCount:
            case kNoAnimationPlayableClass: break;
        }
        return nullptr;
    }
    PlayableScriptClass GetParentClass(PlayableScriptClass klass) override
    {
        // Null in gives null out, so a walk up the parents can simply run until it meets null.
        return klass != nullptr ? ScriptingClassGetParent(ToScriptingClass(klass)) : nullptr;
    }
    bool IsGenericClass(PlayableScriptClass klass) override
    {
        ScriptingClassPtr c = ToScriptingClass(klass);
        // Covers both forms of a generic class: a closed one such as List<int> and the open
        // definition List<T>.
        return c != nullptr && (ScriptingClassIsGenericInstance(c) || ScriptingClassIsGenericTypeDefinition(c));
    }
    PlayableScriptMethod FindMethodInHierarchy(const char* name, PlayableScriptClass klass, PlayableScriptClass stop) override
    {
        return FindScriptingMethodInHierarchy(name, ToScriptingClass(klass), ToScriptingClass(stop));
    }
    PlayableScriptInstance CreateInstance(PlayableScriptClass klass) override
    {
        ScriptingObjectPtr object = ScriptingObjectNew(ToScriptingClass(klass));
        if (object == nullptr)
            return nullptr;
        ScriptingGCHandle* holder = TOLVA_NEW(ScriptingGCHandle, kMemDirector)();
        // The strong handle keeps the object from being collected while only native code refers to
        // it. The caller owns the holder and has to give it back through ReleaseInstance.
        holder->AcquireStrong(object);
        return holder;
    }
    void ReleaseInstance(PlayableScriptInstance instance) override
    {
        ScriptingGCHandle* holder = static_cast<ScriptingGCHandle*>(instance);
        if (holder == nullptr)
            return;
        // The handle is released first, because it can no longer be reached once its holder is
        // deleted. The delete names the same memory label as the allocation in CreateInstance.
        holder->Release();
        TOLVA_DELETE(holder, kMemDirector);
    }
    PlayableScriptClass GetInstanceClass(PlayableScriptInstance instance) override
    {
        ScriptingObjectPtr object = instance != nullptr ? static_cast<ScriptingGCHandle*>(instance)->Resolve() : nullptr;
        return object != nullptr ? ScriptingObjectGetClass(object) : nullptr;
    }
    void* GetInstanceObject(PlayableScriptInstance instance) override
    {
        return instance != nullptr ? static_cast<ScriptingGCHandle*>(instance)->Resolve() : nullptr;
    }
    // The method's parameters must fit the pointers given, since nothing here compares them: with
    // neither info nor playerData the callback gets the handle alone. An instance whose object
    // cannot be resolved is passed over without a call.
    void Invoke(PlayableScriptMethod method, PlayableScriptInstance instance, const PlayableHandle& handle,
                const ScriptFrameInfo* info, void* playerData) override
    {
        ScriptingObjectPtr object = instance != nullptr ? static_cast<ScriptingGCHandle*>(instance)->Resolve() : nullptr;
        if (object == nullptr)
            return;
        // The call takes addresses of these copies rather than of the caller's const values. They
        // are declared at function level so that they last until Invoke has returned, unlike a
        // local inside the if below.
        PlayableHandle argument = handle;
        ScriptFrameInfo frame = info != nullptr ? *info : ScriptFrameInfo{};
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(object, static_cast<ScriptingMethodPtr>(method));
        call.arguments.AddStruct(&argument);
        if (info != nullptr)
            call.arguments.AddStruct(&frame);
        if (playerData != nullptr)
            call.arguments.AddObject(static_cast<ScriptingObjectPtr>(playerData));
        ScriptingExceptionPtr exception = nullptr;
        // Whatever the callback returns or throws ends here; the caller gets no result.
        call.Invoke(&exception);
    }
    // The leading :: picks the global function, as the plain name would call this method again.
    // Passing the message through "%s" keeps percent signs in it from being read as format
    // directives.
    void RaiseArgumentException(const char* message) override { ::RaiseArgumentException("%s", message); }
};

ScriptingPlayableBridge gScriptingPlayableBridge;
} // namespace

void InstallScriptingPlayableBridge() { SetPlayableScriptBridge(&gScriptingPlayableBridge); }

void RemoveScriptingPlayableBridge()
{
    // Another bridge installed in the meantime is left alone.
    if (&GetPlayableScriptBridge() == &gScriptingPlayableBridge)
        SetPlayableScriptBridge(nullptr);
}
