// Fuzz target: the procedural texture kit's package reader, and what the kit does with a
// package it accepts (push, shuffle, select, link, compute under a small budget); the same
// bytes also go to the engine as linked data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "proctex/Package.h"
#include "proctex/Substance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceContext* context = nullptr;
    if (substanceContextInit(&context, kSubstanceEngineVersion, nullptr) != 0)
        return 0;
    // The block is zero except for the eight bytes at 72 to 79, which hold the budget of 1 << 20,
    // or 1048576. It is applied to the linked handle before the first compute.
    uint8_t settings[112] = {};
    const uint64_t budget = 1 << 20;
    std::memcpy(settings + 72, &budget, 8);

    SubstanceHandle* handle = nullptr;
    // The raw input goes to the engine whether or not the package reader would accept it. A handle
    // that opens is released at once, and the variable is used again for the linked data.
    if (substanceHandleInit(&handle, context, data, size) == 0)
        substanceHandleRelease(handle);

    proctex::Package package;
    if (proctex::ReadPackage(data, size, package))
    {
        SubstanceLinkerContext* linkerContext = nullptr;
        SubstanceLinkerHandle* linker = nullptr;
        substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, kSubstanceLinkerTarget);
        substanceLinkerHandleInit(&linker, linkerContext);
        // Twice, so the second push renumbers everything.
        substanceLinkerHandlePushAssemblyMemory(linker, data, size);
        substanceLinkerHandlePushAssemblyMemory(linker, data, size);
        std::vector<uint32_t> shuffled;
        substanceLinkerHandleSelectOutputs(linker, 2, 0);
        for (const proctex::Prototype& proto : package.prototypes)
            for (const proctex::PackageOutput& output : proto.outputs)
            {
                SubstanceShuffle shuffle{};
                // Channel c of the new output takes channel c of the source output, so the order
                // of the channels is unchanged.
                for (uint32_t c = 0; c < 4; ++c)
                    shuffle.channels[c] = SubstanceShuffleChannel{output.uid, c, 0, 1};
                uint32_t uid = 0;
                // The parity of the uid picks the format argument: uid 10 passes 0 and uid 11
                // passes 64. Only outputs that were really created are remembered for computing.
                if (substanceLinkerHandleCreateOutputEx(linker, &uid, output.uid % 2 == 0 ? 0 : 64, 0, 2, &shuffle) == 0)
                    shuffled.push_back(uid);
                // The source output is selected even when creating its shuffled form failed.
                substanceLinkerHandleSelectOutputs(linker, 1, output.uid);
            }
        const void* linked = nullptr;
        size_t linkedSize = 0;
        // The handle is opened only after a successful link, since linked and linkedSize are still
        // null and zero otherwise.
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0 &&
            substanceHandleInit(&handle, context, linked, linkedSize) == 0)
        {
            substanceHandleSetResources(handle, settings, sizeof(settings));
            // Outputs are pushed and computed one at a time, so each compute follows a push of a
            // single uid.
            for (uint32_t uid : shuffled)
            {
                substanceHandlePushOutputs(handle, 2, &uid, 1);
                substanceHandleCompute(handle);
            }
            substanceHandleStop(handle);
            substanceHandleRelease(handle);
        }
        // The linker is released only after the handle opened on its linked data is gone, and its
        // context goes after it.
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
    }
    substanceContextRelease(context);
    return 0;
}
