// The stream transfer of a script field holding float[100000]: writing it against memcpy of
// its 400,000 bytes (goal: ratio at most 2), and reading it back into the same array against
// the same memcpy (goal: at most 3), in rounds of one benchmark whose order alternates. The
// write is also measured into the memory writer's 256-byte blocks ("blocks_ratio"), whose
// block handling then dominates.
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "scriptdata/ScriptFieldWorld.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferStreamReader.h"

namespace
{
constexpr uint32_t kCount = 100000;

// A sink of one block large enough for the whole stream, so the write rounds measure the
// script field writer rather than the memory writers' 256-byte blocks (reported apart).
class ContiguousCacheWriter : public CacheWriterBase
{
public:
    explicit ContiguousCacheWriter(size_t size) : m_Bytes(size) {}
    bool CompleteWriting(uint64_t) override { return true; }
    void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override
    {
        *start = blockIndex == 0 ? m_Bytes.data() : nullptr;
        *end = blockIndex == 0 ? m_Bytes.data() + m_Bytes.size() : nullptr;
    }
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return m_Bytes.size(); }
    PathString GetPathName() const override { return PathString("ContiguousStream"); }

private:
    std::vector<uint8_t> m_Bytes;
};

struct World
{
    MonoBehaviour* behaviour = nullptr;
    ScriptingArrayPtr values = nullptr;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> copy;
    // The writer's cache blocks stay allocated from one round to the next, as a file
    // writer's do while it writes many objects.
    BlockMemoryCacheWriter blocks{kMemSerialization};
    ContiguousCacheWriter contiguous{4 + kCount * 4 + 64};
};

World* StartWorld()
{
    static World* world = []() -> World* {
        if (!StartScriptFieldWorld())
            return nullptr;
        World* w = new World();
        w->behaviour = NewScriptComponent("FloatArrayScript");
        w->values = ScriptingArrayNew(GetCommonScriptingClasses().single, 4, kCount);
        for (uint32_t i = 0; i < kCount; ++i)
            *static_cast<float*>(ScriptingArrayElementPtr(w->values, i, 4)) = float(i) * 0.5f;
        InstanceField<ScriptingArrayPtr>(*w->behaviour, "values") = w->values;
        w->stream.reserve(4 + kCount * 4);
        w->copy.resize(kCount * 4);
        return w;
    }();
    return world;
}

template<class Cacher>
void WriteFieldInto(World& world, Cacher& cacher)
{
    TransferStreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    TransferScriptFields(writer, world.behaviour->GetInstance(), world.behaviour->GetClass(), world.behaviour->GetScriptCache());
    writer.GetCachedWriter().CompleteWriting();
}

__attribute__((noinline)) void WriteField(World& world)
{
    WriteFieldInto(world, world.contiguous);
    benchmark::ClobberMemory();
}

__attribute__((noinline)) void WriteFieldInBlocks(World& world)
{
    WriteFieldInto(world, world.blocks);
    benchmark::ClobberMemory();
}

// The stream the read rounds read.
void WriteStream(World& world)
{
    world.stream.clear();
    MemoryCacheWriter cacher(world.stream);
    WriteFieldInto(world, cacher);
}

__attribute__((noinline)) void ReadField(World& world)
{
    MemoryCacheReader cacher(world.stream);
    TransferStreamReader reader(0, kMemSerialization);
    reader.GetCachedReader().InitRead(cacher, 0, world.stream.size());
    TransferScriptFields(reader, world.behaviour->GetInstance(), world.behaviour->GetClass(), world.behaviour->GetScriptCache());
    reader.GetCachedReader().End();
    benchmark::ClobberMemory();
}

__attribute__((noinline)) void CopyBytes(World& world)
{
    memcpy(world.copy.data(), ScriptingArrayElementPtr(world.values, 0, 4), kCount * 4);
    benchmark::ClobberMemory();
}
} // namespace

static void BM_WriteFloatArrayFieldVsMemcpy(benchmark::State& state)
{
    World* world = StartWorld();
    if (world == nullptr)
        return state.SkipWithError("the scripting world did not start");
    bench::SideBySide sides;
    bench::SideBySide blockSides;
    for (auto _ : state)
    {
        sides.Round([&] { WriteField(*world); }, [&] { CopyBytes(*world); });
        blockSides.Round([&] { WriteFieldInBlocks(*world); }, [&] { CopyBytes(*world); });
    }
    sides.Report(state);
    blockSides.Report(state, "blocks_");
}
BENCHMARK(BM_WriteFloatArrayFieldVsMemcpy);

static void BM_ReadFloatArrayFieldVsMemcpy(benchmark::State& state)
{
    World* world = StartWorld();
    if (world == nullptr)
        return state.SkipWithError("the scripting world did not start");
    WriteStream(*world);
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { ReadField(*world); }, [&] { CopyBytes(*world); });
    sides.Report(state);
}
BENCHMARK(BM_ReadFloatArrayFieldVsMemcpy);

TOLVA_BENCHMARK_MAIN()
