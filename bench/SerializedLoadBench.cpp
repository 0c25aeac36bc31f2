// Loading a serialized file of 10,000 objects (a hierarchy of nodes with references) through
// the persistent manager, against its floor: the same 10,000 objects produced through the
// object factory and their fields read from memory with the stream reader, without a file,
// a remapper or a persistent manager. BM_LoadFileOverFloor runs both in interleaved rounds;
// its "ratio" is load time over floor time. The memcpy of the file's bytes is information
// only (the byte bandwidth the load could never beat).
//
// Each side starts from no nodes (the previous side's are destroyed untimed), and the rounds
// alternate which side runs first. Before timing, both sides are checked to make the same
// objects. The engine is set up as the player sets it up (the files library's start-up
// entries, then the one-time static initialisation: main thread, its memory and temporary
// allocator, the file system), so allocations take the memory manager's normal paths.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "files/async/AsyncReadManager.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "files/persistent/PersistentManager.h"
#include "files/serialized/SerializedFileWriter.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/cache/MemoryCacher.h"

namespace
{
class BenchNode : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(BenchNode, EditorExtension)
public:
    BenchNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Parent, "m_Parent");
        transfer.Transfer(m_Children, "m_Children", kMetaStrongReference);
    }
    std::vector<float> m_Position = {0, 0, 0};
    std::string m_Name;
    ObjectReference m_Parent;
    std::vector<ObjectReference> m_Children;
};
} // namespace

void BenchNode::RegisterClass()
{
    RegisterObjectClass<BenchNode>(ObjectClassDescription{"BenchNode", "", 92001, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BenchNode)

namespace
{
const int kObjects = 10000;

struct Fixture
{
    std::string folder;
    std::vector<uint8_t> fileBytes;
    // The floor's input: each object's stream form (references as instance IDs) one after
    // the other in one buffer, with where each starts and how long it is.
    std::vector<uint8_t> objectBytes;
    std::vector<uint64_t> objectStart;
    std::vector<uint64_t> objectSize;
};
Fixture gFixture;

// The object model and the read manager, as the player adds them after the start-up.
void StartLoading()
{
    InitializeObjectModel([] { BenchNode::RegisterClass(); });
    CreateAsyncReadManager();
}

void StopLoading()
{
    ReleaseAsyncReadManager();
    CleanupObjectModel();
}

BenchNode* ProduceNode(int32_t instanceID, ObjectCreationMode mode)
{
    return static_cast<BenchNode*>(Object::Produce(TypeOf<Object>(), TypeOf<BenchNode>(), instanceID, kMemSerialization, mode));
}

bool BuildFixture()
{
    char pattern[] = "/tmp/tolva-load-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    gFixture.folder = pattern;
    GetFileSystem()->SetCurrentDirectory(gFixture.folder.c_str());

    std::vector<BenchNode*> nodes;
    for (int i = 0; i < kObjects; ++i)
    {
        BenchNode* n = ProduceNode(0, kCreateObjectDefault);
        n->m_Name = "Node " + std::to_string(i);
        n->m_Position = {float(i), 1, 2};
        if (i > 0)
        {
            BenchNode* parent = nodes[size_t((i - 1) / 4)];
            n->m_Parent.m_InstanceID = parent->GetInstanceID();
            parent->m_Children.push_back(ObjectReference{n->GetInstanceID()});
        }
        nodes.push_back(n);
    }
    SerializedFileBuilder builder(true);
    for (int i = 0; i < kObjects; ++i)
        builder.AddObject(nodes[size_t(i)], i + 1);
    SerializedFileDescription d;
    builder.Build(d);
    bool ok = WriteSerializedFile(d, gFixture.fileBytes) && WriteSerializedFileToPath(d, (gFixture.folder + "/level0").c_str());

    std::vector<uint8_t> bytes;
    for (BenchNode* n : nodes)
    {
        ok = ok && WriteObjectToMemory(*n, bytes, kNoTransferInstructionFlags);
        // Objects start 8-aligned, as in the file.
        gFixture.objectBytes.resize((gFixture.objectBytes.size() + 7) & ~size_t(7));
        gFixture.objectStart.push_back(gFixture.objectBytes.size());
        gFixture.objectSize.push_back(bytes.size());
        gFixture.objectBytes.insert(gFixture.objectBytes.end(), bytes.begin(), bytes.end());
    }
    for (BenchNode* n : nodes)
        DestroySingleObject(n);
    return ok;
}

void LoadFile()
{
    CreatePersistentManager();
    GetPersistentManager().LoadFileCompletely("level0");
}

// Untimed: destroys the objects the previous run made and releases the persistent manager a
// load created. False when a run left some objects but not all of them.
bool DestroyNodes()
{
    std::vector<Object*> nodes;
    Object::FindObjectsOfType(TypeOf<BenchNode>(), nodes, false);
    for (Object* o : nodes)
        DestroySingleObject(o);
    ReleasePersistentManager();
    return nodes.empty() || nodes.size() == size_t(kObjects);
}

// Untimed check that a run made the objects the file describes: every node, its name and
// position as written, and one child link per node but the root.
bool NodesLookRight()
{
    std::vector<Object*> nodes;
    Object::FindObjectsOfType(TypeOf<BenchNode>(), nodes, false);
    size_t children = 0;
    for (Object* o : nodes)
    {
        const BenchNode& n = *static_cast<BenchNode*>(o);
        if (n.m_Position.size() != 3 || n.m_Name != "Node " + std::to_string(int(n.m_Position[0])))
            return false;
        children += n.m_Children.size();
    }
    return nodes.size() == size_t(kObjects) && children == size_t(kObjects - 1);
}

// The floor: production through the factory and one stream read per object, out of a single
// memory block (one lock for the whole run, no block crossings).
void ProduceAndReadFromMemory()
{
    uint8_t* block = gFixture.objectBytes.data();
    const uint64_t length = gFixture.objectBytes.size();
    MemoryCacherReadBlocks cacher(&block, length, length);
    for (size_t i = 0; i < size_t(kObjects); ++i)
    {
        BenchNode* node = ProduceNode(0, kCreateObjectDefault);
        TransferStreamReader reader(kTransferReadMode, kMemSerialization);
        reader.GetCachedReader().InitRead(cacher, gFixture.objectStart[i], gFixture.objectSize[i]);
        node->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
    }
}

template<void (*Run)()>
void RunAndDestroy(benchmark::State& state)
{
    for (auto _ : state)
    {
        Run();
        state.PauseTiming();
        const bool complete = DestroyNodes();
        state.ResumeTiming();
        if (!complete)
            state.SkipWithError("not every object was made");
    }
    state.counters["objects_per_second"] = benchmark::Counter(double(kObjects), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadFile(benchmark::State& state)
{
    RunAndDestroy<&LoadFile>(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gFixture.fileBytes.size()));
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_LoadFloor(benchmark::State& state) { RunAndDestroy<&ProduceAndReadFromMemory>(state); }
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);

void BM_LoadFileOverFloor(benchmark::State& state)
{
    bench::SideBySide sides;
    bool complete = true;
    const auto destroy = [&] { complete = DestroyNodes() && complete; };
    for (auto _ : state)
        sides.Round(&LoadFile, &ProduceAndReadFromMemory, destroy, destroy);
    destroy();
    if (!complete)
        state.SkipWithError("not every object was made");
    sides.Report(state);
}
BENCHMARK(BM_LoadFileOverFloor)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_MemcpyFile(benchmark::State& state)
{
    std::vector<uint8_t> copy(gFixture.fileBytes.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), gFixture.fileBytes.data(), gFixture.fileBytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gFixture.fileBytes.size()));
}
BENCHMARK(BM_MemcpyFile)->Unit(benchmark::kMicrosecond);

// Both sides must make the same objects before either is timed.
bool SidesMakeTheSameObjects()
{
    LoadFile();
    const bool loaded = NodesLookRight();
    DestroyNodes();
    ProduceAndReadFromMemory();
    const bool floor = NodesLookRight();
    DestroyNodes();
    return loaded && floor;
}
} // namespace

int main(int argc, char** argv)
{
    bench::EngineScope engine([] { RegisterFilesRuntimeInitializers(); }, &StartLoading, &StopLoading);
    int result = 1;
    if (!BuildFixture())
        fprintf(stderr, "Could not write the benchmark's serialized file\n");
    else if (!SidesMakeTheSameObjects())
        fprintf(stderr, "The load and its floor do not make the objects the file describes\n");
    else
        result = bench::RunBenchmarks(argc, argv);
    std::error_code ec;
    if (!gFixture.folder.empty())
        std::filesystem::remove_all(gFixture.folder, ec);
    return result;
}
