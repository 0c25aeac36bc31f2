// Writes the seed corpus of proctex_package_fuzz: small packages of every generator.
#include <cstdio>
#include <string>
#include <vector>

#include "proctex/PackageBuilder.h"

using namespace proctex;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    // The leading numbers are 1 to 3 and 10 to 11 here, and 4 to 6 and 12 to 13 in Tiles, so none
    // repeats when both.tpkg puts the two prototypes into one package.
    Prototype flat;
    flat.name = "Flat";
    flat.inputs = {MakeInput(1, 3, "color", {1, 0, 0, 1}), MakeInput(2, 8, "$outputsize", {2, 2}), MakeInput(3, 5, "image")};
    flat.outputs = {MakeConstantOutput(10, 1), MakeImageOutput(11, 3)};
    Prototype tiles;
    tiles.name = "Tiles";
    tiles.inputs = {MakeInput(4, 4, "$randomseed", {1}), MakeInput(5, 8, "$outputsize", {3, 1}), MakeInput(6, 0, "$time")};
    tiles.outputs = {MakePatternOutput(12, kGeneratorChecker, {0, 0, 0, 1}, {1, 1, 1, 1}, 1),
                     MakePatternOutput(13, kGeneratorGradient, {0, 0, 0, 0}, {1, 1, 1, 1})};
    // Each package holds its own copies of the prototypes, so flat and tiles can appear both alone
    // and together.
    const std::vector<std::pair<std::string, Package> > seeds = {
        {"flat.tpkg", Package{{flat}}}, {"tiles.tpkg", Package{{tiles}}}, {"both.tpkg", Package{{flat, tiles}}}};
    for (const auto& [name, package] : seeds)
    {
        const std::vector<uint8_t> bytes = WritePackage(package);
        const std::string path = std::string(argv[1]) + "/" + name;
        // Binary mode keeps the bytes as they are on platforms that translate line ends. The
        // folder must already exist, because fopen does not create it.
        FILE* file = std::fopen(path.c_str(), "wb");
        // A failed open or a short write ends the run with 1; seeds written before it stay in the
        // folder.
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return 1;
        std::fclose(file);
    }
    return 0;
}
