#pragma once
// The procedural texture kit: a linker that turns package graphs (proctex/Package.h) into
// linked data, and an engine that instantiates linked data as a handle, takes input values
// and computes the selected outputs. Every call returns 0 on success and a non-zero code on
// failure. Computation is synchronous: each requested output is reported through the
// output-completed callback before the compute call returns, and image inputs are asked for
// through the image-input callback while it runs.
//
// What the kit does not do: it generates only pixel formats 0 (RGBA 8-bit), 64 (RGBA float)
// and 80 (RG float) and answers a non-zero code to shuffles that ask for any other (the
// block-compressed formats 1, 7, 11 and 17 included); its generators are the four of the
// package format; hints are accepted and ignored; it runs on the calling thread only.
#include <cstddef>
#include <cstdint>

struct SubstanceContext;
struct SubstanceHandle;
struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;

// An output's (or an image input's) pixels: every mip level, largest first, tightly packed.
struct SubstanceTextureData
{
    void* buffer;
    uint16_t level0Width;
    uint16_t level0Height;
    uint8_t pixelFormat;
    uint8_t channelsOrder;
    uint8_t mipmapCount; // 0 = the full chain
    uint8_t reserved;
};

// What the kit asks of an image input.
struct SubstanceTextureInputRequest
{
    uint32_t width;
    uint32_t height;
    uint8_t pixelFormat;
    uint8_t mipmapCount;
};

struct SubstanceInputDesc
{
    uint32_t identifier; // first field, as the glue relies on
    uint32_t kitType;
    const char* name; // valid while the handle lives
};

struct SubstanceOutputDesc
{
    uint32_t uid;
    uint32_t pixelFormat;
    int32_t mipmaps;
};

// One channel of a shuffled output: value = levelLow + (levelHigh - levelLow) x source
// channel value when the record's levels flag is set.
struct SubstanceShuffleChannel
{
    uint32_t sourceUid;
    uint32_t sourceChannel;
    float levelLow;
    float levelHigh;
};

struct SubstanceShuffle
{
    SubstanceShuffleChannel channels[4];
    int32_t useLevels;
};

inline constexpr uint32_t kSubstanceEngineVersion = 0x10005;
inline constexpr uint32_t kSubstanceLinkerVersion = 0x10001;
inline constexpr uint32_t kSubstanceLinkerTarget = 27;

// Engine callback numbers.
enum SubstanceCallbackKind : int32_t
{
    kSubstanceCallbackOutputCompleted = 2,
    kSubstanceCallbackOutOfMemory = 3,
    kSubstanceCallbackMalloc = 5,
    kSubstanceCallbackFree = 6,
    kSubstanceCallbackInputImageLock = 9,
    kSubstanceCallbackInputImageUnlock = 10,
};
// Linker callback number of the UID renumbering report.
inline constexpr int32_t kSubstanceLinkerCallbackUIDCollision = 4;

typedef void (*SubstanceOutputCompletedCallback)(SubstanceHandle* handle, uint32_t outputIndex, void* userData);
typedef void (*SubstanceOutOfMemoryCallback)(SubstanceHandle* handle, void* userData);
typedef void* (*SubstanceMallocCallback)(size_t bytes, size_t alignment, void* userData);
typedef void (*SubstanceFreeCallback)(void* pointer, void* userData);
typedef void (*SubstanceInputImageLockCallback)(SubstanceHandle* handle, uint32_t inputIndex,
                                                const SubstanceTextureInputRequest* request, void* userData);
typedef void (*SubstanceInputImageUnlockCallback)(SubstanceHandle* handle, uint32_t inputIndex, void* userData);
// kind 0: an output UID, 1: an input identifier.
typedef void (*SubstanceLinkerUIDCallback)(uint32_t kind, uint32_t oldUid, uint32_t newUid);

// Result codes.
enum SubstanceResult : int32_t
{
    kSubstanceOK = 0,
    kSubstanceErrorInvalidArgument = 1,
    kSubstanceErrorVersion = 2,
    kSubstanceErrorUnsupportedFormat = 3,
    kSubstanceErrorUnknownIdentifier = 4,
    kSubstanceErrorBadData = 5,
    kSubstanceErrorOutOfMemory = 6,
    kSubstanceErrorIndexOutOfRange = 7,
    kSubstanceErrorTypeMismatch = 8,
    kSubstanceErrorNoOutput = 9,
    kSubstanceErrorAlreadySelected = 10,
};

// Flags of the input and output pushes.
inline constexpr uint32_t kSubstancePushHint = 2048;

// ---- Engine --------------------------------------------------------------------------------
int substanceContextInit(SubstanceContext** context, uint32_t version, void* userData);
int substanceContextSetCallback(SubstanceContext* context, int32_t kind, void* function);
int substanceContextRelease(SubstanceContext* context);

// The handle copies what it needs from the linked bytes.
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedData, size_t size);
int substanceHandleRelease(SubstanceHandle* handle);
// Input n of the handle (link-time inputs are not counted); fails past the last.
int substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc);
int substanceHandleGetOutputDesc(SubstanceHandle* handle, uint32_t index, SubstanceOutputDesc* desc);
// Hands the computed pixels of output n to the caller (allocated through the malloc
// callback); fails when the output holds none.
int substanceHandleGetOutputTexture(SubstanceHandle* handle, uint32_t index, SubstanceTextureData* texture);
// Sets input n. The value by kit type: 0-3 float[4]; 4, 8-10 int32[4]; 5 a pointer to a
// SubstanceTextureData kept (not copied) and read when the image is asked for; 6 a
// zero-terminated array of 32-bit characters (copied). With kSubstancePushHint only the index
// is checked.
int substanceHandlePushSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t index, uint32_t kitType, const void* value);
// Requests outputs by UID for the next computation (replacing the previous request); with
// kSubstancePushHint only the UIDs are checked.
int substanceHandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count);
// Computes the requested outputs, then clears the request.
int substanceHandleCompute(SubstanceHandle* handle);
// Ends the handle's run: drops results nobody took.
int substanceHandleStop(SubstanceHandle* handle);
// The resource settings record (112 bytes): bytes 72-79 the memory budget (0 = no limit).
int substanceHandleSetResources(SubstanceHandle* handle, const void* settings, size_t size);

// ---- Linker --------------------------------------------------------------------------------
int substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t version, uint32_t target);
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, int32_t kind, void* function);
int substanceLinkerContextRelease(SubstanceLinkerContext* context);
int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
// Adds a package's graphs; identifiers and UIDs already used in the handle are renumbered and
// reported through the UID callback.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size);
// Makes a new output from channels of pushed outputs, in a kit pixel format.
int substanceLinkerHandleCreateOutputEx(SubstanceLinkerHandle* handle, uint32_t* newUid, uint32_t pixelFormat,
                                        int32_t mipmaps, int32_t shuffleKind, const SubstanceShuffle* shuffle);
// Fixes an input's value at link time; it is then no input of the linked handle.
int substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, uint32_t identifier, const int32_t values[4]);
// mode 2: select nothing; mode 1: select the pushed output uid (the outputs made from it are
// linked). A UID selected twice is refused.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int32_t mode, uint32_t uid);
// The linked bytes, valid until the next link or the handle's release.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** bytes, size_t* size);

// How many contexts and handles (engine and linker) are alive: every path must end at 0.
int32_t substanceKitLiveObjects();
