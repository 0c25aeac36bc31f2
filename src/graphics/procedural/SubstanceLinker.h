#pragma once
// Linking of procedural materials' packages on the worker: every material queued since the
// last link step is linked at once, and the materials share one kit handle on the linked data
// through a reference-counted SubstanceLinkedHandle.
#include <atomic>
#include <cstdint>
#include <vector>

#include "proctex/Substance.h"

struct ProceduralMaterialData;
struct ProceduralTextureDesc;
struct SubstanceInput;
struct SubstanceLinkerHandle;

struct SubstanceLinkedHandle
{
    uint8_t* linkedData = nullptr;
    size_t linkedSize = 0;
    SubstanceHandle* kitHandle = nullptr;
    std::atomic<int32_t> refCount{1};
    bool shared = false; // the linked data belongs to the package
    int32_t budgetStep = 0;

    void Retain() { refCount.fetch_add(1); }
    // Drops one reference; the last one releases the kit handle and frees the record.
    void Release();
};

// Links the list; afterwards every data is either failed or attached to a linked handle
// with its input indices resolved. Worker thread only.
void PackSubstances(const std::vector<ProceduralMaterialData*>& list);

// Asks the linker for each output in its texture's format and channel layout; 0 or the
// linker's code.
int32_t ShuffleOutputs(SubstanceLinkerHandle* linker, std::vector<ProceduralTextureDesc>& outputs, std::vector<SubstanceInput>& inputs);
