/*
 * Writes the registered objects of a scene as nested blocks, each with an identifier and a length,
 * and applies such blocks to the scene again. On the way out WriteObjects starts at the root
 * transforms, WriteTree picks the objects and WriteObjectBlock and WriteMemberBlock emit the
 * fields; ReadObject, ReadComponentBlock and ReadMemberBlock consume them in the same order, so a
 * change to one side needs the same change on the other. Register fills the two shared lookups:
 * objectsByTransform drives writing, and objectsById finds existing objects and parents while
 * reading. Both must be filled before Save or Load runs.
 */
#include "savekit/autosave/SaveKitSceneSaver.h"

#include "api/objects/GameObject.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/Using.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/reflection/SaveKitReflection.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/serializers/SaveKitSceneSaverSerializer.h"
#include "savekit/settings/SaveKitDefaults.h"

namespace savekit
{
using System::String;
using System::TypeOps;
using TolvaEngine::GameObject;
using TolvaEngine::Object;
using TolvaEngine::Transform;
using Texts = System::Collections::Generic::List<Ref<String>>;

namespace
{
bool Alive(const Ref<SaveKitSavedObject>& saved) { return Object::op_Implicit(saved); }

bool Is(const Ref<String>& value, const char* literal) { return value.Get() != nullptr && value->ToUtf8() == literal; }

// The saved objects among the transform's direct children, in child order.
template<class F>
void ForEachSavedChild(Ref<Transform> parent, F visit)
{
    // The child count is taken once, so visit must not add, remove or reorder children of this
    // parent. The callers here only collect or compare.
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = parent->GetChild(i);
        Ref<SaveKitSavedObject> saved = SaveKitSavedObject::Get(child->get_gameObject());
        if (Alive(saved))
            visit(child, saved);
    }
}

// The end of the block whose length field starts here; it must lie after the length field
// and no further than the enclosing block's end.
int64_t BlockEnd(Ref<SaveKitReader> reader, int64_t limit, const char* field)
{
    // The length counts from the first byte of the length field itself, so 4 is the smallest valid
    // value and means an empty block. With the field at position 100 and a length of 24, the block
    // ends at 124 and holds 20 bytes of content. A length of 3 gives 103, which is below 104, and
    // is refused. The sum is made in 64 bits, so a large length cannot wrap round.
    const int64_t start = reader->storage->GetPosition();
    const int64_t end = start + int64_t(reader->binaryReader->ReadInt32());
    if (end < start + 4 || end > limit)
        SaveKitFormatException::Raise(field, start);
    return end;
}

// Inner reads that stop short go to the end; reads past it mean a damaged block.
void FinishBlock(Ref<SaveKitReader> reader, int64_t end)
{
    // Seeking forward to the end lets a caller give up on a block halfway: an unknown type or
    // member costs only its own block, and the next one is still read from the right position.
    const int64_t position = reader->storage->GetPosition();
    if (position > end)
        SaveKitFormatException::Raise(text::kBlockOverrunField, position);
    reader->storage->SetPosition(end);
}

int64_t RecordLimit(Ref<SaveKitReader> reader) { return reader->storage->GetPosition() + reader->BytesLeft(); }
} // namespace

SaveKitSceneSaver::SaveKitSceneSaver()
{
    file = String::New(text::kAutosaveFile);
    tag = String::New(text::kSceneTag);
    rootText = String::New(text::kRootMarker);
    trueText = String::New(text::kTrueText);
    falseText = String::New(text::kFalseText);
    valueText = String::New(text::kValueMarker);
    membersText = String::New(text::kMembersMarker);
    // The encryption values are copied from the defaults at construction, so a later change to
    // SaveKitDefaults does not reach a saver that already exists.
    encrypt = SaveKitDefaults::encrypt;
    encryptionPassword = SaveKitDefaults::encryptionPassword;
    encryptionType = SaveKitDefaults::encryptionType;
    objects = cilnat::Array<Ref<SaveKitSavedObject>>::New(0);
    objectsById = ById::New();
    objectsByTransform = ByTransform::New();
}

// Awake normally sets the instance; the search serves callers that ask before that. The result can
// still be null when the scene has no saver, so callers test it, and the next call then searches
// again.
Ref<SaveKitSceneSaver> SaveKitSceneSaver::get_instance()
{
    if (instance.Get().Get() == nullptr)
        instance = cilnat::Cast<SaveKitSceneSaver>(Ref<System::Object>(Object::FindObjectOfType(TypeOps::Of<SaveKitSceneSaver>())));
    return instance;
}

// Set replaces an existing entry, so the last object registered under an identifier is the one
// FindById returns.
void SaveKitSceneSaver::Register(Ref<SaveKitSavedObject> saved, Ref<String> savedId)
{
    objectsById->Set(savedId, saved);
    RegisterTransform(saved);
}

void SaveKitSceneSaver::RegisterTransform(Ref<SaveKitSavedObject> saved)
{
    if (!Object::op_Implicit(saved->savedTransform))
        saved->savedTransform = saved->get_transform();
    objectsByTransform->Set(saved->savedTransform, saved);
}

// A null identifier gives null without reaching the dictionary, which does not take null keys. The
// object found may already be destroyed, so callers check it with Alive.
Ref<SaveKitSavedObject> SaveKitSceneSaver::FindById(Ref<String> savedId)
{
    Ref<SaveKitSavedObject> found;
    if (savedId.Get() != nullptr)
        objectsById->TryGetValue(savedId, found);
    return found;
}

Ref<SaveKitSettings> SaveKitSceneSaver::MakeSettings()
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>();
    settings->encrypt = encrypt;
    settings->encryptionPassword = encryptionPassword;
    settings->encryptionType = encryptionType;
    return settings;
}

void SaveKitSceneSaver::Save()
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(file, MakeSettings());
    // The saver passes itself as the value stored under the tag. The writer's Save has to run
    // after the write and before Using disposes of the writer.
    cilnat::Using(writer, [&] {
        writer->Write<Ref<SaveKitSceneSaver>>(Ref<SaveKitSceneSaver>(this), tag);
        writer->Save();
    });
}

void SaveKitSceneSaver::Load()
{
    Ref<SaveKitSettings> settings = MakeSettings();
    if (clearPrefabInstancesOnLoad)
    {
        // Keys are gathered first because objectsById cannot be changed while it is being
        // enumerated; objectsByTransform is not being walked, so its entries go at once. Dropping
        // both entries keeps ObjectFor from reusing an instance that is being destroyed, so it
        // makes a new clone instead.
        auto cleared = Texts::New();
        for (const auto entry : *objectsById)
        {
            if (!Alive(entry.Value) || !entry.Value->HasPrefab())
                continue;
            objectsByTransform->Remove(entry.Value->savedTransform);
            Object::Destroy(entry.Value->get_gameObject());
            cleared->Add(entry.Key);
        }
        for (const Ref<String>& clearedId : *cleared)
            objectsById->Remove(clearedId);
    }
    // The existence check needs file and tag joined in one identifier, while the reader is opened
    // on the file alone and is given the tag separately. If the tag is absent, no object is read.
    Ref<String> identifier = file + String::New(text::kTagQuery) + tag;
    if (!SaveKit::Exists(identifier, settings))
        return;
    Ref<SaveKitReader> reader = SaveKitReader::Create(settings->CloneWithIdentifier(file));
    cilnat::Using(reader, [&] { reader->ReadInto<Ref<SaveKitSceneSaver>>(tag, Ref<SaveKitSceneSaver>(this)); });
}

void SaveKitSceneSaver::WriteObjects(Ref<SaveKitWriter> writer)
{
    // Only transforms without a parent start a tree; the others are reached through WriteTree. An
    // object below the root is therefore written only if each of its ancestors is registered too.
    // The closing root marker stands where the next object's identifier would be and tells
    // ReadObjects to stop.
    for (const auto entry : *objectsByTransform)
    {
        if (!Alive(entry.Value) || !Object::op_Implicit(entry.Key) || Object::op_Implicit(entry.Key->get_parent()))
            continue;
        WriteTree(writer, entry.Value);
    }
    writer->binaryWriter->Write(rootText);
}

// An object not marked for saving still gets a block when a direct child is marked. Only direct
// children count: if A holds B and B holds C, and only C is marked, B and C are written but A is
// not.
void SaveKitSceneSaver::WriteTree(Ref<SaveKitWriter> writer, Ref<SaveKitSavedObject> saved)
{
    Ref<Transform> transform = saved->savedTransform;
    auto registered = System::Collections::Generic::List<Ref<SaveKitSavedObject>>::New();
    bool childSaved = false;
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<SaveKitSavedObject> child;
        if (objectsByTransform->TryGetValue(transform->GetChild(i), child) && Alive(child))
        {
            registered->Add(child);
            childSaved = childSaved || child->save;
        }
    }
    if (saved->save || childSaved)
        WriteObjectBlock(writer, saved);
    // A prefab instance has its saved children inside its own block, so going on to them here
    // would write them twice.
    if (saved->HasPrefab())
        return;
    for (const Ref<SaveKitSavedObject>& child : *registered)
        WriteTree(writer, child);
}

// The order is identifier, length, prefab flag, prefab identifier if there is one, parent, active
// state, name, tag, layer, child list and child blocks for a prefab, then component blocks. Values
// that are not wanted are still written, as empty text or -1, because the reader expects each
// field in its place.
void SaveKitSceneSaver::WriteObjectBlock(Ref<SaveKitWriter> writer, Ref<SaveKitSavedObject> saved)
{
    auto* out = writer->binaryWriter.Get();
    Ref<GameObject> gameObject = saved->get_gameObject();
    Ref<Transform> transform = saved->savedTransform;
    out->Write(saved->id.Get() != nullptr ? saved->id : String::Empty());
    const int32_t start = writer->BeginBlock();
    const bool prefab = saved->HasPrefab();
    out->Write(prefab);
    if (prefab)
        out->Write(saved->prefabId);

    // With nothing ticked, each built-in value is wanted. If only nameMember is ticked, the name
    // is written, while parent, active state and tag become empty text and the layer becomes -1.
    const bool all = !saved->AnyMemberSaved();
    auto wanted = [all](const Ref<SaveKitSavedMember>& member) { return all || (member.Get() != nullptr && member->save); };
    // Empty text tells the reader to leave the parent alone. It is also written when the actual
    // parent has no registered saved object with an identifier, since there is nothing to refer
    // to.
    Ref<String> parent = String::Empty();
    if (wanted(saved->parentMember))
    {
        Ref<Transform> up = transform->get_parent();
        Ref<SaveKitSavedObject> upSaved;
        if (!Object::op_Implicit(up))
            parent = rootText;
        else if (objectsByTransform->TryGetValue(up, upSaved) && Alive(upSaved) && upSaved->id.Get() != nullptr)
            parent = upSaved->id;
    }
    out->Write(parent);
    out->Write(wanted(saved->activeMember) ? (gameObject->get_activeSelf() ? trueText : falseText) : String::Empty());
    out->Write(wanted(saved->nameMember) ? gameObject->get_name() : String::Empty());
    out->Write(wanted(saved->tagMember) ? gameObject->get_tag() : String::Empty());
    out->Write(wanted(saved->layerMember) ? gameObject->get_layer() : int32_t(-1));

    if (prefab)
    {
        // The list goes out before the blocks, and its length tells the reader how many child
        // blocks follow, in the same order. A child without a transform is left out of both lists
        // so that they stay in step. The list is written even when empty, because the reader
        // expects one for each prefab.
        auto childIds = Texts::New();
        auto children = System::Collections::Generic::List<Ref<SaveKitSavedObject>>::New();
        ForEachSavedChild(transform, [&](Ref<Transform>, Ref<SaveKitSavedObject> child) {
            if (!Object::op_Implicit(child->savedTransform))
                return;
            childIds->Add(child->prefabId.Get() != nullptr ? child->prefabId : String::Empty());
            children->Add(child);
        });
        writer->Write<Ref<Texts>>(childIds);
        for (const Ref<SaveKitSavedObject>& child : *children)
            WriteObjectBlock(writer, child);
    }

    if (saved->components.Get() != nullptr)
        for (const Ref<SaveKitSavedComponent>& info : *saved->components)
            if (info.Get() != nullptr && info->save)
                WriteMemberBlock(writer, info, info->component);
    // Here no component is ticked, so the loop above wrote nothing and no component appears twice.
    // An object written only for the sake of a marked child has save off and skips this part,
    // keeping just its basic fields.
    if (all && saved->save)
    {
        Ref<cilnat::Array<Ref<TolvaEngine::Component>>> list = gameObject->GetComponents(TypeOps::Of<TolvaEngine::Component>());
        for (const Ref<TolvaEngine::Component>& component : *list)
        {
            if (!Object::op_Implicit(component) || SaveKitTypeRegistry::GetType(TypeOps::Of(component->GetClass())).Get() == nullptr)
                continue;
            // A component without a description gets one made on the spot, so that its block has
            // an identifier to carry.
            Ref<SaveKitSavedComponent> info = saved->FindComponent(component);
            if (info.Get() == nullptr)
                info = cilnat::NewObject<SaveKitSavedComponent>(component, saved);
            WriteMemberBlock(writer, info, component);
        }
    }
    writer->EndBlock(start);
}

// Every check that can give up comes before the identifier is written, so a member that cannot be
// saved leaves no bytes behind.
void SaveKitSceneSaver::WriteMemberBlock(Ref<SaveKitWriter> writer, Ref<SaveKitSavedMember> member, Ref<System::Object> value)
{
    Ref<System::Type> type = member->GetMemberType();
    if (type.Get() == nullptr)
        return;
    const uint8_t code = SaveKitReflection::GetCollectionCode(type);
    Ref<SaveKitTypeSerializer> first, second;
    if (code == format::kSingle)
        first = SaveKitTypeRegistry::GetType(type);
    else if (code == format::kArray)
        first = SaveKitTypeRegistry::GetType(TypeOps::Of(type->m_Impl->elementClass));
    else
    {
        // Collections are described by their type arguments: a list of float uses one serializer,
        // a dictionary from String to int32_t uses String as first and int32_t as second. The
        // reader expects the second hash for the dictionary code only, so the code and the number
        // of arguments have to agree.
        Ref<cilnat::Array<Ref<System::Type>>> arguments = SaveKitReflection::GetGenericArguments(type);
        if (arguments->Length() == 0)
            return;
        first = SaveKitTypeRegistry::GetType((*arguments)[0]);
        if (arguments->Length() > 1)
        {
            second = SaveKitTypeRegistry::GetType((*arguments)[1]);
            if (second.Get() == nullptr)
                return;
        }
    }
    // A saver inside a saver would write itself.
    if (first.Get() == nullptr || cilnat::Is<SaveKitSceneSaverSerializer>(first))
        return;

    auto* out = writer->binaryWriter.Get();
    out->Write(member->id);
    const int32_t start = writer->BeginBlock();
    out->Write(code);
    out->Write(first->hash);
    if (second.Get() != nullptr)
        out->Write(second->hash);
    // One ticked child is enough to switch the block from the whole value to the ticked children
    // alone. The members marker is held back until the first such child turns up, so the block
    // gets exactly one marker, either members or value.
    bool nested = false;
    Ref<SaveKitSavedObject> owner = member->GetOwner();
    if (owner.Get() != nullptr && member->children.Get() != nullptr)
        for (const Ref<String>& childId : *member->children)
        {
            Ref<SaveKitSavedMember> child = owner->FindMember(childId);
            if (child.Get() == nullptr || !child->save)
                continue;
            if (!nested)
                out->Write(membersText);
            nested = true;
            WriteMemberBlock(writer, child, SaveKitReflection::GetMemberValue(value, child->name, child->isProperty));
        }
    if (!nested)
    {
        out->Write(valueText);
        if (code == format::kSingle)
            writer->Write<Ref<System::Object>>(value, first);
        else if (code == format::kArray)
            writer->WriteArrayUntyped(cilnat::Cast<System::Array>(value), first);
        else if (code == format::kDictionary)
            writer->WriteDictionaryUntyped(value, first, second);
        else
            writer->WriteListUntyped(value, first);
    }
    writer->EndBlock(start);
}

void SaveKitSceneSaver::ReadObjects(Ref<SaveKitReader> reader)
{
    // The limit is where the saver's own data ends, and no object block may reach past it.
    const int64_t limit = RecordLimit(reader);
    while (ReadObject(reader, nullptr, limit))
    {
    }
}

Ref<SaveKitSavedObject> SaveKitSceneSaver::ObjectFor(Ref<String> savedId, bool isPrefab, Ref<String> savedPrefabId)
{
    if (isPrefab)
    {
        Ref<SaveKitSavedObject> prefab = Object::op_Implicit(prefabList) ? prefabList->Find(savedPrefabId) : nullptr;
        if (!Alive(prefab))
        {
            Ref<GameObject> made = cilnat::NewObject<GameObject>(String::New(text::kCreatedObjectName));
            Ref<SaveKitSavedObject> created = SaveKitSavedObject::Add(made, true, false, savedId, TolvaEngine::Color(0, 0, 0, 0));
            created->prefabId = savedPrefabId;
            return created;
        }
        // An instance already registered under this identifier is reused, so loading twice does
        // not clone it twice.
        Ref<SaveKitSavedObject> known = FindById(savedId);
        if (Alive(known))
            return known;
        Ref<GameObject> clone = Object::Instantiate<GameObject>(prefab->get_gameObject());
        Ref<SaveKitSavedObject> cloned = SaveKitSavedObject::Get(clone);
        // The saved identifiers replace whatever the clone carries, and registering comes after
        // that, so later blocks that name this object as their parent can find it.
        cloned->id = savedId;
        cloned->prefabId = savedPrefabId;   // what the prefab's root carries
        Register(cloned, savedId);
        return cloned;
    }
    Ref<SaveKitSavedObject> known = FindById(savedId);
    if (Alive(known))
        return known;
    Ref<GameObject> made = cilnat::NewObject<GameObject>(String::New(text::kCreatedObjectName));
    return SaveKitSavedObject::Add(made, true, false, savedId, TolvaEngine::Color(1, 0, 0, 1));
}

// Returns false only at the end marker; otherwise the whole block is consumed. An object passed in
// as given is filled directly, whatever identifier the block carries, which is how children inside
// a prefab instance are matched.
bool SaveKitSceneSaver::ReadObject(Ref<SaveKitReader> reader, Ref<SaveKitSavedObject> given, int64_t limit)
{
    auto* in = reader->binaryReader.Get();
    Ref<String> savedId = reader->ReadText();
    if (Is(savedId, text::kRootMarker))
        return false;
    const int64_t end = BlockEnd(reader, limit, text::kObjectBlockField);
    const bool isPrefab = in->ReadBoolean();
    Ref<String> savedPrefabId = isPrefab ? reader->ReadText() : nullptr;
    Ref<SaveKitSavedObject> saved = Alive(given) ? given : ObjectFor(savedId, isPrefab, savedPrefabId);
    Ref<GameObject> gameObject = saved->get_gameObject();
    Ref<Transform> transform = gameObject->get_transform();

    // Each field is applied only if it was saved. A parent that cannot be found leaves the object
    // where it is, and text that is neither true nor false leaves the active state unchanged.
    Ref<String> parent = reader->ReadText();
    if (Is(parent, text::kRootMarker))
        transform->SetParent(nullptr, false);
    else if (!String::IsNullOrEmpty(parent))
    {
        Ref<SaveKitSavedObject> up = FindById(parent);
        if (Alive(up))
            transform->SetParent(up->get_transform(), false);
    }
    Ref<String> active = reader->ReadText();
    if (Is(active, text::kTrueText))
        gameObject->SetActive(true);
    else if (Is(active, text::kFalseText))
        gameObject->SetActive(false);
    Ref<String> name = reader->ReadText();
    if (!String::IsNullOrEmpty(name))
        gameObject->set_name(name);
    Ref<String> savedTag = reader->ReadText();
    if (!String::IsNullOrEmpty(savedTag))
        gameObject->set_tag(savedTag);
    const int32_t layer = in->ReadInt32();
    // Layer 0 is a real value, so the test is for zero or more, and only a negative number means
    // "not saved".
    if (layer >= 0)
        gameObject->set_layer(layer);

    if (isPrefab)
    {
        Ref<Texts> childIds = reader->ReadList<Ref<String>>(SaveKitTypeRegistry::GetType(TypeOps::Of<String>()));
        // The first child with the listed prefab identifier is taken, so siblings need different
        // ones to be told apart. Without a match the block is still read, and ObjectFor finds or
        // creates the object from the identifiers in it.
        for (const Ref<String>& childId : *childIds)
        {
            Ref<SaveKitSavedObject> match;
            ForEachSavedChild(transform, [&](Ref<Transform>, Ref<SaveKitSavedObject> child) {
                if (match.Get() == nullptr && String::CilEquals(child->prefabId.Get(), childId.Get()))
                    match = child;
            });
            // The end marker stands where a child block should: the record is damaged.
            if (!ReadObject(reader, match, end))
                SaveKitFormatException::Raise(text::kObjectBlockField, reader->storage->GetPosition());
        }
    }
    // No count of components is stored; whatever is left before the block's end is component
    // blocks.
    while (reader->storage->GetPosition() < end)
        ReadComponentBlock(reader, saved, end);
    FinishBlock(reader, end);
    return true;
}

void SaveKitSceneSaver::ReadComponentBlock(Ref<SaveKitReader> reader, Ref<SaveKitSavedObject> saved, int64_t limit)
{
    auto* in = reader->binaryReader.Get();
    Ref<String> memberId = reader->ReadText();
    const int64_t end = BlockEnd(reader, limit, text::kComponentBlockField);
    const uint8_t code = in->ReadByte();
    // The hash is read even if its type turns out to be unknown, and a dictionary's second hash is
    // read and dropped, so that the marker is next in line.
    Ref<SaveKitTypeSerializer> serializer = SaveKitTypeRegistry::GetType(in->ReadInt32());
    if (code == format::kDictionary)
        in->ReadInt32();
    if (serializer.Get() == nullptr || !TolvaEngine::Object::op_Implicit(saved))
    {
        FinishBlock(reader, end);
        return;
    }
    Ref<TolvaEngine::Component> target;
    // The target is looked for by identifier first, then by type on the game object, and is added
    // only if both fail. If the type is not a component and the identifier is unknown, the target
    // stays null and the block is skipped.
    Ref<SaveKitSavedComponent> info = saved->FindComponentById(memberId);
    if (info.Get() != nullptr)
        target = info->component;
    else if (cilnat::ClassIsAssignableFrom(cilnat::ClassOf<TolvaEngine::Component>(), serializer->type->m_Impl))
    {
        target = saved->get_gameObject()->GetComponent(serializer->type);
        if (!Object::op_Implicit(target))
            target = saved->get_gameObject()->AddComponent(serializer->type);
    }
    Ref<String> marker = reader->ReadText();
    // The value is read into the existing component rather than into a new object, so references
    // to that component stay valid.
    if (Object::op_Implicit(target) && Is(marker, text::kValueMarker))
        reader->ReadInto<Ref<System::Object>>(serializer, Ref<System::Object>(target));
    else if (Object::op_Implicit(target) && Is(marker, text::kMembersMarker))
        while (reader->storage->GetPosition() < end)
            ReadMemberBlock(reader, saved, target, end);
    FinishBlock(reader, end);
}

void SaveKitSceneSaver::ReadMemberBlock(Ref<SaveKitReader> reader, Ref<SaveKitSavedObject> saved, Ref<System::Object> target, int64_t limit)
{
    auto* in = reader->binaryReader.Get();
    Ref<String> memberId = reader->ReadText();
    const int64_t end = BlockEnd(reader, limit, text::kMemberBlockField);
    const uint8_t code = in->ReadByte();
    Ref<SaveKitTypeSerializer> first = SaveKitTypeRegistry::GetType(in->ReadInt32());
    Ref<SaveKitTypeSerializer> second = code == format::kDictionary ? SaveKitTypeRegistry::GetType(in->ReadInt32()) : nullptr;
    Ref<SaveKitSavedMember> member = saved->FindMember(memberId);
    // A member that the object no longer describes is skipped, because its name and its kind,
    // field or property, come from the description and not from the data.
    if (member.Get() == nullptr)
    {
        FinishBlock(reader, end);
        return;
    }
    Ref<String> marker = reader->ReadText();
    if (Is(marker, text::kValueMarker))
    {
        const bool known = first.Get() != nullptr && (code != format::kDictionary || second.Get() != nullptr);
        Ref<System::Object> value;
        // This flag tells "nothing was read" from "null was read": a null value that was read is
        // assigned, while an unknown type or collection code leaves the member as it is. The codes
        // from kList to kStack must stay contiguous, since they share one reader that receives the
        // code.
        bool read = known;
        if (known && code == format::kSingle)
            value = reader->Read<Ref<System::Object>>(first);
        else if (known && code == format::kArray)
            value = reader->ReadArrayUntyped(first);
        else if (known && code == format::kDictionary)
            value = reader->ReadDictionaryUntyped(first, second);
        else if (known && code >= format::kList && code <= format::kStack)
            value = reader->ReadListUntyped(first, code);
        else
            read = false;
        if (read)
            SaveKitReflection::SetMemberValue(target, member->name, value, member->isProperty);
    }
    else if (Is(marker, text::kMembersMarker))
    {
        // Nested members are applied to the object the member currently holds. If that is null,
        // there is nothing to fill, and the block is skipped.
        Ref<System::Object> inner = SaveKitReflection::GetMemberValue(target, member->name, member->isProperty);
        if (inner.Get() != nullptr)
            while (reader->storage->GetPosition() < end)
                ReadMemberBlock(reader, saved, inner, end);
    }
    FinishBlock(reader, end);
}

void SaveKitSceneSaver::Awake()
{
    instance = Ref<SaveKitSceneSaver>(this);
    if (objects.Get() == nullptr)
        return;
    // Objects without an identifier are all registered under the empty text, so only the last of
    // them can be found by it. Each keeps its own entry in objectsByTransform, though, and can
    // still be written.
    for (const Ref<SaveKitSavedObject>& saved : *objects)
        if (Alive(saved))
            Register(saved, saved->id.Get() != nullptr ? saved->id : String::Empty());
}

// A loadTrigger of 0 loads here, after Awake has filled the lookups, and 1 loads when the
// application resumes. Any other value leaves loading to an explicit call.
void SaveKitSceneSaver::Start()
{
    if (loadTrigger == 0)
        Load();
}

void SaveKitSceneSaver::OnApplicationPause(bool paused)
{
    if (!paused && loadTrigger == 1)
        Load();
    else if (paused && saveTrigger == 1)
        Save();
}

// A saveTrigger of 0 saves on quitting, 1 on pausing and 2 when the saver is destroyed. The values
// exclude one another, so one saver does not save at two of these moments.
void SaveKitSceneSaver::OnApplicationQuit()
{
    if (saveTrigger == 0)
        Save();
}

void SaveKitSceneSaver::OnDestroy()
{
    if (saveTrigger == 2)
        Save();
}
} // namespace savekit
