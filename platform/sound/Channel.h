#pragma once
// One playback of a sound or a unit. Channels come from a pool of the init channel count; up
// to the software channel count of them play as real voices, chosen at each update by
// priority (lower first) and then audibility (volume x 3D attenuation x group audibility x the
// system's audibility callback). The others run virtual: their position advances and
// isVirtual answers true.
//
// A channel object stays with the system; once its end was delivered, the slot serves later
// plays, the one that has waited longest first, so a pointer kept past the end callback meets
// a reused channel as late as possible.
//
// Levels: a mono sound plays at full level on both sides at pan 0; pan p scales the far side
// by 1 - |p|. 3D channels get the distance attenuation (the roll-off callback's when one is
// set) and a pan from the listener-relative position; both apply in proportion to the 3D pan
// level, and the spread narrows the 3D pan (360 degrees: none).
//
// The end callback (type 0) arrives on the thread that calls System::update after the sound
// ran out or an end delay passed, or from inside stop. Between running out and that update
// the channel is still a valid handle: isPlaying answers false, the others as before.
#include <atomic>
#include <cstdint>

#include "sound/DSP.h"
#include "sound/Memory.h"
#include "sound/SoundTypes.h"

namespace sound
{
class StreamVoice;

// Recording mode for tests: every setter call on any channel, with its arguments as floats
// (a missing vector as NaNs), before the call checks them. Null: no recording.
typedef void (*ChannelCallRecorder)(Channel* channel, const char* call, const float* values, int count);
void SetChannelCallRecorder(ChannelCallRecorder recorder);

class Channel
{
public:
    Result setPaused(bool paused);
    Result setVolume(float volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result setMute(bool mute);
    Result setPriority(int priority);
    // Delays on the DSP clock (start, end, pause) as high and low words; type 0 is kept only.
    Result setDelay(DelayType type, unsigned int high, unsigned int low);
    Result setPosition(unsigned int position, TimeUnit unit);
    // Loop mode bits (loop off / normal).
    Result setMode(Mode mode);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result set3DPanLevel(float level);
    Result set3DSpread(float angle);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DConeOrientation(const Vector* orientation);
    Result get3DConeOrientation(Vector* orientation);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    // Appends unit to the channel's chain, between its source and its group.
    Result addDSP(DSP* unit, DSPConnection** connection);
    Result isPlaying(bool* playing);
    Result isVirtual(bool* isVirtual);
    // Ends the channel now; its end callback runs before stop returns.
    Result stop();

private:
    template<typename T, typename... Args>
    friend T* KitNew(Args&&... args);
    template<typename T>
    friend void KitDelete(T* object);
    friend class System;
    friend class DSP;
    friend class Sound;
    friend class ChannelGroup;

    explicit Channel(System* system);
    ~Channel();
    bool Live() const { return m_InUse && !m_Ending; }
    bool Is3D() const;
    // Graph locked: the channel's chain output goes to group's head.
    void MoveToGroup(ChannelGroup* group);
    // Mixes frames of the block into out (stereo), scaled by mix (mixer thread, graph locked).
    void Render(float* out, unsigned int frames, float mix);
    // Moves the play position by frames (advancing frac by step); false when the sound ended.
    bool Advance(double frames);
    template<typename T, int SourceChannels>
    unsigned int MixSample(const T* data, float* out, unsigned int frames, double step, float left, float right);
    unsigned int MixStream(float* out, unsigned int frames, double step, float left, float right);
    uint32_t RegionEnd() const;
    bool Looping() const;

    System* m_System;
    bool m_InUse = false;
    bool m_Ending = false;  // ended, end callback not delivered yet
    std::atomic<bool> m_Ended{false};
    uint64_t m_PlayOrder = 0;
    Sound* m_Sound = nullptr;
    DSP* m_PlayedUnit = nullptr;
    StreamVoice* m_Stream = nullptr;
    DSP* m_Head = nullptr;
    Chain m_Chain;
    ChannelGroup* m_Group = nullptr;

    std::atomic<bool> m_Paused{true};
    std::atomic<bool> m_Mute{false};
    std::atomic<float> m_Volume{1.0f};
    std::atomic<float> m_Pan{0.0f};
    std::atomic<float> m_Frequency{48000.0f};
    std::atomic<int> m_Priority{128};
    std::atomic<bool> m_Virtual{false};
    std::atomic<void*> m_UserData{nullptr};
    ChannelCallback m_Callback = nullptr;

    Mode m_LoopMode = 0;  // loop bits set on the channel, else the sound's
    uint64_t m_Position = 0;  // PCM frame
    double m_Fraction = 0.0;
    uint64_t m_Delay[kDelayTypeCount] = {};
    bool m_HasDelay[kDelayTypeCount] = {};

    // 3D: set on the calling thread, results computed at update.
    Vector m_Position3D{};
    Vector m_Velocity3D{};
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    std::atomic<float> m_PanLevel{1.0f};
    float m_Spread = 0.0f;
    float m_ConeInside = 360.0f;
    float m_ConeOutside = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    Vector m_ConeOrientation{0.0f, 0.0f, 1.0f};
    ReverbChannelProperties m_Reverb{};
    std::atomic<float> m_Attenuation3D{1.0f};
    std::atomic<float> m_Pan3D{0.0f};
    std::atomic<float> m_Doppler{1.0f};
};
} // namespace sound
