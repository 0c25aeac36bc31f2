/*
 * Feeds the sound kit's 3D listener from a GameObject's transform and puts that object's script
 * filters on the manager's FX_IgnoreVol group. AddToManager enters the listener in the manager's
 * list, attaches the filters and pushes a first set of attributes; later pushes come from Update
 * or FixedUpdate, whichever fits the velocity mode. Velocity is the difference from the position
 * kept by the previous push, so a push stores its position last. Filters are shared with sources:
 * the m_Source and m_Listener pointers of a filter tell who carries it.
 */
#include "audio/listener/AudioListener.h"

#include <cmath>

#include "audio/core/AudioLog.h"
#include "audio/core/SoundResultCheck.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/manager/AudioManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "player/time/TimeManager.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "sound/System.h"

namespace
{
void AttachFiltersOnAddComponent(Object* receiver, int, MessageData&)
{
    // The callback is registered for AudioListener receivers, which is what makes this cast valid.
    static_cast<AudioListener*>(receiver)->AttachFilters();
}

Vector3f NormalisedOrZero(const Vector3f& v)
{
    // A length near 0, as from a transform scaled to nothing, gives the zero vector; dividing by
    // it would give huge or infinite components.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

float CurrentInvDeltaTime()
{
    // Without a time manager the rate is 0, which makes the listener's velocity 0.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}
} // namespace

void RegisterAudioListenerMessages()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioListener>(), kDidAddComponent, &AttachFiltersOnAddComponent,
                                                TypeOf<Tolva::Component>());
}

void AudioListener::RegisterClass()
{
    ObjectClassDescription description{"AudioListener", "", kAudioListenerClassID, false, false,
                                       &RegisterAudioListenerMessages, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<AudioListener>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioListener)

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

AudioListener::~AudioListener()
{
    // A filter may outlive the listener it points to, so the back pointers are cleared here and
    // none is left dangling.
    AudioCustomFilter::ForEach([this](AudioCustomFilter& filter) {
        if (filter.m_Listener == this)
            filter.m_Listener = nullptr;
    });
    m_ExtensionProperties.Free();
}

void AudioListener::Reset()
{
    Super::Reset();
    m_ExtensionProperties.Free();
}

void AudioListener::DecideVelocityUpdateMode()
{
    // Once decided, the mode stays: a rigid body added to the hierarchy afterwards does not change
    // it.
    if (m_VelocityUpdateMode != 0)
        return;
    GameObject* go = GetGameObjectPtr();
    // A rigid body moves in fixed steps. Sampling it once a frame would see no movement in some
    // frames and several steps in others, and the velocity would jump.
    m_VelocityUpdateMode = go != nullptr && FindRigidbodyInParents(*go) != nullptr ? 1 : 2;
}

void AudioListener::Update()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2)
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateListener();
}

void AudioListener::UpdateListener()
{
    const Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    // A move of 0.2 units with an inverse delta time of 50 gives 10 units per second.
    m_Velocity = (position - m_LastPosition) * CurrentInvDeltaTime();
    m_Up = NormalisedOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    m_Forward = NormalisedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    if (sound::System* system = GetFMODSystem())
    {
        const sound::Vector pos{position.x, position.y, position.z};
        const sound::Vector vel{m_Velocity.x, m_Velocity.y, m_Velocity.z};
        const sound::Vector forward{m_Forward.x, m_Forward.y, m_Forward.z};
        const sound::Vector up{m_Up.x, m_Up.y, m_Up.z};
        SOUND_CHECK(__FILE__, system->set3DListenerAttributes(0, &pos, &vel, &forward, &up));
    }
    m_LastPosition = position;
}

void AudioListener::AddToManager()
{
    // Starting from the current position makes the UpdateListener call below compute a velocity of
    // 0 instead of a jump from wherever the listener was last.
    if (const Transform* transform = QueryTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManager())
        manager->AddListener(*this);
    AttachFilters();
    UpdateListener();
}

void AudioListener::RemoveFromManager()
{
    // Without a manager the node still has to leave its list, so it unlinks itself.
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveListener(*this);
    else
        listenerNode.RemoveFromList();
}

void AudioListener::AttachFilters()
{
    const AudioFilterScriptCalls& calls = GetAudioFilterScriptCalls();
    GameObject* go = GetGameObjectPtr();
    AudioManager* manager = GetAudioManager();
    if (go == nullptr || calls.getOrCreateFilterDSP == nullptr || manager == nullptr ||
        manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    // Taken before the loop: once a script has destroyed this object its members may no longer be
    // read, while the ID can still be looked up and compared with the bare pointer.
    const int32_t id = GetInstanceID();
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        sound::DSP* dsp = calls.getOrCreateFilterDSP(go->GetComponentAtIndex(i));
        // A script may have run and changed the component list or destroyed this listener.
        if (PPtrToObject(id) != this)
            return;
        AudioCustomFilter* filter = GetFilterOfDSP(dsp);
        if (filter == nullptr)
            continue;
        // A filter carried by a source is left where it is, and the loop goes on to the object's
        // other filters.
        if (filter->m_Source != nullptr)
        {
            AudioWarningWithContext(this, kSharedFilterWarning);
            continue;
        }
        filter->m_Listener = this;
        // This method runs again after a restart or an added component. Taking the unit out of its
        // old place first keeps it from being in the group twice.
        CheckSoundResult(dsp->remove(), __FILE__, __LINE__, "dsp->remove()");
        CheckSoundResult(GetAudioManager()->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0), __FILE__, __LINE__,
                         "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
        if (i >= go->GetComponentCount())
            break;
    }
}

void AudioListener::ReleaseFilters()
{
    const AudioFilterScriptCalls& calls = GetAudioFilterScriptCalls();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || calls.getFilter == nullptr)
        return;
    // Just the units go. The filter objects stay, so AttachFilters can have new units made for
    // them once the system runs again.
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (AudioCustomFilter* filter = calls.getFilter(go->GetComponentAtIndex(i)))
            filter->ReleaseDSP();
}
