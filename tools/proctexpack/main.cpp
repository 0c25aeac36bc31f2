// tolva-proctexpack: writes a procedural texture kit package from a small text description.
//
//   tolva-proctexpack <description.txt> <package.tpkg>
//
// One statement a line ('#' starts a comment):
//   prototype <name>
//   input <identifier> <kit type 0-10> <name> [default values...]
//   output <uid> constant <colour input identifier>
//   output <uid> gradient <r g b a> <r g b a>
//   output <uid> checker <r g b a> <r g b a> <log2 of the cell size>
//   output <uid> image <image input identifier>
// The package is read back before it is written: a description the kit would refuse is
// reported with its reason and nothing is written.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "proctex/Package.h"

namespace
{
bool ReadColor(std::istringstream& in, float (&color)[4])
{
    for (float& c : color)
        if (!(in >> c))
            return false;
    return true;
}

bool ParseDescription(std::istream& text, proctex::Package& package, std::string& error)
{
    std::string line;
    for (int number = 1; std::getline(text, line); ++number)
    {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword))
            continue;
        bool ok = true;
        if (keyword == "prototype")
        {
            proctex::Prototype prototype;
            ok = bool(in >> prototype.name);
            package.prototypes.push_back(prototype);
        }
        else if (keyword == "input" && !package.prototypes.empty())
        {
            proctex::PackageInput input;
            unsigned type = 0;
            ok = bool(in >> input.identifier >> type >> input.name) && type <= 255;
            input.kitType = uint8_t(type);
            for (int i = 0; ok && i < 4 && (in >> input.defaultValue[i]); ++i)
            {
            }
            package.prototypes.back().inputs.push_back(input);
        }
        else if (keyword == "output" && !package.prototypes.empty())
        {
            proctex::PackageOutput output;
            std::string kind;
            ok = bool(in >> output.uid >> kind);
            proctex::Generator& g = output.generator;
            if (ok && (kind == "constant" || kind == "image"))
            {
                g.kind = kind == "constant" ? proctex::kGeneratorConstant : proctex::kGeneratorImage;
                ok = bool(in >> g.input);
            }
            else if (ok && (kind == "gradient" || kind == "checker"))
            {
                g.kind = kind == "gradient" ? proctex::kGeneratorGradient : proctex::kGeneratorChecker;
                ok = ReadColor(in, g.colorA) && ReadColor(in, g.colorB) && (g.kind == proctex::kGeneratorGradient || bool(in >> g.cellLog2));
            }
            else
            {
                ok = false;
            }
            package.prototypes.back().outputs.push_back(output);
        }
        else
        {
            ok = false;
        }
        if (!ok)
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <description.txt> <package.tpkg>\n", argv[0]);
        return 1;
    }
    std::ifstream text(argv[1]);
    if (!text)
    {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    proctex::Package package;
    std::string error;
    if (!ParseDescription(text, package, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = proctex::WritePackage(package);
    proctex::Package check;
    if (!proctex::ReadPackage(bytes.data(), bytes.size(), check, &error))
    {
        std::fprintf(stderr, "%s: the kit refuses this package: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
