// Reading a 1 MiB JSON document through the engine's reader (parse, then a transfer of every
// record into engine values) against a bare parse of the same text by the JSON library with
// the same parse flags over the same allocators. "ratio" is the reader's time over the
// bare parse's; "parse_ratio" compares the reader's construction (the parse alone) the same way.
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "scriptdata/json/JSONDocument.h"
#include "scriptdata/json/JSONRead.h"

namespace
{
struct Event
{
    int32_t id = 0;
    core::string name;
    double value = 0;
    bool flag = false;
    Vector3f position;
    dynamic_array<int32_t> tags{kMemTempAlloc};

    static const char* GetTypeString() { return "Event"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
        transfer.Transfer(value, "value");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(position, "position");
        transfer.TransferArray(tags, "tags");
    }
};

// About 1 MiB of event records under "events".
std::string MakeDocument()
{
    std::string text = "{\"events\":[";
    for (int i = 0; text.size() < (1u << 20) - 200; ++i)
    {
        if (i != 0)
            text += ',';
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"event number " + std::to_string(i) +
                "\",\"value\":" + std::to_string(i * 0.25) + ",\"flag\":" + (i % 2 ? "true" : "false") +
                ",\"position\":{\"x\":1.5,\"y\":-2.25,\"z\":" + std::to_string(i) + "},\"tags\":[1,2,3,4]}";
    }
    text += "]}";
    return text;
}

size_t EngineRead(const std::string& text)
{
    JSONRead reader(text.c_str(), 0);
    dynamic_array<Event> events(kMemTempAlloc);
    reader.TransferArray(events, "events");
    return events.size();
}

size_t EngineParse(const std::string& text)
{
    JSONRead reader(text.c_str(), 0);
    return reader.DidParse() ? 1 : 0;
}

size_t BareParse(const std::string& text)
{
    JSONValueAllocator pool;
    JSONDocumentValue document(&pool, kJSONParseStackCapacity);
    document.Parse<rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag>(text.c_str());
    return document.HasParseError() ? 0 : document["events"].Size();
}

void BM_JsonReadOverBareParse(benchmark::State& state)
{
    const std::string text = MakeDocument();
    bench::SideBySide read, parse;
    size_t engineCount = 0, bareCount = 0;
    for (auto _ : state)
    {
        read.Round([&] { engineCount = EngineRead(text); }, [&] { bareCount = BareParse(text); });
        parse.Round([&] { benchmark::DoNotOptimize(EngineParse(text)); }, [&] { benchmark::DoNotOptimize(BareParse(text)); });
    }
    if (engineCount != bareCount || engineCount == 0)
        state.SkipWithError("the reader and the bare parse disagree");
    read.Report(state);
    parse.Report(state, "parse_");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonReadOverBareParse)->Unit(benchmark::kMillisecond)->Iterations(50);
} // namespace

TOLVA_BENCHMARK_MAIN()
