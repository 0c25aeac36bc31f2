/*
 * Saves and restores chosen parts of one game object, each as a separate record. GetIdentifier
 * builds a record's identifier from file, key and suffix, and the typed SaveKit calls do the
 * writing and reading with the shared `settings`. Awake must run BuildSettings before the other
 * handlers use those settings. SaveAll and LoadAll walk one table of flags and methods, driven by
 * the engine's handlers and by the periodic enumerator. `quitting` ties the endings together: the
 * quit handler sets it, and both OnDestroy and the enumerator then stand down.
 */
#include "savekit/autosave/SaveKitObjectSaver.h"

#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/physics/Colliders.h"
#include "api/rendering/Mesh.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Exception.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/settings/SaveKitDefaults.h"

namespace savekit
{
using System::String;
using namespace TolvaEngine;

// The password and web login are taken from the defaults at construction, so a default assigned
// later does not reach a saver that already exists.
SaveKitObjectSaver::SaveKitObjectSaver()
{
    key = String::Empty();
    file = String::New(text::kObjectSaverFile);
    encryptionPassword = SaveKitDefaults::encryptionPassword;
    webUsername = SaveKitDefaults::webUsername;
    webPassword = SaveKitDefaults::webPassword;
}

// Takes a snapshot of the public fields. A later change to `encrypt` or `saveLocation` has no
// effect until this runs again, whereas GetIdentifier reads `file` and `key` afresh on each call.
void SaveKitObjectSaver::BuildSettings()
{
    settings = cilnat::NewObject<SaveKitSettings>(file);
    // kFile, also the field's initial value, stands for "use the default location"; any other
    // value is taken as given.
    settings->saveLocation = saveLocation == SaveKitSettings::kFile ? SaveKitDefaults::GetDefaultSaveLocation() : saveLocation;
    settings->encrypt = encrypt;
    settings->encryptionPassword = encryptionPassword;
    settings->webUsername = webUsername;
    settings->webPassword = webPassword;
}

// An empty key is filled in for good by the first call. An object named "Crate" gets the key
// "Crate" and keeps using it after being renamed. Two savers with the same file and key share
// their records.
Ref<String> SaveKitObjectSaver::GetIdentifier(Ref<String> suffix)
{
    if (String::IsNullOrEmpty(key))
        key = get_gameObject()->get_name();
    return file + String::New(text::kTagQuery) + key + suffix;
}

// Lets the loads leave a property as it is when nothing was stored for it, as on a first run.
Ref<String> SaveKitObjectSaver::StoredIdentifier(const char* suffix)
{
    Ref<String> identifier = GetIdentifier(String::New(suffix));
    return SaveKit::Exists(identifier, settings) ? identifier : nullptr;
}

namespace
{
// Each property: its flag, its save and its load, in the order saves and loads run.
struct SaverProperty
{
    // Pointers to members, so one loop can serve all properties. A new property needs a row in the
    // table below, or SaveAll and LoadAll pass it by.
    bool SaveKitObjectSaver::*flag;
    void (SaveKitObjectSaver::*save)();
    void (SaveKitObjectSaver::*load)();
};
constexpr SaverProperty kProperties[] = {
    {&SaveKitObjectSaver::savePosition, &SaveKitObjectSaver::SavePosition, &SaveKitObjectSaver::LoadPosition},
    {&SaveKitObjectSaver::saveRotation, &SaveKitObjectSaver::SaveRotation, &SaveKitObjectSaver::LoadRotation},
    {&SaveKitObjectSaver::saveScale, &SaveKitObjectSaver::SaveScale, &SaveKitObjectSaver::LoadScale},
    {&SaveKitObjectSaver::saveMesh, &SaveKitObjectSaver::SaveMesh, &SaveKitObjectSaver::LoadMesh},
    {&SaveKitObjectSaver::saveSphereCollider, &SaveKitObjectSaver::SaveSphereCollider, &SaveKitObjectSaver::LoadSphereCollider},
    {&SaveKitObjectSaver::saveBoxCollider, &SaveKitObjectSaver::SaveBoxCollider, &SaveKitObjectSaver::LoadBoxCollider},
    {&SaveKitObjectSaver::saveCapsuleCollider, &SaveKitObjectSaver::SaveCapsuleCollider, &SaveKitObjectSaver::LoadCapsuleCollider},
    {&SaveKitObjectSaver::saveMeshCollider, &SaveKitObjectSaver::SaveMeshCollider, &SaveKitObjectSaver::LoadMeshCollider},
};
} // namespace

void SaveKitObjectSaver::SaveAll()
{
    for (const SaverProperty& property : kProperties)
        if (this->*property.flag)
            (this->*property.save)();
}

// The same flag governs both directions: a record saved earlier is not loaded once its flag is
// off.
void SaveKitObjectSaver::LoadAll()
{
    for (const SaverProperty& property : kProperties)
        if (this->*property.flag)
            (this->*property.load)();
}

// The saved type is deduced from the getter, while the load names its type outright, so the two
// must be kept in step.
void SaveKitObjectSaver::SavePosition() { SaveKit::Save(get_transform()->get_position(), GetIdentifier(String::New(text::kPositionSuffix)), settings); }
void SaveKitObjectSaver::SaveRotation() { SaveKit::Save(get_transform()->get_rotation(), GetIdentifier(String::New(text::kRotationSuffix)), settings); }
void SaveKitObjectSaver::SaveScale() { SaveKit::Save(get_transform()->get_localScale(), GetIdentifier(String::New(text::kScaleSuffix)), settings); }

void SaveKitObjectSaver::LoadPosition()
{
    if (Ref<String> identifier = StoredIdentifier(text::kPositionSuffix); identifier.Get() != nullptr)
        get_transform()->set_position(SaveKit::Load<Vector3>(identifier, settings));
}

void SaveKitObjectSaver::LoadRotation()
{
    if (Ref<String> identifier = StoredIdentifier(text::kRotationSuffix); identifier.Get() != nullptr)
        get_transform()->set_rotation(SaveKit::Load<Quaternion>(identifier, settings));
}

void SaveKitObjectSaver::LoadScale()
{
    if (Ref<String> identifier = StoredIdentifier(text::kScaleSuffix); identifier.Get() != nullptr)
        get_transform()->set_localScale(SaveKit::Load<Vector3>(identifier, settings));
}

// Without a filter or a mesh nothing is written, and a record from an earlier save stays as it
// was.
void SaveKitObjectSaver::SaveMesh()
{
    Ref<MeshFilter> filter = get_gameObject()->GetComponent<MeshFilter>();
    if (!Object::op_Implicit(filter))
        return;
    Ref<Mesh> mesh = filter->get_mesh();
    if (Object::op_Implicit(mesh))
        SaveKit::Save(mesh, GetIdentifier(String::New(text::kMeshSuffix)), settings);
}

// The record is looked up first, so without one no filter is added and the current mesh is not
// destroyed.
void SaveKitObjectSaver::LoadMesh()
{
    Ref<String> identifier = StoredIdentifier(text::kMeshSuffix);
    if (identifier.Get() == nullptr)
        return;
    Ref<MeshFilter> filter = get_gameObject()->GetComponent<MeshFilter>();
    if (!Object::op_Implicit(filter))
        filter = get_gameObject()->AddComponent<MeshFilter>();
    Ref<Mesh> old = filter->get_mesh();
    // The filter's present mesh is about to be replaced, so it is destroyed here and not left
    // behind.
    if (Object::op_Implicit(old))
        Object::Destroy(old);
    filter->set_mesh(SaveKit::Load<Ref<Mesh>>(identifier, settings));
}

template<class C>
void SaveKitObjectSaver::SaveCollider(const char* suffix)
{
    Ref<C> collider = get_gameObject()->template GetComponent<C>();
    if (Object::op_Implicit(collider))
        SaveKit::Save(collider, GetIdentifier(String::New(suffix)), settings);
}

// Adds the collider only when a record exists and the object has none of type C. LoadInto then
// fills that component in place, so references to an existing collider stay valid.
template<class C>
void SaveKitObjectSaver::LoadCollider(const char* suffix)
{
    Ref<String> identifier = StoredIdentifier(suffix);
    if (identifier.Get() == nullptr)
        return;
    Ref<C> collider = get_gameObject()->template GetComponent<C>();
    if (!Object::op_Implicit(collider))
        collider = get_gameObject()->template AddComponent<C>();
    SaveKit::LoadInto(identifier, collider, settings);
}

// Save and load of one kind must name the same type and suffix; otherwise the load misses the
// record or reads another kind's.
void SaveKitObjectSaver::SaveSphereCollider() { SaveCollider<SphereCollider>(text::kSphereColliderSuffix); }
void SaveKitObjectSaver::LoadSphereCollider() { LoadCollider<SphereCollider>(text::kSphereColliderSuffix); }
void SaveKitObjectSaver::SaveBoxCollider() { SaveCollider<BoxCollider>(text::kBoxColliderSuffix); }
void SaveKitObjectSaver::LoadBoxCollider() { LoadCollider<BoxCollider>(text::kBoxColliderSuffix); }
void SaveKitObjectSaver::SaveCapsuleCollider() { SaveCollider<CapsuleCollider>(text::kCapsuleColliderSuffix); }
void SaveKitObjectSaver::LoadCapsuleCollider() { LoadCollider<CapsuleCollider>(text::kCapsuleColliderSuffix); }
void SaveKitObjectSaver::SaveMeshCollider() { SaveCollider<MeshCollider>(text::kMeshColliderSuffix); }
void SaveKitObjectSaver::LoadMeshCollider() { LoadCollider<MeshCollider>(text::kMeshColliderSuffix); }

Ref<System::Collections::IEnumerator> SaveKitObjectSaver::PeriodicSave()
{
    return cilnat::NewObject<SaveKitPeriodicSave>(Ref<SaveKitObjectSaver>(this));
}

// The settings are built even when `disabled` is set, so code that calls SaveAll or LoadAll
// directly still finds them.
void SaveKitObjectSaver::Awake()
{
    BuildSettings();
    if (disabled)
        return;
    // Starting this before the load cannot overwrite stored records with unloaded values: the
    // enumerator's first step only waits.
    if (savePeriodically)
        StartCoroutine(PeriodicSave());
    if (loadOnAwake)
        LoadAll();
}

void SaveKitObjectSaver::OnEnable()
{
    if (!disabled && loadOnEnable)
        LoadAll();
}

void SaveKitObjectSaver::Start()
{
    if (!disabled && loadOnStart)
        LoadAll();
}

// Saves whatever `saveOnDestroy` says. The flag is set before the save, so OnDestroy does not save
// again even if SaveAll raises.
void SaveKitObjectSaver::OnApplicationQuit()
{
    if (disabled)
        return;
    quitting = true;
    SaveAll();
}

void SaveKitObjectSaver::OnDestroy()
{
    if (!disabled && saveOnDestroy && !quitting)
        SaveAll();
}

// With a period of 20, the first call goes from state 0 to 1 and yields a 20-second wait without
// saving; the next saves and yields another wait. Once ended, each call returns false.
bool SaveKitPeriodicSave::MoveNext()
{
    const int32_t at = state;
    state = kEnded;   // a step that raises leaves the enumerator ended
    if (at == kWaiting)
        saver->SaveAll();
    else if (at != kNotStarted)
        return false;
    if (saver->quitting)
        return false;
    // The period is read anew each round, so a changed `savePeriod` counts from the next wait.
    current = cilnat::NewObject<WaitForSeconds>(saver->savePeriod);
    state = kWaiting;
    return true;
}

void SaveKitPeriodicSave::Reset() { cilnat::RaiseNew<System::NotSupportedException>(); }

// A later MoveNext finds the ended state and returns false without saving.
void SaveKitPeriodicSave::Dispose()
{
    disposing = true;
    state = kEnded;
}
} // namespace savekit
