#pragma once
// SaveKitObjectSaver: a few chosen properties of its own game object (world position and
// rotation, local scale, the mesh filter's mesh, four kinds of 3D collider), each saved as a
// record of its own under a tag made from the object's key, and loaded back, with no scene
// saver. The handlers its flags choose save and load; a quit saves exactly once.
#include "api/components/MonoBehaviour.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Markers.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
class SaveKitObjectSaver : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitObjectSaver, TolvaEngine::MonoBehaviour)
public:
    SaveKitObjectSaver();

    CIL_METHOD(public, void, SaveAll, ());
    CIL_METHOD(public, void, LoadAll, ());
    CIL_METHOD(public, void, SavePosition, ());
    CIL_METHOD(public, void, LoadPosition, ());
    CIL_METHOD(public, void, SaveRotation, ());
    CIL_METHOD(public, void, LoadRotation, ());
    CIL_METHOD(public, void, SaveScale, ());
    CIL_METHOD(public, void, LoadScale, ());
    CIL_METHOD(public, void, SaveMesh, ());
    CIL_METHOD(public, void, LoadMesh, ());
    CIL_METHOD(public, void, SaveSphereCollider, ());
    CIL_METHOD(public, void, LoadSphereCollider, ());
    CIL_METHOD(public, void, SaveBoxCollider, ());
    CIL_METHOD(public, void, LoadBoxCollider, ());
    CIL_METHOD(public, void, SaveCapsuleCollider, ());
    CIL_METHOD(public, void, LoadCapsuleCollider, ());
    CIL_METHOD(public, void, SaveMeshCollider, ());
    CIL_METHOD(public, void, LoadMeshCollider, ());
    // The file, the tag query, the key and the suffix; an empty key takes the object's name.
    CIL_METHOD(public, Ref<System::String>, GetIdentifier, (Ref<System::String> suffix));
    CIL_METHOD(public, void, BuildSettings, ());
    // Every `savePeriod` seconds a save, until the quit handler ran.
    CIL_METHOD(public, Ref<System::Collections::IEnumerator>, PeriodicSave, ());

    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(private, void, OnEnable, ());
    CIL_METHOD(private, void, Start, ());
    CIL_METHOD(private, void, OnApplicationQuit, ());
    CIL_METHOD(private, void, OnDestroy, ());

    CIL_FIELD(public, bool, saveOnDestroy) = true;
    CIL_FIELD(public, bool, savePeriodically) = true;
    CIL_FIELD(public, float, savePeriod) = 20.0f;
    CIL_FIELD(public, bool, loadOnStart) = true;
    CIL_FIELD(public, bool, loadOnAwake) = false;
    CIL_FIELD(public, bool, loadOnEnable) = false;
    CIL_FIELD(public, bool, disabled) = false;
    CIL_FIELD(public, Ref<System::String>, key);
    CIL_FIELD(public, bool, savePosition) = false;
    CIL_FIELD(public, bool, saveRotation) = false;
    CIL_FIELD(public, bool, saveScale) = false;
    CIL_FIELD(public, bool, saveMesh) = false;
    CIL_FIELD(public, bool, saveSphereCollider) = false;
    CIL_FIELD(public, bool, saveBoxCollider) = false;
    CIL_FIELD(public, bool, saveCapsuleCollider) = false;
    CIL_FIELD(public, bool, saveMeshCollider) = false;
    CIL_FIELD(public, Ref<System::String>, file);
    CIL_FIELD(public, int32_t, saveLocation) = SaveKitSettings::kFile;
    CIL_FIELD(public, bool, encrypt) = false;
    CIL_FIELD(public, Ref<System::String>, encryptionPassword);
    CIL_FIELD(public, Ref<System::String>, webUsername);
    CIL_FIELD(public, Ref<System::String>, webPassword);
    CIL_FIELD(public, bool, quitting) = false;
    CIL_FIELD(public, Ref<SaveKitSettings>, settings);

private:
    // A stored record under the suffix: the identifier when it exists, else null.
    Ref<System::String> StoredIdentifier(const char* suffix);
    template<class C> void SaveCollider(const char* suffix);
    template<class C> void LoadCollider(const char* suffix);
};

// The periodic save's enumerator: state 0 not started, 1 after a wait, -1 ended. It cannot
// start over: Reset raises NotSupportedException.
class SaveKitPeriodicSave : public System::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    CIL_CLASS(SaveKitPeriodicSave, System::Object, System::Collections::IEnumerator, System::IDisposable)
public:
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kEnded = -1;

    SaveKitPeriodicSave() {}
    CIL_CONSTRUCTOR(public, explicit SaveKitPeriodicSave, (Ref<SaveKitObjectSaver> owner)) : saver(owner) {}
    CIL_FIELD(public, Ref<SaveKitObjectSaver>, saver);
    CIL_FIELD(public, Ref<System::Object>, current);
    CIL_FIELD(public, bool, disposing) = false;
    CIL_FIELD(public, int32_t, state) = kNotStarted;

    CIL_OVERRIDE_METHOD(public, bool, MoveNext, ());
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, get_Current, ()) { return current; }
    CIL_OVERRIDE_METHOD(public, void, Reset, ());
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());
    CIL_PROPERTY(Current, get_Current, );
};
} // namespace savekit
