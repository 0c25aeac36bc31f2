/*
 * Fills in PackageInput and PackageOutput records in code, ready to go into a Prototype and on to
 * WritePackage. Identifiers, kit types and generator kinds are stored as given; ReadPackage is
 * where bad ones are refused.
 */
#pragma once
// Small helpers that build packages in code (the package tool and the tests use them).
#include <initializer_list>
#include <string>

#include "proctex/Package.h"

namespace proctex
{
inline PackageInput MakeInput(uint32_t identifier, uint8_t kitType, const std::string& name, std::initializer_list<float> value = {})
{
    PackageInput in;
    in.identifier = identifier;
    in.kitType = kitType;
    in.name = name;
    int i = 0;
    // A fifth or later value is dropped and a missing one stays 0, so {1, 0.5} gives 1, 0.5, 0, 0.
    for (float v : value)
        if (i < 4)
            in.defaultValue[i++] = v;
    return in;
}

inline PackageOutput MakeConstantOutput(uint32_t uid, uint32_t colorInput)
{
    PackageOutput out;
    out.uid = uid;
    out.generator.kind = kGeneratorConstant;
    out.generator.input = colorInput;
    return out;
}

inline PackageOutput MakeImageOutput(uint32_t uid, uint32_t imageInput)
{
    PackageOutput out;
    out.uid = uid;
    out.generator.kind = kGeneratorImage;
    out.generator.input = imageInput;
    return out;
}

// The kind is not matched to the other arguments: cellLog2 matters to the checker, where 3 means
// cells of 8.
inline PackageOutput MakePatternOutput(uint32_t uid, uint8_t kind, std::initializer_list<float> a, std::initializer_list<float> b,
                                       uint32_t cellLog2 = 0)
{
    PackageOutput out;
    out.uid = uid;
    out.generator.kind = kind;
    int i = 0;
    for (float v : a)
        if (i < 4)
            out.generator.colorA[i++] = v;
    i = 0;
    for (float v : b)
        if (i < 4)
            out.generator.colorB[i++] = v;
    out.generator.cellLog2 = cellLog2;
    return out;
}
} // namespace proctex
