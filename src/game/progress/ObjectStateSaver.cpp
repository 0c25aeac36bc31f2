/*
 * Saves two groups of objects, scene and spawned, as numbered records, and restores them in two
 * passes. SaveAll goes through WriteGroup to WriteRecord, which writes suffixed values for each
 * index after the group's count. LoadAll goes through ReadGroup and ReadObjectGroupFrom to
 * ReadRecord, which fill plain structs; only then does ApplyRecord change the scene, reading each
 * transform from the save a second time. An object's place in its group's list is the number in
 * its tags, so writer and reader must keep to the same suffixes and numbering.
 */
#include "game/progress/ObjectStateSaver.h"

#include <functional>

#include "api/logging/Debug.h"
#include "api/objects/Object.h"
#include "cilnat/System/Exception.h"
#include "game/progress/SpawnRegistry.h"
#include "game/progress/UniqueId.h"
#include "game/util/OwnMessages.h"
#include "game/util/RaisedMessage.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/format/SaveKitHeader.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitTypedForms.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"

namespace Game
{
using cilnat::Ref;
using savekit::SaveKit;
using savekit::SaveKitReader;
using savekit::SaveKitWriter;
using System::String;
using TolvaEngine::GameObject;
using TolvaEngine::Transform;

namespace
{
// The index is appended in decimal with no separator: base "objs", suffix "_id" and index 3 would
// give "objs_id3".
Ref<String> TagOf(const std::string& base, const char* suffix, int32_t index)
{
    return String::New(base + suffix + std::to_string(index));
}

Ref<String> TagOf(const std::string& base, const char* suffix) { return String::New(base + suffix); }

// A key names both a file and a tag; only the tag part may begin the record tags, as the file is
// already chosen by the settings.
std::string TagBaseOf(const Ref<String>& key) { return SaveKit::SettingsFor(key)->GetTag()->ToUtf8(); }

// The kit reports a record of another type and reads on through its bytes; a load refuses it.
template<class T>
void RequireType(const Ref<SaveKitReader>& reader, const Ref<String>& tag)
{
    // A missing tag passes without an exception here; the read or the TagExists check that follows
    // in the caller deals with it.
    if (!reader->ScanToTag(tag))
        return;
    const savekit::SaveKitHeader header = reader->ReadHeader();
    Ref<savekit::SaveKitTypeSerializer> serializer = savekit::typed::DeclaredSerializer<T>();
    // Three cases are refused: a collection where one value is expected, a type with no declared
    // serializer, and a single value stored under another type's hash.
    if (header.collectionType != savekit::format::kSingle || serializer == nullptr || header.valueTypeHash != serializer->hash)
        cilnat::RaiseNew<System::Exception>((std::string(Text::kOtherTypeRecordPrefix) + tag->ToUtf8()).c_str());
}

template<class T>
T ReadExact(const Ref<SaveKitReader>& reader, const Ref<String>& tag)
{
    RequireType<T>(reader, tag);
    return reader->Read<T>(tag);
}

// Takes the values in the order WriteRecord writes them. The transform is checked but not kept in
// the record, which is why ApplyRecord needs the key and index to load it again.
SavedObjectState ReadRecord(const Ref<SaveKitReader>& reader, const std::string& base, int32_t i, const Ref<Transform>& scratch)
{
    SavedObjectState record;
    record.id = ReadExact<int32_t>(reader, TagOf(base, Text::kObjectIdSuffix, i));
    Ref<String> prefab = ReadExact<Ref<String>>(reader, TagOf(base, Text::kObjectPrefabSuffix, i));
    // A null prefab name becomes an empty one, which ApplyRecord takes to mean a scene object to
    // be found by id.
    record.prefabName = prefab != nullptr ? prefab->ToUtf8() : std::string();
    record.active = ReadExact<bool>(reader, TagOf(base, Text::kObjectActiveSuffix, i));
    Ref<String> transformTag = TagOf(base, Text::kObjectTransformSuffix, i);
    RequireType<Ref<Transform>>(reader, transformTag);
    // With a scratch transform the record is fully read, so bad contents raise here, before the
    // scene is touched. LoadObject passes none and gets only the type and presence checks.
    if (scratch != nullptr)
        reader->ReadInto(transformTag, scratch);
    else if (!reader->TagExists(transformTag))
        cilnat::RaiseNew<System::Exception>((std::string(Text::kMissingRecordPrefix) + transformTag->ToUtf8()).c_str());
    record.parentId = ReadExact<int32_t>(reader, TagOf(base, Text::kObjectParentSuffix, i));
    return record;
}

// The object must carry a UniqueId, whose id and prefab name decide how a load finds or recreates
// it.
void WriteRecord(const Ref<SaveKitWriter>& writer, const std::string& base, const Ref<GameObject>& saved, int32_t i)
{
    Ref<UniqueId> unique = saved->GetComponent<UniqueId>();
    writer->Write<int32_t>(unique->id, TagOf(base, Text::kObjectIdSuffix, i));
    writer->Write<Ref<String>>(unique->prefabName, TagOf(base, Text::kObjectPrefabSuffix, i));
    writer->Write<bool>(saved->get_activeSelf(), TagOf(base, Text::kObjectActiveSuffix, i));
    Ref<Transform> transform = saved->GetComponent<Transform>();
    if (transform == nullptr)
        return;
    writer->Write<Ref<Transform>>(transform, TagOf(base, Text::kObjectTransformSuffix, i));
    Ref<UniqueId> parent = UniqueId::FindByTransform(transform->get_parent());
    // The value -1 covers both an object without a parent and one whose parent FindByTransform
    // does not know. On load, a parent id that finds nothing leaves the object under the parent it
    // already has.
    writer->Write<int32_t>(parent != nullptr ? parent->id : -1, TagOf(base, Text::kObjectParentSuffix, i));
}

// Scene objects by id, spawned ones anew. An object that cannot be found or spawned is skipped
// with an error naming it; the others are still restored.
void ApplyRecord(const SavedObjectState& record, const Ref<String>& key, int32_t i)
{
    Ref<GameObject> target;
    if (record.prefabName.empty())
    {
        Ref<Transform> found = UniqueId::FindById(record.id);
        if (found == nullptr)
        {
            TolvaEngine::Debug::LogError(String::New(std::string(Text::kUnknownSavedIdPrefix) + std::to_string(record.id)));
            return;
        }
        target = found->get_gameObject();
    }
    else
    {
        try
        {
            target = SpawnRegistry::Spawn(String::New(record.prefabName));
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            TolvaEngine::Debug::LogError(String::New(std::string(Text::kObjectSkippedPrefix) + RaisedMessage(raised)));
            return;
        }
    }
    // Activation and spawning run the object's own scripts, which may destroy it.
    target->SetActive(record.active);
    // A destroyed object compares equal to null even though the reference was set above, so this
    // test ends the restore for an object that its scripts removed.
    if (target == nullptr)
        return;
    Ref<Transform> transform = target->get_transform();
    // The parent first: the saved transform is local to it.
    if (Ref<Transform> parent = UniqueId::FindById(record.parentId); parent != nullptr)
        transform->set_parent(parent);
    // The suffix and index are added to the whole key here, not to the tag base, so this reaches
    // the record WriteRecord wrote only while the tag is the last part of the key. A raise is
    // logged and leaves the object with its new active state and parent, and the remaining records
    // still get their turn.
    try
    {
        SaveKit::LoadInto(String::New(key->ToUtf8() + Text::kObjectTransformSuffix + std::to_string(i)), transform);
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kObjectStatesUnreadablePrefix) + RaisedMessage(raised)));
    }
}

// The group's records, or none (with the error logged) when the key's file has no group or a
// record does not read.
bool ReadGroup(const Ref<String>& key, const Ref<Transform>& scratch, std::vector<SavedObjectState>& out)
{
    std::string error;
    try
    {
        // When nothing exists for the key, the group counts as read and empty, so a first start is
        // no failure and LoadAll goes on.
        if (!SaveKit::Exists(key))
            return true;
        const std::string base = TagBaseOf(key);
        if (ReadObjectGroupFrom(SaveKitReader::Create(SaveKit::SettingsFor(key)), base, scratch, out, error))
            return true;
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        // The error comes either from here, when opening the save raises, or from
        // ReadObjectGroupFrom returning false; both reach the one log line below.
        error = RaisedMessage(raised);
    }
    TolvaEngine::Debug::LogError(String::New(std::string(Text::kObjectStatesUnreadablePrefix) + error));
    return false;
}

// Writes a whole group through a single writer. The callback hides that scene objects come from an
// array and spawned ones from another collection. A load reads exactly as many records as the
// count says, so the two must match.
void WriteGroup(const Ref<String>& key, const char* countSuffix, int32_t count, const std::function<Ref<GameObject>(int32_t)>& objectAt)
{
    const std::string base = TagBaseOf(key);
    SaveKit::Writing(SaveKit::SettingsFor(key), true, [&](Ref<SaveKitWriter> writer) {
        writer->Write<int32_t>(count, TagOf(base, countSuffix));
        for (int32_t i = 0; i < count; ++i)
            WriteRecord(writer, base, objectAt(i), i);
    });
}
} // namespace

bool ReadObjectGroupFrom(Ref<SaveKitReader> reader, const std::string& tagBase, Ref<Transform> scratch, std::vector<SavedObjectState>& out, std::string& error)
{
    // Records gather in a local vector and reach the caller's only after the last one has read, so
    // a failure at record 5 of 8 hands over none of the first five.
    std::vector<SavedObjectState> read;
    try
    {
        const int32_t count = ReadExact<int32_t>(reader, TagOf(tagBase, Text::kObjectCountSuffix));
        // Without this check a negative count would skip the loop and pass for an empty group.
        if (count < 0)
            cilnat::RaiseNew<System::Exception>(Text::kNegativeObjectCountText);
        for (int32_t i = 0; i < count; ++i)
            read.push_back(ReadRecord(reader, tagBase, i, scratch));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        error = RaisedMessage(raised);
        // The reader is disposed on failure as well as on success, so a caller must not use it
        // after this function returns.
        reader->Dispose();
        return false;
    }
    reader->Dispose();
    out.insert(out.end(), read.begin(), read.end());
    return true;
}

void ObjectStateSaver::Start() { LoadAll(); }

void ObjectStateSaver::OnApplicationQuit() { SaveAll(); }

// The flag is ignored: a call with false saves just as one with true does.
void ObjectStateSaver::OnApplicationPause(bool) { SaveAll(); }

void ObjectStateSaver::SaveAll()
{
    // A null scene array is written as a group of 0, and its callback is then never called.
    Ref<SpawnRegistry::Objects> scene = SpawnRegistry::SceneObjects();
    Ref<SpawnRegistry::Spawned> spawned = SpawnRegistry::SpawnedObjects();
    // One try covers both groups, so a raise while the scene group is being written also skips the
    // spawned group; the error is logged and does not leave this method.
    try
    {
        WriteGroup(sceneObjectsKey, Text::kObjectCountSuffix, scene != nullptr ? scene->Length() : 0, [&](int32_t i) { return (*scene)[i]; });
        WriteGroup(spawnedObjectsKey, Text::kObjectCountSuffix, spawned->Count(), [&](int32_t i) { return (*spawned)[i]; });
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        TolvaEngine::Debug::LogError(String::New(std::string(Text::kObjectStatesUnwrittenPrefix) + RaisedMessage(raised)));
    }
}

void ObjectStateSaver::LoadAll()
{
    // A scratch transform takes every saved transform once, so that a damaged one is found
    // before anything in the scene changes.
    Ref<GameObject> scratch = cilnat::NewObject<GameObject>(Named(Text::kObjectStateScratchName));
    std::vector<SavedObjectState> scene;
    std::vector<SavedObjectState> spawned;
    // The && stops at the first group that fails, and then neither group is applied, even if the
    // scene records read well.
    const bool read = ReadGroup(sceneObjectsKey, scratch->get_transform(), scene) && ReadGroup(spawnedObjectsKey, scratch->get_transform(), spawned);
    // Immediate destruction takes the scratch object out of the scene before any record is
    // applied; a plain Destroy would leave it until the end of the frame.
    TolvaEngine::Object::DestroyImmediate(scratch);
    if (!read)
        return;
    // Applying a record runs scripts that could change this component's fields or destroy it, so
    // the loops work from their own references to the keys.
    const Ref<String> sceneKey = sceneObjectsKey;
    const Ref<String> spawnedKey = spawnedObjectsKey;
    for (size_t i = 0; i < scene.size(); ++i)
        ApplyRecord(scene[i], sceneKey, int32_t(i));
    for (size_t i = 0; i < spawned.size(); ++i)
        ApplyRecord(spawned[i], spawnedKey, int32_t(i));
}

// Writes one record and leaves the group's count alone, so LoadAll sees it only when the index is
// below the count already saved.
void ObjectStateSaver::SaveObject(Ref<GameObject> saved, int32_t index, Ref<String> key)
{
    const std::string base = TagBaseOf(key);
    SaveKit::Writing(SaveKit::SettingsFor(key), true, [&](Ref<SaveKitWriter> writer) { WriteRecord(writer, base, saved, index); });
}

void ObjectStateSaver::LoadObject(int32_t index, Ref<String> key)
{
    const std::string base = TagBaseOf(key);
    // The record is read in full before ApplyRecord starts, so a raise here leaves the scene
    // unchanged. Failures inside ApplyRecord's own spawn and transform steps are logged instead of
    // raised.
    const SavedObjectState record =
        SaveKit::Reading(SaveKit::SettingsFor(key), [&](Ref<SaveKitReader> reader) { return ReadRecord(reader, base, index, Ref<Transform>()); });
    ApplyRecord(record, key, index);
}
} // namespace Game
