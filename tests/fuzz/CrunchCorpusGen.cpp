// Writes the crunch fuzz corpus: blobs of every block family from the test writer.
// usage: crunch_corpus_gen <output folder>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "graphics/crunch/CrunchWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: crunch_corpus_gen <output folder>\n");
        return 1;
    }
    // The fixed seed makes each run write the same blobs.
    std::mt19937 random(1);
    const struct
    {
        uint32_t format, width, height, faces, levels;
    } cases[] = {{0, 16, 16, 1, 5}, {2, 12, 8, 1, 2}, {9, 8, 8, 1, 1}, {7, 8, 4, 1, 1}, {10, 8, 8, 1, 4}, {12, 8, 8, 1, 1}, {0, 4, 4, 6, 3}};
    int index = 0;
    for (const auto& c : cases)
    {
        crn_writer::Blob blob;
        blob.format = c.format;
        blob.width = c.width;
        blob.height = c.height;
        blob.faces = c.faces;
        // Bytes per block: 8 for formats 0, 9 and 10, and 16 for the others in the table.
        const uint32_t bytes = c.format == 0 || c.format == 9 || c.format == 10 ? 8 : 16;
        for (uint32_t level = 0; level < c.levels; ++level)
        {
            // Each level halves the size but never goes below 1. The 16 by 16 case with five
            // levels runs 16, 8, 4, 2, 1.
            const uint32_t w = std::max(1u, c.width >> level), h = std::max(1u, c.height >> level);
            std::vector<std::vector<uint8_t>> faces;
            for (uint32_t face = 0; face < c.faces; ++face)
            {
                // Sizes are rounded up to whole 4 by 4 blocks. Level 1 of the 12 by 8 case is 6 by
                // 4, so it takes 2 by 1 blocks of 16 bytes, 32 in all.
                std::vector<uint8_t> blocks(size_t((w + 3) / 4) * ((h + 3) / 4) * bytes);
                for (size_t i = 0; i < blocks.size(); ++i)
                    blocks[i] = uint8_t(random() % 4); // few distinct values: small palettes
                if (c.format >= 10)
                    for (size_t i = 0; i < blocks.size(); i += bytes)
                        blocks[i + (c.format == 12 ? 11 : 3)] = 2; // differential, no flip
                faces.push_back(blocks);
            }
            blob.levels.push_back(faces);
        }
        const std::vector<uint8_t> data = crn_writer::Write(blob);
        // Files are numbered in table order, so the seven cases give blob_0 to blob_6, and
        // inserting a case shifts the names after it.
        const std::string path = std::string(argv[1]) + "/blob_" + std::to_string(index++) + ".crn";
        FILE* file = std::fopen(path.c_str(), "wb");
        // Stops at the first file that cannot be opened; blobs already written stay in the folder.
        if (file == nullptr)
            return 1;
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    return 0;
}
