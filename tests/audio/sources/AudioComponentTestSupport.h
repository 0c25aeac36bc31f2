#pragma once
// What the source and listener tests share: a running sound system with a time manager, game
// objects with audio components, a stand-in rigid body type, a script-filter stand-in (a
// behaviour whose filter runs a test function) and a built-in filter stand-in (a component
// whose unit has no script filter), and float arrays without a managed runtime.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "audio/clips/AudioClip.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/ScriptBufferCache.h"
#include "audio/sounds/SoundTestSupport.h"
#include "audio/sources/AudioSource.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "player/time/TimeManager.h"
#include "sound/DSP.h"

// The 3D rigid body's place in the type registry (class ID 54, name "Rigidbody").
class TestRigidbody : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestRigidbody, Tolva::Component)
public:
    TestRigidbody(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// A script behaviour with "OnAudioFilterRead": its filter is made when asked for while the
// GameObject is active, and enabling clears its unit's bypass as the scripting bridge does.
class TestFilterBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(TestFilterBehaviour, Behaviour)
public:
    TestFilterBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~TestFilterBehaviour() override { delete filter; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    void AddToManager() override { SetBypass(false); }
    void RemoveFromManager() override { SetBypass(true); }
    sound::DSP* GetOrCreateDSP()
    {
        if (filter == nullptr && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
            filter = new AudioCustomFilter(this);
        return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
    }
    void SetBypass(bool bypass)
    {
        if (sound::DSP* dsp = GetOrCreateDSP())
            dsp->setBypass(bypass);
    }
    AudioCustomFilter* filter = nullptr;
};

// A filter component of the audio module's built-in kind: its unit carries no script filter.
class TestBuiltinFilter : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(TestBuiltinFilter, Behaviour)
public:
    TestBuiltinFilter(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~TestBuiltinFilter() override
    {
        if (dsp != nullptr)
            dsp->release();
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    sound::DSP* GetOrCreateDSP()
    {
        if (dsp == nullptr && GetFMODSystem() != nullptr)
            GetFMODSystem()->createDSPByType(sound::kDSPTypeMixer, &dsp);
        return dsp;
    }
    sound::DSP* dsp = nullptr;
};

// An audio source as the oldest data stores it (version 1).
class TestLegacySource : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(TestLegacySource, Behaviour)
public:
    TestLegacySource(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    ObjectReferenceField<AudioClip> clip;
    bool playOnAwake = false;
    float volume = 1.0f, pitch = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    bool loop = true;
};

// Registered by the audio test environment.
void RegisterAudioComponentTestClasses();

namespace audiotest
{
// The script side: what each filter call received, and what the script does with the block.
struct FilterScript
{
    std::vector<uint32_t> blockLengths;
    std::vector<int32_t> channels;
    std::function<bool(float*, uint32_t)> process;
};
FilterScript& GetFilterScript();

// Installs the filter calls, float arrays and handles the filters need; removes them again.
struct ScriptStandIns
{
    ScriptStandIns();
    ~ScriptStandIns();
    ScriptStandIns(const ScriptStandIns&) = delete;
    ScriptStandIns& operator=(const ScriptStandIns&) = delete;
    std::unique_ptr<ScriptingHandleServices> handles;
};

// A running sound system (blocks mixed by the test), a time manager in a fixed step (so the
// inverse delta time is the fixed step's 50), and the game objects a test makes.
// The stand-ins are a base so they outlive the sound system (its script buffers use them).
struct AudioWorld : ScriptStandIns, soundtest::RunningSounds
{
    AudioWorld();
    ~AudioWorld() override;
    GameObject* NewObject(const std::vector<std::string>& components, bool active = true);
    AudioSource* NewSource(bool active = true);
    AudioListener* NewListener(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f));
    AudioClip* NewClip(const char* name, double seconds = 0.5);
    void Move(Tolva::Component& component, const Vector3f& position);
    // The audio update and one mixed block.
    void AudioFrame();

    TimeManager* time = nullptr;
    std::vector<int32_t> objects;
};
} // namespace audiotest
