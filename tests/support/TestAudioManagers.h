// TestAudioManagers.h: the managers an engine-level test needs to load and play clips: a time
// manager when the world has none, and an audio manager over the no-sound output, mixed in
// blocks the test asks for. Start in SetUp, Stop in TearDown.
#pragma once

#include "audio/manager/AudioManager.h"
#include "core/memory/MemLabel.h"
#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "player/time/TimeManager.h"
#include "sound/System.h"

class TestAudioManagers
{
public:
    void Start()
    {
        if (GetGameManagerByIndex(kTimeManagerIndex) == nullptr)
        {
            m_Time = static_cast<TimeManager*>(
                ::Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
            m_Time->Reset();
            m_Time->AwakeAfterLoad(kDidLoadFromDisk);
            m_Time->ResetTime(true);
            SetGameManagerByIndex(kTimeManagerIndex, m_Time);
        }
        AudioOutputChoice choice;
        choice.initFlags = sound::kInitMixBlocks;
        SetAudioOutputChoice(choice);
        m_Audio = static_cast<AudioManager*>(
            ::Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        m_Audio->Reset();
        m_Audio->AwakeAfterLoad(kDidLoadFromDisk);
        SetGameManagerByIndex(kAudioManagerIndex, m_Audio);
    }
    void Stop()
    {
        SetGameManagerByIndex(kAudioManagerIndex, nullptr);
        DestroySingleObject(m_Audio);
        m_Audio = nullptr;
        SetAudioOutputChoice(AudioOutputChoice());
        if (m_Time != nullptr)
        {
            SetGameManagerByIndex(kTimeManagerIndex, nullptr);
            DestroySingleObject(m_Time);
            m_Time = nullptr;
        }
    }
    AudioManager* Audio() const { return m_Audio; }

private:
    TimeManager* m_Time = nullptr;
    AudioManager* m_Audio = nullptr;
};
