// What writing one save's records costs: the game's nine progress records (owned weapons as
// a bool array, two int arrays of upgrade levels, the 22-level completion dictionary, four
// ints and a bool) written by one save kit writer into memory storage, against a binary
// writer writing the same bytes into a memory stream, in alternating rounds of one
// benchmark. Counter "ratio", goal at most 2.
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "SaveKitBenchRuntime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitRecordBench
{
using cilnat::Ref;
using System::String;
namespace G = System::Collections::Generic;
using Levels = G::Dictionary<Ref<String>, bool>;

int32_t PlatformNative() { return 8; }
System::Object* PersistentDataPathNative() { return String::New("/nonexistent/tolva-savekit-bench").Get(); }

bool StartRuntime()
{
    // The initializer of a function-local static runs once, so the native functions are registered
    // a single time and later calls return the stored result, a failure included. Both are
    // registered before the runtime starts, so a lookup made during start-up already finds them.
    static const bool started = [] {
        RuntimeApiRegisterInternalCall("TolvaEngine.Application::get_platform()", reinterpret_cast<void*>(&PlatformNative));
        RuntimeApiRegisterInternalCall("TolvaEngine.Application::get_persistentDataPath()",
                                       reinterpret_cast<void*>(&PersistentDataPathNative));
        return bench::StartSaveKitRuntime();
    }();
    return started;
}

// Holds managed arrays, strings and a dictionary, so one may be built only after StartRuntime has
// returned true.
struct Progress
{
    // The three arrays share the length 12, which the constructor's first loop also uses as its
    // bound. A change to one has to be made in all four places.
    Ref<cilnat::Array<bool>> owned = cilnat::Array<bool>::New(12);
    Ref<cilnat::Array<int32_t>> upgrades = cilnat::Array<int32_t>::New(12);
    Ref<cilnat::Array<int32_t>> secondaryUpgrades = cilnat::Array<int32_t>::New(12);
    Ref<Levels> completion = Levels::New();
    int32_t coins = 1250, progressLevel = 3, stage = 2, points = 4800;
    bool hubSeen = true;

    Progress()
    {
        // The patterns are fixed, so every run writes the same bytes: owned is true at 0, 3, 6 and
        // 9, upgrades repeats 0, 1, 2, 3, and secondaryUpgrades repeats 0, 2, 4, 1, 3.
        for (int32_t i = 0; i < 12; ++i)
        {
            (*owned)[i] = i % 3 == 0;
            (*upgrades)[i] = i % 4;
            (*secondaryUpgrades)[i] = (i * 7) % 5;
        }
        // Even levels are true, which gives 11 true and 11 false entries.
        for (int32_t i = 1; i <= 22; ++i)
            completion->Add(String::New("Level" + std::to_string(i)), i % 2 == 0);
    }
};

// The tags, their order and the value types must match WriteBaseline one for one, or the byte
// comparison in the benchmark stops the run.
void WriteRecords(Ref<savekit::SaveKitWriter> w, const Progress& p)
{
    w->Write(p.owned, String::New("ownedWeapons"));
    w->Write(p.upgrades, String::New("weaponUpgrades"));
    w->Write(p.secondaryUpgrades, String::New("secondaryUpgrades"));
    w->Write(p.completion, String::New("levelCompletion"));
    w->Write<int32_t>(p.coins, String::New("coins"));
    w->Write<int32_t>(p.progressLevel, String::New("progressLevel"));
    w->Write<int32_t>(p.stage, String::New("reachedStage"));
    w->Write<int32_t>(p.points, String::New("points"));
    w->Write<bool>(p.hubSeen, String::New("hubSeen"));
}

// The baseline: the same record bytes, laid out by hand.
class RecordBytes
{
public:
    explicit RecordBytes(Ref<System::IO::MemoryStream> stream) : m_Stream(stream), m_Writer(cilnat::NewObject<System::IO::BinaryWriter>(stream)) {}
    // Starts a record and leaves four zero bytes for its length, which End fills in. A code of 124
    // is not written at all, and a keyHash of 0 means the record has no key type, so those four
    // bytes are left out too.
    void Begin(const char* tag, uint8_t code, int32_t valueHash, int32_t keyHash = 0)
    {
        m_Writer->Write(uint8_t(126));
        m_Writer->Write(String::New(tag));
        // Taken after the tag because the tag's encoded size varies. Reading the position from the
        // stream relies on the writer passing its bytes straight through.
        m_LengthAt = m_Stream->get_Position();
        m_Writer->Write(int32_t(0));
        if (code != 124)
            m_Writer->Write(code);
        m_Writer->Write(uint8_t(255));
        m_Writer->Write(valueHash);
        if (keyHash != 0)
            m_Writer->Write(keyHash);
    }
    // Must follow each Begin before the next one, since m_LengthAt remembers a single open record.
    void End()
    {
        m_Writer->Write(uint8_t(123));
        const int64_t end = m_Stream->get_Position();
        m_Stream->set_Position(m_LengthAt);
        // The length counts what follows the length field, closing byte included. For "coins" that
        // is the 255 byte, a 4-byte hash, the 4-byte value and the 123 byte, so 10.
        m_Writer->Write(int32_t(end - m_LengthAt - 4));
        // Without this the next record would overwrite the body of the one just closed.
        m_Stream->set_Position(end);
    }
    Ref<System::IO::BinaryWriter> W() { return m_Writer; }

private:
    Ref<System::IO::MemoryStream> m_Stream;
    Ref<System::IO::BinaryWriter> m_Writer;
    int64_t m_LengthAt = 0;
};

// The hashes come in as arguments so that the timed baseline does not pay for registry lookups.
Ref<System::IO::MemoryStream> WriteBaseline(const Progress& p, int32_t boolHash, int32_t intHash, int32_t stringHash)
{
    Ref<System::IO::MemoryStream> stream = cilnat::NewObject<System::IO::MemoryStream>();
    RecordBytes r(stream);
    r.Begin("ownedWeapons", 81, boolHash);
    r.W()->Write(p.owned->Length());
    for (bool v : *p.owned)
        r.W()->Write(v);
    r.End();
    for (auto [tag, array] : {std::pair{"weaponUpgrades", p.upgrades}, std::pair{"secondaryUpgrades", p.secondaryUpgrades}})
    {
        r.Begin(tag, 81, intHash);
        r.W()->Write(array->Length());
        for (int32_t v : *array)
            r.W()->Write(v);
        r.End();
    }
    // The value type's hash goes before the key type's. This is the one record that passes a key
    // hash.
    r.Begin("levelCompletion", 82, boolHash, stringHash);
    r.W()->Write(uint8_t(0));
    r.W()->Write(uint8_t(0));
    r.W()->Write(p.completion->Count());
    // Entries go out in the dictionary's own enumeration order, key before value, and the save kit
    // writer has to use the same order for the bytes to match. The 22 entries take 189 bytes, so
    // the record's length field holds 206.
    for (const auto entry : *p.completion)
    {
        r.W()->Write(entry.Key);
        r.W()->Write(entry.Value);
    }
    r.End();
    // Plain values carry no code byte and no count: the value directly follows the type hash.
    for (auto [tag, v] : {std::pair{"coins", p.coins}, std::pair{"progressLevel", p.progressLevel}, std::pair{"reachedStage", p.stage},
                          std::pair{"points", p.points}})
    {
        r.Begin(tag, 124, intHash);
        r.W()->Write(v);
        r.End();
    }
    r.Begin("hubSeen", 124, boolHash);
    r.W()->Write(p.hubSeen);
    r.End();
    return stream;
}
} // namespace SaveKitRecordBench

using namespace SaveKitRecordBench;

static void BM_ProgressRecordsWriterVsBinaryWriter(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    const Progress progress;
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory);
    // The baseline writes plain bytes, so encryption would make the comparison below fail.
    settings->encrypt = false;
    const int32_t boolHash = savekit::SaveKitTypeRegistry::GetHash(String::New("System.Boolean"));
    const int32_t intHash = savekit::SaveKitTypeRegistry::GetHash(String::New("System.Int32"));
    const int32_t stringHash = savekit::SaveKitTypeRegistry::GetHash(String::New("System.String"));

    // Both sides must give the same bytes.
    Ref<savekit::SaveKitWriter> check = savekit::SaveKitWriter::Create(settings);
    WriteRecords(check, progress);
    Ref<cilnat::Array<uint8_t>> kit = check->storage->GetBytes();
    Ref<cilnat::Array<uint8_t>> plain = WriteBaseline(progress, boolHash, intHash, stringHash)->ToArray();
    // The lengths are compared first because std::equal reads as many bytes from plain as kit has,
    // which would run past the end of a shorter array.
    if (kit->Length() != plain->Length() || !std::equal(kit->begin(), kit->end(), plain->begin()))
        return state.SkipWithError("the two sides write different bytes");

    // Set inside the timed lambda, before Dispose, and reported after the rounds. The same
    // progress is written each time, so the value does not change between rounds.
    int64_t bytes = 0;
    bench::SideBySide rounds;
    for (auto _ : state)
        rounds.Round(
            [&] {
                Ref<savekit::SaveKitWriter> writer = savekit::SaveKitWriter::Create(settings);
                WriteRecords(writer, progress);
                bytes = writer->storage->GetLength();
                writer->Dispose();
            },
            [&] { WriteBaseline(progress, boolHash, intHash, stringHash); });
    rounds.Report(state);
    state.counters["save_bytes"] = double(bytes);
}
// The iteration count is fixed at 3000 rather than left to the benchmark library to choose.
BENCHMARK(BM_ProgressRecordsWriterVsBinaryWriter)->Iterations(3000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Declared first so that it outlives the benchmarks, which start the runtime from inside this
    // scope.
    bench::EngineScope engine;
    const int result = bench::RunBenchmarks(argc, argv);
    return result;
}
