// Writes the seed corpus of the type-tree fuzz target: a FuzzRecord's tree in several file
// versions and both byte orders, followed by the record's data; and the same for an older
// layout of the record, which the target reads converting.
// Usage: typetree_corpus_gen <output folder>
#include <cstdio>
#include <initializer_list>
#include <string>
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

// Writes "<folder>/<prefix>v<version>_<le|be>.bin" for each version and byte order.
template<typename T>
bool WriteSeeds(T& record, const std::string& folder, const std::string& prefix, std::initializer_list<int> versions)
{
    TypeTree tree;
    GenerateTypeTree(record, tree);
    std::vector<uint8_t> data;
    WriteToBytes(record, data);
    std::vector<uint8_t> swapped = data;
    SwapByTree(RootOf(tree), swapped, 0);
    for (int version : versions)
    {
        for (bool swap : {false, true})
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

    OlderFuzzRecord older;
    if (!WriteSeeds(record, argv[1], "", {3, 9, 11, 17}) || !WriteSeeds(older, argv[1], "older_", {9, 17}))
        return 1;
    return 0;
}
