/*
 * Builds a small running engine around each test and tears it down again. The LegacyWorld
 * constructor installs the script calls, a manual clock and a time manager in global slots, so two
 * worlds must not be alive at once. Tests then make objects and clips, fill the clips with curves
 * and events, call Finish() and attach an Animation. Advancing a frame moves the clock, and events
 * that fire come back through the recording script calls, which note them and may run a test's
 * callback. The destructor removes everything the world still tracks and empties the slots.
 */
#include "animation/legacy/LegacyAnimationTestSupport.h"

#include "animation/bindings/AnimationBindingRegistry.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

// Components other than TestEventReceiver are skipped, and the bad method name is refused with
// className filled for the log message. Neither case is recorded.
AnimationEventCallResult RecordingLegacyScriptCalls::CallEventMethod(Tolva::Component& component, AnimationEvent& event,
                                                                     core::string& className)
{
    if (!component.Is<TestEventReceiver>())
        return AnimationEventCallResult::kSkipped;
    if (event.functionName == badSignatureFunction.c_str())
    {
        className = "TestEventReceiver";
        return AnimationEventCallResult::kUnsupportedSignature;
    }
    // Recorded as copies before the callback runs, because the callback may destroy the component.
    // After it, neither component nor event is touched.
    calls.push_back(RecordedEventCall{component.GetInstanceID(), event.functionName.c_str(), event.time, event.m_StateSender});
    // Calling an empty std::function throws, and many tests set no callback.
    if (onCall)
        onCall(component, event);
    return AnimationEventCallResult::kCalled;
}

LegacyWorld::LegacyWorld()
{
    StartAnimationObjectModel();
    if (GetAnimationBindingRegistry() == nullptr)
        CreateAnimationBindingRegistry();
    SetLegacyAnimationScriptCalls(&scripts);
    SetIsGameWorldRunning(true);
    // The clock has to be in place before the time manager is reset and updated, since those steps
    // read it.
    SetPlatformClock(&m_Clock);
    m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->ResetTime(true);
    SetGameManagerByIndex(kTimeManagerIndex, m_Time);
    // The first frame after a reset and the one after it do not follow the clock yet.
    m_Time->Update();
    m_Time->Update();
}

void LegacyWorld::AdvanceFrame(double dt)
{
    // Clock first: Update() measures the frame from how far the clock has moved.
    m_Clock.Advance(dt);
    m_Time->Update();
}

double LegacyWorld::Now() const { return m_Time->GetCurTime(); }

// GameObjects go before the clips, so no Animation is left holding a destroyed clip. The global
// slots are emptied before the members they point to die.
LegacyWorld::~LegacyWorld()
{
    // Tests may destroy objects themselves: only those still registered go here.
    for (int32_t id : m_Roots)
        if (Object* go = InstanceIDToLoadedObject(id))
            DestroyObjectChecked(go, true);
    // Clips are destroyed without a lookup, so a test must not destroy one that it got from
    // Clip().
    for (AnimationClip* clip : m_Clips)
        DestroySingleObject(clip);
    SetLegacyAnimationScriptCalls(nullptr);
    SetIsGameWorldRunning(false);
    // The slot is cleared first, so it never points to a destroyed time manager.
    SetGameManagerByIndex(kTimeManagerIndex, nullptr);
    DestroySingleObject(m_Time);
    SetPlatformClock(nullptr);
    DestroyAnimationBindingRegistry();
}

Transform& LegacyWorld::Make(const char* name, Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
    go->SetName(name);
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
    go->AddComponentAtFront(*t);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->SetActive(true);
    if (parent != nullptr)
        t->SetParent(parent, kLocalPositionStays);
    else
        m_Roots.push_back(go->GetInstanceID());
    return *t;
}

AnimationClip& LegacyWorld::Clip(const char* name, int32_t wrapMode, bool legacy)
{
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(legacy);
    clip->SetWrapMode(wrapMode);
    m_Clips.push_back(clip);
    return *clip;
}

// Each slope is value difference over time difference: keys (0, 0) and (2, 2) give 1 on both
// sides. The first and last key copy their one known slope, and a single key gets zero. Key times
// must differ, as their difference is a divisor.
void LegacyWorld::AddPositionCurve(AnimationClip& clip, const char* path, const std::vector<std::pair<float, Vector3f>>& keys)
{
    Vector3Curve curve;
    curve.path = path;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Linear segments: each key's slopes point at its neighbours.
        Vector3f in(0, 0, 0), out(0, 0, 0);
        if (i > 0)
            in = (keys[i].second - keys[i - 1].second) * (1.0f / (keys[i].first - keys[i - 1].first));
        if (i + 1 < keys.size())
            out = (keys[i + 1].second - keys[i].second) * (1.0f / (keys[i + 1].first - keys[i].first));
        if (i == 0)
            in = out;
        if (i + 1 == keys.size())
            out = in;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(keys[i].first, keys[i].second, in, out));
    }
    clip.GetPositionCurves().push_back(curve);
}

// One slope serves both sides of a key: the one towards the next key or, at the last key, the one
// from the previous. Keys (0, 1) and (2, 5) both get 2, and a lone key gets 0.
void LegacyWorld::AddFloatCurve(AnimationClip& clip, const char* path, const RuntimeTypeInfo* type, const char* attribute,
                                const std::vector<std::pair<float, float>>& keys)
{
    FloatCurve curve;
    curve.path = path;
    curve.attribute = attribute;
    curve.classID = type;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        float slope = 0;
        if (i + 1 < keys.size())
            slope = (keys[i + 1].second - keys[i].second) / (keys[i + 1].first - keys[i].first);
        else if (i > 0)
            slope = (keys[i].second - keys[i - 1].second) / (keys[i].first - keys[i - 1].first);
        curve.curve.AddKey(Keyframe(keys[i].first, keys[i].second, slope, slope));
    }
    clip.GetFloatCurves().push_back(curve);
}

void LegacyWorld::AddEvent(AnimationClip& clip, float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    clip.GetEvents().push_back(event);
}

// Call it after the curves and events are in, because the helpers above push straight into the
// clip's vectors.
void LegacyWorld::Finish(AnimationClip& clip) { clip.AwakeAfterLoad(kDidLoadFromDisk); }

// Clips are added in list order, which tests rely on when they index the states. The pointers in
// the list must not be null, but the default clip may be.
Animation& LegacyWorld::AddAnimation(Transform& t, const std::vector<AnimationClip*>& clips, AnimationClip* defaultClip)
{
    Animation& animation = Add<Animation>(t);
    animation.SetPlayAutomatically(false);
    for (AnimationClip* clip : clips)
        animation.AddClip(*clip);
    animation.SetDefaultClip(defaultClip);
    return animation;
}
