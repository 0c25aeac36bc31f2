// Writes the seed corpus of the type-tree fuzz target: a FuzzRecord's tree in several file
// versions and both byte orders, followed by the record's data; the same for an older
// layout of the record, which the target reads converting; FuzzValues in its own layout;
// and older layouts of FuzzValues that store every integer field as another integer type,
// so that the seeds between them reach each value conversion.
// Usage: typetree_corpus_gen <output folder>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TypeTreeFuzz.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"

namespace
{
// A position stored with double components, as an older layout might have.
struct WidePosition
{
    double x = 1, y = 2, z = 3;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// An older FuzzRecord: other primitive types for the same fields (read through the value
// conversions), fields in another order, one the record no longer has and none of the
// newer ones, so the seeds reach the converting reader's other paths too.
struct OlderFuzzRecord
{
    int16_t m_Count = 3;
    uint8_t m_Retired = 1;
    WidePosition m_Position;
    std::vector<int32_t> m_Values = {1, -1, 300};
    std::string m_Name = "older";
    double m_Scale = 0.5;

    static const char* GetTypeString() { return "FuzzRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Retired, "m_Retired");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Scale, "m_Scale");
    }
};

// Transfers v under name as the integer type of the given place in the list of
// kFuzzIntegerFieldNames' types.
template<class TransferFunction>
void TransferIntegerAs(TransferFunction& transfer, int kind, const char* name, int64_t v)
{
    switch (kind)
    {
        case 0: { bool x = v != 0; transfer.Transfer(x, name); break; }
        case 1: { int8_t x = int8_t(v); transfer.Transfer(x, name); break; }
        case 2: { uint8_t x = uint8_t(v); transfer.Transfer(x, name); break; }
        case 3: { int16_t x = int16_t(v); transfer.Transfer(x, name); break; }
        case 4: { uint16_t x = uint16_t(v); transfer.Transfer(x, name); break; }
        case 5: { int32_t x = int32_t(v); transfer.Transfer(x, name); break; }
        case 6: { uint32_t x = uint32_t(v); transfer.Transfer(x, name); break; }
        case 7: { int64_t x = v; transfer.Transfer(x, name); break; }
        default: { uint64_t x = uint64_t(v); transfer.Transfer(x, name); break; }
    }
}

// FuzzValues as version 1 stored it: each integer field as the type `shift` places further
// along the list, the floating fields as other types, m_Legacy as 16 bits and, for odd
// shifts, m_Int under its old name.
struct RotatedValues
{
    int shift = 1;

    static const char* GetTypeString() { return "FuzzValues"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        for (int i = 0; i < 9; ++i)
        {
            const char* name = (i == 5 && shift % 2 == 1) ? kFuzzValuesOldIntName : kFuzzIntegerFieldNames[i];
            TransferIntegerAs(transfer, (i + shift) % 9, name, int64_t(i) * 37 - 100);
        }
        if (shift % 2 == 0)
        {
            int32_t f = 7;
            transfer.Transfer(f, "m_Float");
        }
        else
        {
            double f = 0.25;
            transfer.Transfer(f, "m_Float");
        }
        float d = 2.5f;
        transfer.Transfer(d, "m_Double");
        int16_t legacy = -7;
        transfer.Transfer(legacy, "m_Legacy");
    }
};

// Writes "<folder>/<prefix>v<version>_<le|be>.bin" for each (version, swapped) pair.
template<typename T>
bool WriteSeeds(T& record, const std::string& folder, const std::string& prefix, const std::vector<std::pair<int, bool>>& forms)
{
    TypeTree tree;
    GenerateTypeTree(record, tree);
    std::vector<uint8_t> data;
    WriteToBytes(record, data);
    std::vector<uint8_t> swapped = data;
    SwapByTree(RootOf(tree), swapped, 0);
    for (const auto& [version, swap] : forms)
    {
        std::vector<uint8_t> out;
        out.push_back(uint8_t(version | (swap ? 0x20 : 0)));
        WriteTypeTree(tree, out, version, swap);
        const std::vector<uint8_t>& body = swap ? swapped : data;
        out.insert(out.end(), body.begin(), body.end());
        const std::string path = folder + "/" + prefix + "v" + std::to_string(version) + (swap ? "_be" : "_le") + ".bin";
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        fwrite(out.data(), 1, out.size(), f);
        fclose(f);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    FuzzRecord record;
    record.m_Count = 3;
    record.m_Name = "seed";
    record.m_Tags = {"a", "bc"};
    record.m_Targets.resize(2);
    record.m_Targets[0].m_InstanceID = 4;
    record.m_Curve.m_Curve = {{0, 1, 0, 0}, {1, 0, 0, 0}};
    record.m_Gradient.m_NumColorKeys = 1;
    record.m_Position = {1, 2, 3};
    record.m_Values = {1, -1, 300};
    const auto both = [](int version) { return std::vector<std::pair<int, bool>>{{version, false}, {version, true}}; };
    for (int version : {3, 9, 11, 17})
        if (!WriteSeeds(record, folder, "", both(version)))
            return 1;

    OlderFuzzRecord older;
    if (!WriteSeeds(older, folder, "older_", both(9)) || !WriteSeeds(older, folder, "older_", both(17)))
        return 1;

    FuzzValues values;
    values.m_Flag = true;
    values.m_Tiny = -2;
    values.m_Int = 70000;
    values.m_ULong = 1ull << 40;
    values.m_Double = -1.5;
    values.m_Stream.path = "side";
    values.m_Map = {{"one", 1}, {"two", 2}};
    values.m_Rows = {{1.0f}, {}, {2.0f, 3.0f}};
    values.m_Points = {{1, 2, 3}};
    values.m_Bytes = {1, 2, 3, 4, 5};
    if (!WriteSeeds(values, folder, "values_", {{17, false}, {17, true}, {9, false}}))
        return 1;

    for (int shift = 1; shift < 9; ++shift)
    {
        RotatedValues rotated;
        rotated.shift = shift;
        const int version = shift % 2 == 0 ? 17 : 9;
        if (!WriteSeeds(rotated, folder, "rotated" + std::to_string(shift) + "_", {{version, shift % 4 == 3}}))
            return 1;
    }
    return 0;
}
