// What one scene save costs: the scene saver writing 1,000 saved objects with their transforms
// (no member marked) into memory storage, against a binary writer writing the same record
// bytes from the same objects' values into a memory stream, in alternating rounds of one
// benchmark. Counter "ratio", goal at most 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "savekit/SaveKitText.h"
#include "savekit/autosave/SaveKitSavedMember.h"
#include "savekit/autosave/SaveKitSceneSaver.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/settings/SaveKitSettings.h"
#include "support/SaveKitScriptWorld.h"

namespace
{
using cilnat::Ref;
using savekit::SaveKitSavedComponent;
using savekit::SaveKitSavedObject;
using savekit::SaveKitSceneSaver;
using System::String;
using TolvaEngine::Quaternion;
using TolvaEngine::Transform;
using TolvaEngine::Vector3;

constexpr int32_t kObjects = 1000;
// Filled in by Start and removed by Stop.
std::string gDataDir;

void Start()
{
    if (!savekitworld::Start("/tmp/tolva-scene-saver-bench-XXXXXX", gDataDir))
    {
        // Start returns nothing, so a failure has to end the process here, before a benchmark
        // touches a world that is not there.
        std::fprintf(stderr, "the managed runtime did not start\n");
        std::exit(1);
    }
}

void Stop()
{
    // With the error_code overload a failed removal is reported in this variable instead of
    // thrown, and a leftover directory does not fail the run.
    std::error_code ignored;
    std::filesystem::remove_all(gDataDir, ignored);
}

// saved[i] and transforms[i] belong to the same object, and the baseline reads both with one
// index. The vectors must grow together.
struct Scene
{
    Ref<SaveKitSceneSaver> saver;
    std::vector<Ref<SaveKitSavedObject>> saved;
    std::vector<Ref<SaveKitSavedComponent>> transforms;
};

// Root objects in registration order, each with its transform described once, so its member
// id stays the same from save to save.
Scene BuildScene()
{
    Scene scene;
    scene.saver = savekitworld::AddScript<SaveKitSceneSaver>(savekitworld::NewObject("Saver"));
    for (int32_t i = 0; i < kObjects; ++i)
    {
        const std::string name = "Crate " + std::to_string(i);
        Ref<TolvaEngine::GameObject> go = savekitworld::NewObject(name.c_str());
        // Values differ from object to object but repeat from run to run: object 400 sits at (400,
        // 1, 0.5) and is turned 40 degrees about z.
        go->get_transform()->set_localPosition(Vector3(float(i), float(i % 7), 0.5f));
        go->get_transform()->set_localRotation(Quaternion::Euler(0, 0, float(i % 360)));
        Ref<SaveKitSavedObject> saved = savekitworld::AddScript<SaveKitSavedObject>(go);
        // The id has to be set before Register, which receives it as an argument below.
        saved->id = SaveKitSavedObject::NewId();
        saved->set_save(true);
        Ref<SaveKitSavedComponent> info = cilnat::NewObject<SaveKitSavedComponent>(Ref<TolvaEngine::Component>(go->get_transform()), saved);
        // The baseline still writes a transform record for this component, so the byte check also
        // shows that the saver writes the transform with this flag off.
        info->save = false;
        saved->AddComponentInfo(info);
        scene.saver->Register(saved, saved->id);
        // Pushed in the same order as Register is called, because the baseline walks this vector
        // and its objects must come out in the saver's order.
        scene.saved.push_back(saved);
        scene.transforms.push_back(info);
    }
    return scene;
}

// The baseline: the same bytes laid out by hand from the objects' values.
Ref<System::IO::MemoryStream> WriteBaseline(const Scene& scene, int32_t transformHash)
{
    Ref<System::IO::MemoryStream> stream = cilnat::NewObject<System::IO::MemoryStream>();
    Ref<System::IO::BinaryWriter> w = cilnat::NewObject<System::IO::BinaryWriter>(stream);
    // The three marker strings are made once per baseline run, not once per object.
    Ref<String> root = String::New(savekit::text::kRootMarker);
    Ref<String> active = String::New(savekit::text::kTrueText);
    Ref<String> data = String::New(savekit::text::kValueMarker);
    // Fills in a block's length. start is the position of the length field itself, so the count
    // includes the field's own four bytes, unlike a length that counts only what follows. The
    // position is then put back to the end so that writing goes on from there.
    auto endBlock = [&](int64_t start) {
        const int64_t end = stream->get_Position();
        stream->set_Position(start);
        w->Write(int32_t(end - start));
        stream->set_Position(end);
    };
    for (size_t i = 0; i < scene.saved.size(); ++i)
    {
        Ref<SaveKitSavedObject> saved = scene.saved[i];
        Ref<TolvaEngine::GameObject> go = saved->get_gameObject();
        Ref<Transform> t = saved->savedTransform;
        w->Write(saved->id);
        const int64_t objectStart = stream->get_Position();
        // A placeholder that endBlock overwrites once the object's size is known.
        w->Write(int32_t(1));
        w->Write(false);
        w->Write(root);
        w->Write(active);
        w->Write(go->get_name());
        // Kept in a variable because the record holds the tag twice, here and at the end of the
        // transform block.
        Ref<String> tag = go->get_tag();
        w->Write(tag);
        w->Write(go->get_layer());
        w->Write(scene.transforms[i]->id);
        const int64_t memberStart = stream->get_Position();
        w->Write(int32_t(1));
        w->Write(uint8_t(124));
        w->Write(transformHash);
        w->Write(data);
        w->Write(uint8_t(4));
        // Read from the live transform in every round, so the baseline pays for fetching the
        // values as well as for writing them.
        const Vector3 p = t->get_localPosition();
        const Quaternion q = t->get_localRotation();
        const Vector3 s = t->get_localScale();
        // Ten floats, 40 bytes: position, rotation with w last, then scale. The order is part of
        // the format.
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z})
            w->Write(v);
        w->Write(tag);
        // Both blocks end at the same byte, and the object's length covers the whole member block.
        // The member block comes to 50 bytes plus the encoded sizes of data and tag.
        endBlock(memberStart);
        endBlock(objectStart);
    }
    // Closes the list in the place where another object's id would stand. A scene with no objects
    // would consist of this string alone.
    w->Write(root);
    return stream;
}

void BM_SceneSaverWriteObjectsVsBinaryWriter(benchmark::State& state)
{
    // Built once, outside the rounds, so creating and registering 1,000 objects is not timed.
    const Scene scene = BuildScene();
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory);
    settings->encrypt = false;
    // Looked up ahead of the rounds so the baseline does not pay for it.
    const int32_t transformHash = savekit::SaveKitTypeRegistry::GetType(System::TypeOps::Of<Transform>())->hash;

    // Both sides must give the same bytes.
    Ref<savekit::SaveKitWriter> check = savekit::SaveKitWriter::Create(settings);
    scene.saver->WriteObjects(check);
    Ref<cilnat::Array<uint8_t>> kit = check->storage->GetBytes();
    Ref<cilnat::Array<uint8_t>> plain = WriteBaseline(scene, transformHash)->ToArray();
    // Lengths first, since std::equal takes its count from kit alone and would read past a shorter
    // plain.
    if (kit->Length() != plain->Length() || !std::equal(kit->begin(), kit->end(), plain->begin()))
        return state.SkipWithError("the two sides write different bytes");

    bench::SideBySide rounds;
    for (auto _ : state)
        rounds.Round(
            [&] {
                Ref<savekit::SaveKitWriter> writer = savekit::SaveKitWriter::Create(settings);
                scene.saver->WriteObjects(writer);
                writer->Dispose();
            },
            [&] { WriteBaseline(scene, transformHash); });
    rounds.Report(state);
    state.counters["save_bytes"] = double(kit->Length());
}
// Each iteration writes the whole scene on both sides, so a fixed 200 iterations keeps the run
// short.
BENCHMARK(BM_SceneSaverWriteObjectsVsBinaryWriter)->Iterations(200)->Unit(benchmark::kMillisecond);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(&Start, &Stop)
