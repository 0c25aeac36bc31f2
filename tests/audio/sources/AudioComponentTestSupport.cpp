#include "audio/sources/AudioComponentTestSupport.h"

#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "support/FakeScriptingHandles.h"

void TestRigidbody::RegisterClass()
{
    RegisterObjectClass<TestRigidbody>(ObjectClassDescription{"Rigidbody", "", 54, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestRigidbody)

void TestFilterBehaviour::RegisterClass()
{
    RegisterObjectClass<TestFilterBehaviour>(
        ObjectClassDescription{"TestFilterBehaviour", "", 9301, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestFilterBehaviour)

void TestBuiltinFilter::RegisterClass()
{
    RegisterObjectClass<TestBuiltinFilter>(
        ObjectClassDescription{"TestBuiltinFilter", "", 9302, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestBuiltinFilter)

void TestLegacySource::RegisterClass()
{
    RegisterObjectClass<TestLegacySource>(
        ObjectClassDescription{"TestLegacySource", "", 9303, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestLegacySource)

void RegisterAudioComponentTestClasses()
{
    TestLegacySource::RegisterClass();
    TestRigidbody::RegisterClass();
    TestFilterBehaviour::RegisterClass();
    TestBuiltinFilter::RegisterClass();
}

namespace audiotest
{
namespace
{
struct FakeArray
{
    std::vector<float> values;
};
// Each array has its own heap block, so a pointer handed out as a ScriptingObjectPtr stays valid
// when this vector grows and moves its elements.
std::vector<std::unique_ptr<FakeArray>> gArrays;

ScriptingObjectPtr NewArray(uint32_t length)
{
    gArrays.push_back(std::make_unique<FakeArray>(FakeArray{std::vector<float>(length)}));
    return reinterpret_cast<ScriptingObjectPtr>(gArrays.back().get());
}
uint32_t ArrayLength(ScriptingObjectPtr array) { return uint32_t(reinterpret_cast<FakeArray*>(array)->values.size()); }
float* ArrayData(ScriptingObjectPtr array) { return reinterpret_cast<FakeArray*>(array)->values.data(); }

// Reads the field as it is and creates nothing, so the result is null until GetOrCreateDSP has
// made the filter.
AudioCustomFilter* FilterOf(Tolva::Component& component)
{
    return component.Is<TestFilterBehaviour>() ? static_cast<TestFilterBehaviour&>(component).filter : nullptr;
}

// Unlike FilterOf this may create the unit. A script behaviour still gives null while it has no
// filter and its GameObject is inactive.
sound::DSP* FilterDSPOf(Tolva::Component& component)
{
    if (component.Is<TestFilterBehaviour>())
        return static_cast<TestFilterBehaviour&>(component).GetOrCreateDSP();
    if (component.Is<TestBuiltinFilter>())
        return static_cast<TestBuiltinFilter&>(component).GetOrCreateDSP();
    return nullptr;
}

bool RunFilterScript(Behaviour&, ScriptingObjectPtr buffer, int32_t channels)
{
    FilterScript& script = GetFilterScript();
    const uint32_t length = ArrayLength(buffer);
    script.blockLengths.push_back(length);
    script.channels.push_back(channels);
    // Without a process function the block stays as it came and the call reports true. The lengths
    // and channels are recorded either way.
    return script.process ? script.process(ArrayData(buffer), length) : true;
}
} // namespace

FilterScript& GetFilterScript()
{
    static FilterScript script;
    return script;
}

ScriptStandIns::ScriptStandIns() : handles(std::make_unique<FakeScriptingHandles>())
{
    SetScriptingHandleServices(handles.get());
    ScriptFloatArrays arrays;
    arrays.create = &NewArray;
    arrays.length = &ArrayLength;
    arrays.data = &ArrayData;
    SetScriptFloatArrays(arrays);
    AudioFilterScriptCalls calls;
    calls.getFilter = &FilterOf;
    calls.getOrCreateFilterDSP = &FilterDSPOf;
    calls.invokeFilterRead = &RunFilterScript;
    SetAudioFilterScriptCalls(calls);
    GetFilterScript() = FilterScript();
}

// Unhooks everything before the handles member is destroyed, which happens after this body, so the
// installed pointer never outlives its object. Resetting the script also drops whatever the test's
// function captured.
ScriptStandIns::~ScriptStandIns()
{
    SetAudioFilterScriptCalls(AudioFilterScriptCalls());
    SetScriptFloatArrays(ScriptFloatArrays());
    SetScriptingHandleServices(nullptr);
    GetFilterScript() = FilterScript();
}

AudioWorld::AudioWorld()
{
    time = static_cast<TimeManager*>(
        Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
    time->Reset();
    time->AwakeAfterLoad(kDidLoadFromDisk);
    time->ResetTime(true);
    // Leaves the manager in a fixed step before it is installed, which gives the inverse delta
    // time of 50 (a step of 0.02 s).
    time->StepFixedTime();
    SetGameManagerByIndex(kTimeManagerIndex, time);
}

AudioWorld::~AudioWorld()
{
    // Looking up by ID lets a test destroy its objects early: an ID that no longer resolves is
    // skipped.
    for (int32_t id : objects)
        if (Object* object = PPtrToObject(id))
            DestroyObjectChecked(object, true);
    SetGameManagerByIndex(kTimeManagerIndex, nullptr);
    DestroySingleObject(time);
}

GameObject* AudioWorld::NewObject(const std::vector<std::string>& components, bool active)
{
    std::vector<std::string> all{"Transform"};
    all.insert(all.end(), components.begin(), components.end());
    GameObject* go = CreateGameObjectWithComponents("Audio Thing", active, all);
    objects.push_back(go->GetInstanceID());
    return go;
}

AudioSource* AudioWorld::NewSource(bool active)
{
    return NewObject({"AudioSource"}, active)->QueryComponent<AudioSource>();
}

AudioListener* AudioWorld::NewListener(const Vector3f& position)
{
    GameObject* go = NewObject({});
    // The Transform is placed before the listener is added, so the listener starts out at its
    // position.
    go->QueryComponent<Transform>()->SetPosition(position);
    return static_cast<AudioListener*>(AddComponentUnchecked(*go, TypeOf<AudioListener>()));
}

AudioClip* AudioWorld::NewClip(const char* name, double seconds)
{
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemTest, kCreateObjectDefault));
    objects.push_back(clip->GetInstanceID());
    // Rate and channel count match the WAV made on the next line.
    clip->SetFormat(44100, 1, 16, float(seconds));
    clip->SetResource(Wav(name, 44100, 1, seconds));
    clip->AwakeAfterLoad(kDidLoadFromDisk);
    return clip;
}

void AudioWorld::Move(Tolva::Component& component, const Vector3f& position)
{
    component.GetGameObject().QueryComponent<Transform>()->SetPosition(position);
}

void AudioWorld::AudioFrame()
{
    // Updating before mixing lets the block include what the update has just started.
    audio->Update();
    Frame();
}
} // namespace audiotest
