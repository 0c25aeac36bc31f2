#pragma once
// AudioListener (class ID 81): the ear of the scene. Each update it hands its position,
// velocity and orientation to the kit's 3D listener, and it hosts the script filters of its
// GameObject on the "FX_IgnoreVol" group, so they process everything of the "FX" branch.
// It is in the AudioManager's listener list exactly while it is active and enabled.
#include <cstdint>

#include "audio/listener/AudioBehaviour.h"
#include "audio/manager/AudioManagerEntries.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"

inline constexpr int32_t kAudioListenerClassID = 81;

class AudioListener : public AudioBehaviour, public AudioListenerEntry
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
public:
    static constexpr const char* kSharedFilterWarning =
        "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
        "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource "
        "or AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected "
        "to this.";

    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // The AudioManager's per-frame and per-fixed-step calls.
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }

    // Puts the script filters of the GameObject on the "FX_IgnoreVol" group (a filter a source
    // already carries stays there); also run when the sound system restarts.
    void AttachFilters() override;
    AudioListener* GetAudioListener() override { return this; }
    // Releases the script filters' units (the sound system's shutdown).
    void ReleaseFilters();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    AudioExtensionProperties& GetExtensionProperties() { return m_ExtensionProperties; }

    // The last attributes handed to the kit (forward and up normalised or zero).
    const Vector3f& GetForward() const { return m_Forward; }
    const Vector3f& GetUp() const { return m_Up; }

private:
    void DecideVelocityUpdateMode();
    void UpdateListener();

    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    // 0 undecided, 1 fixed step (a rigid body on the GameObject or an ancestor), 2 each frame.
    int32_t m_VelocityUpdateMode = 0;
    Matrix4x4f m_WorldToLocal;
    AudioExtensionProperties m_ExtensionProperties;
    Vector3f m_Forward{0.0f, 0.0f, 1.0f};
    Vector3f m_Up{0.0f, 1.0f, 0.0f};
};

// The message handler of "OnDidAddComponent" (attach a script filter added later).
void RegisterAudioListenerMessages();
