// Fuzz target: arbitrary bytes as the body of a scene record, found by its tag and read by the
// real reader into a scene saver over a small scene (a saved root with a saved child, an
// unsaved object, a prefab copy with a child and the prefab list that names it), rebuilt for
// every input. Bad input may raise managed exceptions (format, end-of-stream, cast, null
// reference); it must never crash, hang or allocate beyond what the input can hold.
// With TOLVA_SCENE_RECORD_SEEDS set to a folder, the start writes the bodies the saver itself
// writes for that scene there (the seed corpus) and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "api/math/Color.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "savekit/SaveKitText.h"
#include "savekit/autosave/SaveKitSceneSaver.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"
#include "SaveKitFuzzRuntime.h"
#include "support/SaveKitScriptWorld.h"

namespace
{
using cilnat::Ref;
using savekit::SaveKitPrefabList;
using savekit::SaveKitReader;
using savekit::SaveKitSavedObject;
using savekit::SaveKitSceneSaver;
using savekit::SaveKitSettings;
using savekit::SaveKitWriter;
using System::String;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "scene record fuzz: %s\n", what);
    std::abort();
}

Ref<SaveKitSettings> Memory()
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    settings->encrypt = false;
    return settings;
}

using savekitworld::AddScript;
using savekitworld::NewObject;

Ref<SaveKitSavedObject> Saved(const char* name, const char* id, Ref<TolvaEngine::Transform> parent = nullptr)
{
    Ref<TolvaEngine::GameObject> go = NewObject(name);
    if (parent.Get() != nullptr)
        go->get_transform()->SetParent(parent, false);
    Ref<SaveKitSavedObject> saved = AddScript<SaveKitSavedObject>(go);
    saved->id = String::New(id);
    saved->set_save(true);
    return saved;
}

// The scene, saver first.
Ref<SaveKitSceneSaver> BuildScene()
{
    Ref<SaveKitSceneSaver> saver = AddScript<SaveKitSceneSaver>(NewObject("Saver"));
    Ref<SaveKitSavedObject> a = Saved("A", "object-a");
    a->set_save(false);
    Ref<SaveKitSavedObject> b = Saved("B", "object-b", a->get_transform());
    NewObject("C");
    Ref<SaveKitSavedObject> p = Saved("P", "object-p");
    p->prefabId = String::New("P");
    Ref<SaveKitSavedObject> child = Saved("P child", "object-p-child", p->get_transform());
    child->prefabId = String::New("P/child");
    Ref<SaveKitSavedObject> prefab = Saved("P prefab", "");
    prefab->prefabId = String::New("P");
    Ref<SaveKitPrefabList> list = AddScript<SaveKitPrefabList>(NewObject("Prefabs"));
    list->prefabs = cilnat::Array<Ref<SaveKitSavedObject>>::New(1);
    (*list->prefabs)[0] = prefab;
    saver->prefabList = list;
    for (const Ref<SaveKitSavedObject>& saved : {a, b, p})
        saver->Register(saved, saved->id);
    return saver;
}

// Every game object goes, whatever a read made.
void ClearScene()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, false);
    std::vector<int32_t> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    // A parent takes its children with it: each is looked up again before it goes.
    for (int32_t id : ids)
        if (Object* object = InstanceIDToLoadedObject(id))
            DestroyObjectChecked(object);
    SaveKitSceneSaver::instance = nullptr;
}

// The record of the tag "scene" whose body is the bytes, as a save stream.
Ref<cilnat::Array<uint8_t>> SceneRecord(Ref<cilnat::Array<uint8_t>> body)
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
    Ref<String> tag = String::New(savekit::text::kSceneTag);
    writer->WriteRecord(tag, 124, savekit::SaveKitTypeRegistry::GetType(System::TypeOps::Of<SaveKitSceneSaver>()), nullptr);
    writer->WriteRaw(body);
    writer->EndRecord();
    return writer->storage->GetBytes();
}

// The bodies the saver writes for the scene: as built, and with one object moved and renamed.
void WriteSeeds(const std::string& folder)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        Ref<SaveKitSceneSaver> saver = BuildScene();
        if (variant == 1)
        {
            Ref<SaveKitSavedObject> b = saver->FindById(String::New("object-b"));
            b->get_transform()->set_localPosition(TolvaEngine::Vector3(3, 4, 0));
            b->get_gameObject()->set_name(String::New("B2"));
            b->get_gameObject()->SetActive(false);
        }
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
        saver->WriteObjects(writer);
        Ref<cilnat::Array<uint8_t>> bytes = writer->storage->GetBytes();
        std::ofstream out(folder + "/scene_" + std::to_string(variant), std::ios::binary);
        for (int32_t i = 0; i < bytes->Length(); ++i)
            out.put(char((*bytes)[i]));
        ClearScene();
    }
}
} // namespace

bool gStarted = false;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gStarted = true;
    // The engine's one-time start: this thread becomes the main thread, on which engine
    // objects are found without the loading path (a script component binds its script so).
    RuntimeStaticInitialize();
    std::string dataDir;
    if (!savekitworld::Start("/tmp/tolva-scene-record-fuzz-XXXXXX", dataDir))
        Fail("the scripting world did not start");
    if (const char* seeds = std::getenv("TOLVA_SCENE_RECORD_SEEDS"))
    {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gStarted)
        LLVMFuzzerInitialize(nullptr, nullptr);
    Ref<cilnat::Array<uint8_t>> body = cilnat::Array<uint8_t>::New(int32_t(size));
    for (size_t i = 0; i < size; ++i)
        (*body)[int32_t(i)] = data[i];
    Ref<SaveKitSceneSaver> saver = BuildScene();
    if (saver.Get() == nullptr)
        Fail("the saver was not added");
    fuzz::TryManaged([&] {
        Ref<SaveKitReader> reader = cilnat::NewObject<SaveKitReader>(SceneRecord(body), Memory());
        reader->ReadInto<Ref<SaveKitSceneSaver>>(String::New(savekit::text::kSceneTag), saver);
    });
    ClearScene();
    return 0;
}
