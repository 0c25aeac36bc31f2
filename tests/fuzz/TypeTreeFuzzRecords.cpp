// The fuzz records' reads. Kept out of the fuzz target's own file, as an engine class's
// transfer routines live in its library: a fuzz build instruments this file like the
// libraries, and the uninstrumented-libraries baseline leaves it out with them.
#include <cstdio>
#include <cstdlib>

#include "TypeTreeFuzz.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
struct RunningTrees
{
    TypeTree record;
    TypeTree values;
};

// Made once and kept for the life of the process (the engine's memory outlives no static).
RunningTrees* g_Running = nullptr;

template<typename T>
void ReadOne(T& value, const TypeTree& running, const TypeTree& fileTree, const std::vector<uint8_t>& object, bool swap)
{
    if (!swap && IsTypeTreeEqual(RootOf(running), RootOf(fileTree)))
        ReadFromBytes(value, object);
    else
        ReadFromBytesConverting(value, fileTree, object, swap ? uint32_t(kTransferSwapBytes) : 0u);

    // Whatever was read must write out in the record's own layout and read back whole.
    std::vector<uint8_t> written;
    if (!WriteToBytes(value, written))
        return;
    T again;
    if (!ReadFromBytes(again, written))
    {
        fprintf(stderr, "%s: %zu bytes written by the stream writer did not read back whole\n", T::GetTypeString(), written.size());
        abort();
    }
}
} // namespace

void SetUpFuzzRecords()
{
    if (g_Running != nullptr)
        return;
    RegisterTypeConversions();
    RegisterFieldNameConversion(FuzzValues::GetTypeString(), kFuzzValuesOldIntName, "m_Int");
    g_Running = new RunningTrees();
    FuzzRecord record;
    GenerateTypeTree(record, g_Running->record);
    FuzzValues values;
    GenerateTypeTree(values, g_Running->values);
}

void ReadFuzzRecords(const TypeTree& fileTree, const std::vector<uint8_t>& object, bool swap)
{
    SetUpFuzzRecords();
    FuzzRecord record;
    ReadOne(record, g_Running->record, fileTree, object, swap);
    FuzzValues values;
    ReadOne(values, g_Running->values, fileTree, object, swap);
}
