#pragma once
// How playables reach managed code. The animation library sits below the scripting layer,
// so the calls go through this small interface, which the scripting layer installs at
// start-up. The Null bridge creates no instances and makes no calls.
#include <cstdint>

#include "animation/playables/PlayableHandle.h"

typedef const void* PlayableScriptClass;
typedef const void* PlayableScriptMethod;
// An instance held strongly by the bridge on behalf of one playable.
typedef void* PlayableScriptInstance;

// The value the frame and behaviour methods receive (a managed value type).
struct ScriptFrameInfo
{
    uint64_t frameCounter;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    int32_t flags;
};
static_assert(sizeof(ScriptFrameInfo) == 48 && __builtin_offsetof(ScriptFrameInfo, effectiveParentDelay) == 24 &&
                  __builtin_offsetof(ScriptFrameInfo, flags) == 40,
              "ScriptFrameInfo mirrors the managed FrameData layout");

enum PlayableCoreClass : int
{
    kPlayableCoreClassPlayable = 0,
    kPlayableCoreClassPlayableBehaviour = 1,
    kPlayableCoreClassPlayableOutput = 2,
};

// The managed wrapper classes of the animation playables (the animation module's).
enum AnimationPlayableClass : int
{
    kAnimationClipPlayableClass = 0,
    kAnimationLayerMixerPlayableClass,
    kAnimationMixerPlayableClass,
    kAnimationPlayableOutputClass,
    kAnimatorControllerPlayableClass,
    kAnimationPlayableClassCount,
    kNoAnimationPlayableClass = -1,
};

class IPlayableScriptBridge
{
public:
    virtual ~IPlayableScriptBridge() = default;
    virtual PlayableScriptClass GetCoreClass(PlayableCoreClass which) = 0;
    // Looked up at each call: the module's classes come and go with the script domain.
    virtual PlayableScriptClass GetAnimationPlayableClass(AnimationPlayableClass which) = 0;
    virtual PlayableScriptClass GetParentClass(PlayableScriptClass klass) = 0;
    virtual bool IsGenericClass(PlayableScriptClass klass) = 0;
    // The method in the class or its bases, searching no further than the class before stop.
    virtual PlayableScriptMethod FindMethodInHierarchy(const char* name, PlayableScriptClass klass, PlayableScriptClass stop) = 0;
    // A new managed object of the class held strongly; null when the runtime raised.
    virtual PlayableScriptInstance CreateInstance(PlayableScriptClass klass) = 0;
    virtual void ReleaseInstance(PlayableScriptInstance instance) = 0;
    virtual PlayableScriptClass GetInstanceClass(PlayableScriptInstance instance) = 0;
    // The managed object that the instance holds (what animated fields are written into), or
    // null once it is gone.
    virtual void* GetInstanceObject(PlayableScriptInstance instance) = 0;
    // Calls the method on the instance with the handle, then the frame info and the player
    // data when given. Managed exceptions are logged by the bridge.
    virtual void Invoke(PlayableScriptMethod method, PlayableScriptInstance instance, const PlayableHandle& handle,
                        const ScriptFrameInfo* info, void* playerData) = 0;
    // Raises a managed ArgumentException (the bridge does not return to the caller when a
    // managed caller is on the stack).
    virtual void RaiseArgumentException(const char* message) = 0;
};

class NullPlayableScriptBridge : public IPlayableScriptBridge
{
public:
    PlayableScriptClass GetCoreClass(PlayableCoreClass) override { return nullptr; }
    PlayableScriptClass GetAnimationPlayableClass(AnimationPlayableClass) override { return nullptr; }
    PlayableScriptClass GetParentClass(PlayableScriptClass) override { return nullptr; }
    bool IsGenericClass(PlayableScriptClass) override { return false; }
    PlayableScriptMethod FindMethodInHierarchy(const char*, PlayableScriptClass, PlayableScriptClass) override { return nullptr; }
    PlayableScriptInstance CreateInstance(PlayableScriptClass) override { return nullptr; }
    void ReleaseInstance(PlayableScriptInstance) override {}
    PlayableScriptClass GetInstanceClass(PlayableScriptInstance) override { return nullptr; }
    void* GetInstanceObject(PlayableScriptInstance) override { return nullptr; }
    void Invoke(PlayableScriptMethod, PlayableScriptInstance, const PlayableHandle&, const ScriptFrameInfo*, void*) override {}
    // Without a managed caller there is nothing to raise into: the error is logged.
    void RaiseArgumentException(const char* message) override;
};

IPlayableScriptBridge& GetPlayableScriptBridge();
// Null restores the Null bridge.
void SetPlayableScriptBridge(IPlayableScriptBridge* bridge);

// The ten methods a script playable may implement, in set order.
enum ScriptCallback : int
{
    kScriptPrepareData = 0,
    kScriptPrepareFrame = 1,
    kScriptProcessFrame = 2,
    kScriptOnPlayableDestroy = 3,
    kScriptOnPlayableCreate = 4,
    kScriptOnBehaviourDelay = 5,
    kScriptOnBehaviourPlay = 6,
    kScriptOnBehaviourPause = 7,
    kScriptOnGraphStart = 8,
    kScriptOnGraphStop = 9,
    kScriptCallbackCount = 10,
};
extern const char* const kScriptCallbackNames[kScriptCallbackCount];

struct ScriptCallbackSet
{
    PlayableScriptMethod methods[kScriptCallbackCount];
};
