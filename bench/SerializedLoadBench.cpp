// Loading a serialized file of 10,000 objects (game objects and transforms in a hierarchy)
// through the persistent manager: objects per second, and bytes per second against a plain
// memcpy of the same file's bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/async/AsyncReadManager.h"
#include "files/persistent/PersistentManager.h"
#include "files/serialized/SerializedFileWriter.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"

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
std::string gFolder;
std::vector<uint8_t> gBytes;

void Setup()
{
    if (!gFolder.empty())
        return;
    InitializeObjectModel([] { BenchNode::RegisterClass(); });
    CreateFileSystem();
    CreateAsyncReadManager();
    char pattern[] = "/tmp/tolva-load-bench-XXXXXX";
    gFolder = mkdtemp(pattern);
    GetFileSystem()->SetCurrentDirectory(gFolder.c_str());
    std::vector<BenchNode*> nodes;
    SerializedFileBuilder builder(true);
    for (int i = 0; i < kObjects; ++i)
    {
        BenchNode* n = static_cast<BenchNode*>(Object::Produce(TypeOf<BenchNode>(), TypeOf<BenchNode>(), 0, kMemBaseObject, kCreateObjectDefault));
        n->m_Name = "Node " + std::to_string(i);
        n->m_Position = {float(i), 1, 2};
        if (i > 0)
        {
            n->m_Parent.m_InstanceID = nodes[size_t((i - 1) / 4)]->GetInstanceID();
            nodes[size_t((i - 1) / 4)]->m_Children.push_back(ObjectReference{n->GetInstanceID()});
        }
        nodes.push_back(n);
    }
    for (int i = 0; i < kObjects; ++i)
        builder.AddObject(nodes[size_t(i)], i + 1);
    SerializedFileDescription d;
    builder.Build(d);
    WriteSerializedFile(d, gBytes);
    WriteSerializedFileToPath(d, (gFolder + "/level0").c_str());
    for (BenchNode* n : nodes)
        DestroySingleObject(n);
}

void BM_LoadFile(benchmark::State& state)
{
    Setup();
    for (auto _ : state)
    {
        CreatePersistentManager();
        GetPersistentManager().LoadFileCompletely("level0");
        state.PauseTiming();
        std::vector<Object*> loaded;
        Object::FindObjectsOfType(TypeOf<BenchNode>(), loaded, false);
        if (loaded.size() != size_t(kObjects))
            state.SkipWithError("not every object loaded");
        for (Object* o : loaded)
            DestroySingleObject(o);
        ReleasePersistentManager();
        state.ResumeTiming();
    }
    state.counters["objects_per_second"] = benchmark::Counter(double(kObjects), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes.size()));
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_MemcpyFile(benchmark::State& state)
{
    Setup();
    std::vector<uint8_t> copy(gBytes.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), gBytes.data(), gBytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes.size()));
}
BENCHMARK(BM_MemcpyFile)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
