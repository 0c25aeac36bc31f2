// Writes the seed corpus of the type-tree fuzz target: a FuzzRecord's tree in several file
// versions and both byte orders, followed by the record's data.
// Usage: typetree_corpus_gen <output folder>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TypeTreeFuzz.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"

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

    TypeTree tree;
    GenerateTypeTree(record, tree);
    std::vector<uint8_t> data;
    WriteToBytes(record, data);
    std::vector<uint8_t> swapped = data;
    SwapByTree(RootOf(tree), swapped, 0);

    const int versions[] = {3, 9, 11, 17};
    for (int version : versions)
    {
        for (bool swap : {false, true})
        {
            std::vector<uint8_t> out;
            out.push_back(uint8_t(version | (swap ? 0x20 : 0)));
            WriteTypeTree(tree, out, version, swap);
            const std::vector<uint8_t>& body = swap ? swapped : data;
            out.insert(out.end(), body.begin(), body.end());
            const std::string path = std::string(argv[1]) + "/v" + std::to_string(version) + (swap ? "_be" : "_le") + ".bin";
            FILE* f = fopen(path.c_str(), "wb");
            if (f == nullptr)
                return 1;
            fwrite(out.data(), 1, out.size(), f);
            fclose(f);
        }
    }
    return 0;
}
