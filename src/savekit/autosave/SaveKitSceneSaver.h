#pragma once
// SaveKitSceneSaver: the scene's saved objects as one record of a save file. It registers the
// scene's objects at its awake, writes every registered tree (hierarchy place, active state,
// name, tag, layer, chosen components and members) and reads them back, re-creating objects
// that are missing, on the messages its triggers choose.
#include "api/components/MonoBehaviour.h"
#include "api/transforms/Transform.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "savekit/autosave/SaveKitSavedObject.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
class SaveKitWriter;
class SaveKitReader;
class SaveKitTypeSerializer;

class SaveKitSceneSaver : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitSceneSaver, TolvaEngine::MonoBehaviour)
public:
    using ById = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<SaveKitSavedObject>>;
    using ByTransform = System::Collections::Generic::Dictionary<Ref<TolvaEngine::Transform>, Ref<SaveKitSavedObject>>;

    SaveKitSceneSaver();
    // The active saver; when none is set, the first one in the loaded scenes.
    CIL_STATIC_METHOD(public, Ref<SaveKitSceneSaver>, get_instance, ());
    CIL_METHOD(public, void, Register, (Ref<SaveKitSavedObject> saved, Ref<System::String> savedId));
    CIL_METHOD(public, void, RegisterTransform, (Ref<SaveKitSavedObject> saved));
    CIL_METHOD(public, Ref<SaveKitSavedObject>, FindById, (Ref<System::String> savedId));
    // The record under `tag` in `file`; the file's other records stay.
    CIL_METHOD(public, void, Save, ());
    // Nothing happens without a stored record.
    CIL_METHOD(public, void, Load, ());
    CIL_METHOD(public, void, WriteObjects, (Ref<SaveKitWriter> writer));
    CIL_METHOD(public, void, ReadObjects, (Ref<SaveKitReader> reader));
    // One object block into the given object (or the one its id names); false at the
    // terminator. A block whose length leaves it empty of its own fields or reaching past
    // `limit` raises SaveKitFormatException.
    CIL_METHOD(public, bool, ReadObject, (Ref<SaveKitReader> reader, Ref<SaveKitSavedObject> given, int64_t limit));

    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(private, void, Start, ());
    CIL_METHOD(private, void, OnApplicationPause, (bool paused));
    CIL_METHOD(private, void, OnApplicationQuit, ());
    CIL_METHOD(private, void, OnDestroy, ());

    CIL_FIELD(public, int32_t, loadTrigger) = 0;
    CIL_FIELD(public, int32_t, saveTrigger) = 0;
    CIL_FIELD(public, Ref<System::String>, file);
    CIL_FIELD(public, Ref<System::String>, tag);
    CIL_FIELD(public, bool, encrypt) = false;
    CIL_FIELD(public, Ref<System::String>, encryptionPassword);
    CIL_FIELD(public, int32_t, encryptionType) = 0;
    CIL_FIELD(public, bool, clearPrefabInstancesOnLoad) = false;
    CIL_FIELD(public, Ref<cilnat::Array<Ref<SaveKitSavedObject>>>, objects);
    CIL_FIELD(public, Ref<ById>, objectsById);
    CIL_FIELD(public, Ref<ByTransform>, objectsByTransform);
    CIL_FIELD(public, Ref<SaveKitPrefabList>, prefabList);
    CIL_STATIC_FIELD(public, Ref<SaveKitSceneSaver>, instance);

private:
    // The fixed texts every object block writes, made once rather than for each object.
    CIL_FIELD(private, Ref<System::String>, rootText);
    CIL_FIELD(private, Ref<System::String>, trueText);
    CIL_FIELD(private, Ref<System::String>, falseText);
    CIL_FIELD(private, Ref<System::String>, valueText);
    CIL_FIELD(private, Ref<System::String>, membersText);

    void WriteTree(Ref<SaveKitWriter> writer, Ref<SaveKitSavedObject> saved);
    void WriteObjectBlock(Ref<SaveKitWriter> writer, Ref<SaveKitSavedObject> saved);
    void WriteMemberBlock(Ref<SaveKitWriter> writer, Ref<SaveKitSavedMember> member, Ref<System::Object> value);
    void ReadComponentBlock(Ref<SaveKitReader> reader, Ref<SaveKitSavedObject> saved, int64_t limit);
    void ReadMemberBlock(Ref<SaveKitReader> reader, Ref<SaveKitSavedObject> saved, Ref<System::Object> target, int64_t limit);
    Ref<SaveKitSavedObject> ObjectFor(Ref<System::String> savedId, bool isPrefab, Ref<System::String> savedPrefabId);
    Ref<SaveKitSettings> MakeSettings();
};
} // namespace savekit
