#pragma once
// The legacy animation tests' world: game objects with transforms, legacy clips made in
// code, Animation components, the binding registry, and script calls that record the event
// methods they are asked to run (on TestEventReceiver components only).
#include <functional>
#include <string>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/legacy/Animation.h"
#include "animation/legacy/LegacyAnimationScriptCalls.h"
#include "core/math/Vector3f.h"
#include "player/platform/PlatformClock.h"
#include "player/time/TimeManager.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"

class GameObject;
class Transform;

// One event method call as the recording calls saw it.
struct RecordedEventCall
{
    int32_t receiverID;
    std::string function;
    float time;
    AnimationState* sender;
};

class RecordingLegacyScriptCalls : public ILegacyAnimationScriptCalls
{
public:
    AnimationEventCallResult CallEventMethod(Tolva::Component& component, AnimationEvent& event, core::string& className) override;
    std::vector<RecordedEventCall> calls;
    // Runs inside each call (after it was recorded).
    std::function<void(Tolva::Component&, AnimationEvent&)> onCall;
    // Methods with this name report an unusable signature.
    std::string badSignatureFunction;
};

class LegacyWorld
{
public:
    LegacyWorld();
    ~LegacyWorld();
    LegacyWorld(const LegacyWorld&) = delete;
    LegacyWorld& operator=(const LegacyWorld&) = delete;

    Transform& Make(const char* name, Transform* parent = nullptr);
    template<class T>
    T& Add(Transform& t)
    {
        return *static_cast<T*>(AddComponentUnchecked(*t.GetGameObjectPtr(), TypeOf<T>()));
    }
    // A clip (legacy unless told otherwise) with its wrap mode; destroyed with the world.
    AnimationClip& Clip(const char* name, int32_t wrapMode = 0, bool legacy = true);
    // Linear keys of a position curve: (time, value) pairs.
    static void AddPositionCurve(AnimationClip& clip, const char* path, const std::vector<std::pair<float, Vector3f>>& keys);
    static void AddFloatCurve(AnimationClip& clip, const char* path, const RuntimeTypeInfo* type, const char* attribute,
                              const std::vector<std::pair<float, float>>& keys);
    static void AddEvent(AnimationClip& clip, float time, const char* function);
    // Finishes a clip built in code (its range and users are refreshed).
    static void Finish(AnimationClip& clip);
    // An Animation on the transform's GameObject playing nothing yet, with these clips.
    Animation& AddAnimation(Transform& t, const std::vector<AnimationClip*>& clips, AnimationClip* defaultClip = nullptr);

    // The engine clock: a time manager on a clock the test moves. Each call runs one frame
    // of dt seconds (at most a third of a second).
    void AdvanceFrame(double dt);
    double Now() const;

    RecordingLegacyScriptCalls scripts;

private:
    ManualPlatformClock m_Clock;
    TimeManager* m_Time = nullptr;
    std::vector<int32_t> m_Roots; // instance IDs
    std::vector<AnimationClip*> m_Clips;
};
