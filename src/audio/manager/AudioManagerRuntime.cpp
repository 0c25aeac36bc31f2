// The AudioManager's per-frame work: update order, pause and the paused DSP time, output
// device selection, the kit's device callback and the configuration-change notification.
#include <algorithm>
#include <cstring>

#include "audio/core/SoundResultCheck.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "objects/application/ApplicationPause.h"
#include "player/platform/PlatformClock.h"
#include "player/time/TimeManager.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
// Both places that call a hook test its pointer for null first, so a hook may be left unset.
AudioManagerHooks gHooks;

bool IsZeroGuid(const uint8_t* guid)
{
    // Null counts as zero, so SetOutputDevice takes a missing GUID as a request for driver 0.
    if (guid == nullptr)
        return true;
    for (int i = 0; i < 16; ++i)
        if (guid[i] != 0)
            return false;
    return true;
}

bool DriverGuidEquals(sound::System* system, int driver, const uint8_t* guid)
{
    char name[64] = {};
    sound::Guid driverGuid{};
    // A driver whose info cannot be read counts as a mismatch, so the search in SetOutputDevice
    // moves on to the next one.
    if (system->getDriverInfo(driver, name, sizeof(name), &driverGuid) != sound::kOK)
        return false;
    return std::memcmp(&driverGuid, guid, sizeof(driverGuid)) == 0;
}
} // namespace

void SetAudioManagerHooks(const AudioManagerHooks& hooks) { gHooks = hooks; }
const AudioManagerHooks& GetAudioManagerHooks() { return gHooks; }

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int high = 0, low = 0;
    SOUND_CHECK(__FILE__, m_FMODSystem->getDSPClock(&high, &low));
    // The widening comes before the shift because shifting a 32-bit value by 32 is undefined. High
    // 1 and low 5 give 4294967301.
    return (uint64_t(high) << 32) | low;
}


// Unlinks the source from both lists, so the caller need not know whether it is still waiting for
// its start or already being updated.
void AudioManager::RemoveSource(AudioSourceEntry& source)
{
    source.sourceNode.RemoveFromList();
    source.scheduledNode.RemoveFromList();
}

// Queues the source for the next StartScheduledSources pass. A positive time is a point on the DSP
// clock in seconds, a negative one a delay from that pass, and zero only moves the source into the
// updated list without a StartScheduled call.
void AudioManager::ScheduleSource(AudioSourceEntry& source, double time)
{
    // Scheduling again replaces the earlier time and moves the source to the back of the queue
    // instead of linking its node twice.
    source.scheduledNode.RemoveFromList();
    source.scheduledTime = time;
    m_ScheduledSources.PushBack(source.scheduledNode);
}

AudioListenerEntry* AudioManager::GetListener() const
{
    // The list is circular through its end node, so the node before the end is the last listener.
    // The empty test keeps the end node's own owner from being returned.
    return m_Listeners.empty() ? nullptr : m_Listeners.end()->previous->owner;
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachEntry(m_Listeners, [](AudioListenerEntry& listener) { listener.AudioFixedUpdate(); });
    ForEachEntry(m_Sources, [](AudioSourceEntry& source) { source.AudioFixedUpdate(); });
}

// Update calls this after its null check, so the system is used here without another one.
void AudioManager::StartScheduledSources()
{
    // The clock is read once, so sources with equal delays in the same pass get the same start
    // clock.
    const uint64_t now = GetDSPClock();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    ForEachEntry(m_ScheduledSources, [&](AudioSourceEntry& source) {
        const double time = source.scheduledTime;
        if (time != 0.0)
            source.StartScheduled(StartClockOf(time, rate, now));
        // Starting may have unlinked the source (a stop from its own script): it is only
        // linked while still scheduled.
        if (source.scheduledNode.IsInList())
        {
            // The source changes lists before UpdatePause, so one that starts while sound is
            // paused picks up the pause at once. UpdatePauseState walks only m_Sources and would
            // have missed it while it waited.
            source.scheduledNode.RemoveFromList();
            m_Sources.PushBack(source.sourceNode);
            source.UpdatePause();
        }
    });
}

// Sources due to start join m_Sources before that list is updated, so they get their first
// AudioUpdate in the same frame. The kit's own update comes after the mixers, listeners and
// sources have made their changes.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    UpdateMixers();
    StartScheduledSources();
    ForEachEntry(m_Listeners, [](AudioListenerEntry& listener) { listener.AudioUpdate(); });
    ForEachEntry(m_Sources, [](AudioSourceEntry& source) { source.AudioUpdate(); });
    int rate = 0;
    if (SOUND_CHECK(__FILE__, m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL)))
        GetSharedDSPState().sampleRate.store(rate, std::memory_order_relaxed);
    // Effects see that the audio update ran and whether the player is paused (its own pause
    // state, which a pause policy may hold apart from the sound's).
    SharedDSPState& shared = GetSharedDSPState();
    // The other flag bits are carried over from the current value.
    uint32_t flags = shared.flags.load(std::memory_order_relaxed) | kSharedDSPFlagAudioUpdated;
    flags = GetPlayerPause() != kPlayerRunning ? (flags | kSharedDSPFlagPlayerPaused) : (flags & ~kSharedDSPFlagPlayerPaused);
    shared.flags.store(flags, std::memory_order_relaxed);
    SOUND_CHECK(__FILE__, m_FMODSystem->update());
    MixToPlatformClock();
    // The device callback only sets this request, and the restart happens here. The exchange reads
    // and clears it in one step, so a request set afterwards waits for the next frame. Restarting
    // before the delivery below lets handlers see the new system.
    if (m_ResetRequested.exchange(false, std::memory_order_relaxed))
        RestartSoundSystem();
    DeliverConfigurationChange();
    if (gHooks.invokeOnAudioManagerUpdate != nullptr)
        gHooks.invokeOnAudioManagerUpdate();
}

void AudioManager::UpdateMixers()
{
    // Mode 0 follows the game's (scaled) frame time, any other the real time between frames.
    const TimeManager* time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const float unscaled = time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
    for (IntrusiveListNode<AudioMixer>* node = m_Mixers.begin(); node != m_Mixers.end();)
    {
        AudioMixer* mixer = node->owner;
        // The next node is taken before Update, so a mixer that leaves the list during its own
        // update does not break the walk.
        node = node->next;
        mixer->Update(mixer->GetUpdateMode() == 0 ? delta : unscaled);
    }
}

// Mixes as many blocks as the platform clock says should exist by now, counted from
// m_MixStartTime. It does nothing unless the output choice asks for it and the system was set up
// with kInitMixBlocks.
void AudioManager::MixToPlatformClock()
{
    const AudioOutputChoice& choice = GetAudioOutputChoice();
    if (!choice.mixToPlatformClock || (choice.initFlags & sound::kInitMixBlocks) == 0 || m_FMODSystem == nullptr)
        return;
    int rate = 0;
    unsigned int length = 0;
    m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    m_FMODSystem->getDSPBufferSize(&length, NULL);
    const double elapsed = GetTimeSinceStartup() - m_MixStartTime;
    // This guards the division and the unsigned conversion below. The negated comparison also
    // rejects a NaN.
    if (length == 0 || rate <= 0 || !(elapsed > 0.0))
        return;
    // The total is counted from the start rather than per call, so rounding never accumulates. One
    // second at 48000 Hz with 1024-sample blocks makes 46 blocks due; with 40 already mixed, 6 are
    // mixed now.
    const uint64_t due = uint64_t(elapsed * rate / length);
    // Bounded per call, so a clock jump cannot stall a frame for long.
    constexpr uint64_t kMostBlocksPerCall = 1u << 16;
    if (due > m_MixedBlocks)
    {
        const uint64_t blocks = std::min(due - m_MixedBlocks, kMostBlocksPerCall);
        // The count advances only on success, so blocks that failed or exceeded the cap are still
        // due at the next call.
        if (SOUND_CHECK(__FILE__, m_FMODSystem->MixBlocks(int(blocks), NULL)))
            m_MixedBlocks += blocks;
    }
}

void AudioManager::SetListenerPaused(bool paused)
{
    if (m_ListenerPaused == paused)
        return;
    m_ListenerPaused = paused;
    UpdatePauseState();
}

void AudioManager::SetPausedByPlayer(bool paused)
{
    if (m_PlayerPaused == paused)
        return;
    m_PlayerPaused = paused;
    UpdatePauseState();
}

// Sound is paused while either the listener or the player flag is set. Without a system the flags
// are kept, but no paused time is counted.
void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    // The blocks due before the change are mixed as they were heard: a pause at quit, which
    // comes before the sources go, leaves the last block with the last frame's mix.
    MixToPlatformClock();
    const uint64_t now = GetDSPClock();
    if (m_ListenerPaused || m_PlayerPaused)
    {
        // Zero means no pause is being timed. A second pause inside the first keeps the first
        // start: listener at 1000, player at 2000 and both released at 5000 add 4000 to the paused
        // time.
        if (m_PauseStartClock == 0)
            m_PauseStartClock = now;
    }
    else if (m_PauseStartClock != 0)
    {
        m_PausedDSPTime += now - m_PauseStartClock;
        m_PauseStartClock = 0;
    }
    ForEachEntry(m_Sources, [](AudioSourceEntry& source) { source.UpdatePause(); });
}

uint64_t AudioManager::ScheduledStartClock(double time) const
{
    int rate = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    return StartClockOf(time, rate, GetDSPClock());
}

// Turns a scheduled time into a DSP clock value. At 48000 Hz, time 2.0 with 4800 paused samples
// gives 100800, so absolute times shift by the time spent paused. Time -0.5 with the clock at
// 96000 gives 120000, and zero gives the current clock.
uint64_t AudioManager::StartClockOf(double time, int rate, uint64_t now) const
{
    if (time > 0.0)
        return uint64_t(time * rate) + m_PausedDSPTime;
    return uint64_t(-time * rate) + now;
}

int32_t AudioManager::GetOutputChannelCount() const
{
    // Indexed by speaker mode minus one: mode 3 gives 4 channels and mode 6 gives 8. Modes outside
    // 1 to 6 fall back to stereo above.
    static const int32_t kChannels[] = {1, 2, 4, 5, 6, 8};
    if (m_FMODSystem == nullptr || m_AppliedSpeakerMode < 1 || m_AppliedSpeakerMode > 6)
        return 2;
    return kChannels[m_AppliedSpeakerMode - 1];
}

// Switches to the driver with this GUID and returns whether the wanted device is in use. The
// change flags are raised only when a GUID search ends in a switch, not for the default or for a
// driver already current.
bool AudioManager::SetOutputDevice(const uint8_t* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (IsZeroGuid(guid))
    {
        std::memset(m_CurrentOutputDevice, 0, sizeof(m_CurrentOutputDevice));
        return m_FMODSystem->setDriver(0) == sound::kOK;
    }
    int numDrivers = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&numDrivers) != sound::kOK || m_FMODSystem->getDriver(&current) != sound::kOK)
        return false;
    if (DriverGuidEquals(m_FMODSystem, current, guid))
        return true;
    for (int i = 0; i < numDrivers; ++i)
    {
        if (!DriverGuidEquals(m_FMODSystem, i, guid))
            continue;
        const sound::Result result = m_FMODSystem->setDriver(i);
        if (result == sound::kOK)
        {
            m_ConfigurationChanged.store(true, std::memory_order_relaxed);
            m_DeviceWasChanged.store(true, std::memory_order_relaxed);
            // guid may be our own current device field.
            std::memmove(m_CurrentOutputDevice, guid, sizeof(m_CurrentOutputDevice));
            return true;
        }
        // An output that fails to initialise ends the search and puts the previous driver back.
        // After other errors the loop goes on to the remaining drivers. Either way
        // m_CurrentOutputDevice keeps its old value.
        if (result == sound::kErrOutputInit)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

// Only records the wish, with null clearing it; no driver is switched here. A non-null guid must
// point to as many bytes as the field holds.
void AudioManager::SetRequestedOutputDevice(const uint8_t* guid)
{
    if (guid == nullptr)
        std::memset(m_RequestedOutputDevice, 0, sizeof(m_RequestedOutputDevice));
    else
        std::memcpy(m_RequestedOutputDevice, guid, sizeof(m_RequestedOutputDevice));
}

int32_t AudioManager::GetNumOutputDrivers() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    SOUND_CHECK(__FILE__, m_FMODSystem->getNumDrivers(&numDrivers));
    return numDrivers;
}

void AudioManager::OnDeviceListChanged()
{
    int numDrivers = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->getNumDrivers(&numDrivers) != sound::kOK || numDrivers == 0)
        return;
    // A local copy is passed because SetOutputDevice may write m_CurrentOutputDevice while it
    // works.
    uint8_t device[16];
    std::memcpy(device, m_CurrentOutputDevice, sizeof(device));
    if (SetOutputDevice(device))
    {
        // Raised here as well, since SetOutputDevice also succeeds without flagging a change, for
        // instance when the current driver still matches.
        m_ConfigurationChanged.store(true, std::memory_order_relaxed);
        m_DeviceWasChanged.store(true, std::memory_order_relaxed);
        return;
    }
    WarningString("Default audio device was changed, but the audio system failed to initialize it. Attempting to "
                  "reset sound system.");
    m_ResetRequested.store(true, std::memory_order_relaxed);
}

sound::Result AudioManager::SystemCallback(sound::System*, int type, void*, void* data2)
{
    if (type == 0)
    {
        if (AudioManager* manager = GetAudioManager())
            manager->OnDeviceListChanged();
        return sound::kOK;
    }
    // Type 7 is refused when data2 is set; types other than 0 and 7 are accepted and ignored.
    if (type == 7)
        return data2 != nullptr ? sound::kErrInvalidParam : sound::kOK;
    return sound::kOK;
}

// Delivers at once instead of waiting for the next Update. Passing false leaves a device change
// that is already pending in place.
void AudioManager::RaiseConfigurationChanged(bool deviceWasChanged)
{
    m_ConfigurationChanged.store(true, std::memory_order_relaxed);
    if (deviceWasChanged)
        m_DeviceWasChanged.store(true, std::memory_order_relaxed);
    DeliverConfigurationChange();
}

void AudioManager::DeliverConfigurationChange()
{
    // The flag is cleared before handlers run, so a change they make raises it afresh and is
    // delivered as its own notification.
    if (!m_ConfigurationChanged.exchange(false, std::memory_order_relaxed))
        return;
    const bool deviceWasChanged = m_DeviceWasChanged.exchange(false, std::memory_order_relaxed);
    const int32_t depth = m_NotificationDepth++;
    // The depth is the value before the increment. The first delivery runs at 0 and one raised
    // inside it at 1; a third nested one sees 2 and is only logged. Its flags are already
    // consumed, which ends the chain.
    if (depth < 2)
    {
        GlobalCallbacks::Get().audioConfigurationReset.Invoke();
        if (gHooks.invokeOnAudioConfigurationChanged != nullptr)
            gHooks.invokeOnAudioConfigurationChanged(deviceWasChanged);
    }
    else
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    }
    --m_NotificationDepth;
}

// A mixer already in the list keeps its place, so adding it again is harmless; a new one goes to
// the front.
void AudioManager::AddMixer(IntrusiveListNode<AudioMixer>& mixer)
{
    for (IntrusiveListNode<AudioMixer>* node = m_Mixers.begin(); node != m_Mixers.end(); node = node->next)
        if (node == &mixer)
            return;
    m_Mixers.PushFront(mixer);
}
