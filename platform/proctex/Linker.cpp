// The kit's linker: pushed packages, shuffled outputs, link-time inputs and selection, linked
// into the bytes of proctex/LinkedData.h.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>

#include "proctex/LinkedData.h"
#include "proctex/Substance.h"

namespace proctex
{
namespace
{
std::atomic<int32_t> gKitLiveObjects{0};

constexpr char kLinkedMagic[4] = {'T', 'L', 'N', 'K'};
constexpr uint32_t kLinkedVersion = 1;
constexpr uint32_t kMaxLinkedEntries = 1u << 16;
} // namespace

void KitObjectCreated() { gKitLiveObjects.fetch_add(1); }
void KitObjectReleased() { gKitLiveObjects.fetch_sub(1); }

bool IsGeneratedPixelFormat(uint32_t format) { return format == 0 || format == 64 || format == 80; }

std::vector<uint8_t> WriteLinkedData(const LinkedData& data)
{
    ByteWriter w;
    w.Raw(kLinkedMagic, 4);
    w.U32(kLinkedVersion);
    w.U32(uint32_t(data.inputs.size()));
    for (const LinkedInput& in : data.inputs)
    {
        w.U32(in.identifier);
        w.U8(in.kitType);
        w.String(in.name);
        for (float v : in.value)
            w.F32(v);
        w.U8(in.linkTime ? 1 : 0);
    }
    w.U32(uint32_t(data.sources.size()));
    for (const LinkedSource& s : data.sources)
    {
        w.U32(s.uid);
        WriteGenerator(w, s.generator);
        w.U32(s.sizeInput);
        w.U32(s.seedInput);
    }
    w.U32(uint32_t(data.outputs.size()));
    for (const LinkedOutput& o : data.outputs)
    {
        w.U32(o.uid);
        w.U32(o.pixelFormat);
        w.I32(o.mipmaps);
        for (const SubstanceShuffleChannel& c : o.shuffle.channels)
        {
            w.U32(c.sourceUid);
            w.U32(c.sourceChannel);
            w.F32(c.levelLow);
            w.F32(c.levelHigh);
        }
        w.I32(o.shuffle.useLevels);
    }
    return std::move(w.Bytes());
}

bool ReadLinkedData(const void* bytes, size_t size, LinkedData& out)
{
    out = LinkedData();
    if (bytes == nullptr || size < 8 || std::memcmp(bytes, kLinkedMagic, 4) != 0)
        return false;
    ByteReader r(static_cast<const uint8_t*>(bytes) + 4, size - 4);
    uint32_t version = 0, count = 0;
    if (!r.U32(version) || version != kLinkedVersion || !r.U32(count) || count > kMaxLinkedEntries)
        return false;
    std::map<uint32_t, uint8_t> inputTypes;
    for (uint32_t i = 0; i < count; ++i)
    {
        LinkedInput in;
        uint8_t linkTime = 0;
        if (!r.U32(in.identifier) || !r.U8(in.kitType) || !r.String(in.name))
            return false;
        for (float& v : in.value)
            if (!r.F32(v))
                return false;
        if (!r.U8(linkTime) || in.kitType > 10 || in.kitType == 7 || !inputTypes.emplace(in.identifier, in.kitType).second)
            return false;
        in.linkTime = linkTime != 0;
        out.inputs.push_back(std::move(in));
    }
    auto inputOfType = [&](uint32_t identifier, bool image) {
        const auto found = inputTypes.find(identifier);
        return found != inputTypes.end() && (image ? found->second == 5 : found->second == 3);
    };
    if (!r.U32(count) || count > kMaxLinkedEntries)
        return false;
    std::set<uint32_t> sourceUids;
    for (uint32_t i = 0; i < count; ++i)
    {
        LinkedSource s;
        if (!r.U32(s.uid) || !ReadGenerator(r, s.generator) || !r.U32(s.sizeInput) || !r.U32(s.seedInput))
            return false;
        const Generator& g = s.generator;
        if ((g.kind == kGeneratorConstant && !inputOfType(g.input, false)) || (g.kind == kGeneratorImage && !inputOfType(g.input, true)))
            return false;
        if ((s.sizeInput != 0 && inputTypes.count(s.sizeInput) == 0) || (s.seedInput != 0 && inputTypes.count(s.seedInput) == 0))
            return false;
        if (!sourceUids.insert(s.uid).second)
            return false;
        out.sources.push_back(s);
    }
    if (!r.U32(count) || count > kMaxLinkedEntries)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        LinkedOutput o;
        if (!r.U32(o.uid) || !r.U32(o.pixelFormat) || !r.I32(o.mipmaps))
            return false;
        for (SubstanceShuffleChannel& c : o.shuffle.channels)
        {
            if (!r.U32(c.sourceUid) || !r.U32(c.sourceChannel) || !r.F32(c.levelLow) || !r.F32(c.levelHigh))
                return false;
            if (c.sourceChannel > 3 || sourceUids.count(c.sourceUid) == 0)
                return false;
        }
        if (!r.I32(o.shuffle.useLevels) || !IsGeneratedPixelFormat(o.pixelFormat) || o.mipmaps < 0)
            return false;
        out.outputs.push_back(o);
    }
    return r.AtEnd();
}
} // namespace proctex

using namespace proctex;

struct SubstanceLinkerContext
{
    SubstanceLinkerUIDCallback uidCallback = nullptr;
};

struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    std::vector<LinkedInput> inputs;
    std::vector<LinkedSource> sources;
    std::vector<LinkedOutput> shuffled;
    std::set<uint32_t> selected;
    uint32_t nextId = 1;
    std::vector<uint8_t> linked;

    bool InputUsed(uint32_t id) const
    {
        return std::any_of(inputs.begin(), inputs.end(), [&](const LinkedInput& in) { return in.identifier == id; });
    }
    bool UidUsed(uint32_t uid) const
    {
        return std::any_of(sources.begin(), sources.end(), [&](const LinkedSource& s) { return s.uid == uid; }) ||
               std::any_of(shuffled.begin(), shuffled.end(), [&](const LinkedOutput& o) { return o.uid == uid; });
    }
    void Reserve(uint32_t id) { nextId = std::max(nextId, id + 1); }
};

int substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t version, uint32_t target)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = nullptr;
    if (version != kSubstanceLinkerVersion || target != kSubstanceLinkerTarget)
        return kSubstanceErrorVersion;
    *context = new SubstanceLinkerContext();
    KitObjectCreated();
    return kSubstanceOK;
}

int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, int32_t kind, void* function)
{
    if (context == nullptr || kind != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceErrorInvalidArgument;
    context->uidCallback = reinterpret_cast<SubstanceLinkerUIDCallback>(function);
    return kSubstanceOK;
}

int substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    delete context;
    KitObjectReleased();
    return kSubstanceOK;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *handle = new SubstanceLinkerHandle();
    (*handle)->context = context;
    KitObjectCreated();
    return kSubstanceOK;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    delete handle;
    KitObjectReleased();
    return kSubstanceOK;
}

int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size)
{
    if (handle == nullptr || bytes == nullptr)
        return kSubstanceErrorInvalidArgument;
    Package package;
    if (!ReadPackage(bytes, size, package))
        return kSubstanceErrorBadData;
    // Renumber identifiers and UIDs that the handle already uses; report each change.
    for (const Prototype& proto : package.prototypes)
    {
        for (const PackageInput& in : proto.inputs)
            handle->Reserve(in.identifier);
        for (const PackageOutput& out : proto.outputs)
            handle->Reserve(out.uid);
    }
    std::map<uint32_t, uint32_t> inputIds, uids;
    for (const Prototype& proto : package.prototypes)
    {
        for (const PackageInput& in : proto.inputs)
            inputIds[in.identifier] = handle->InputUsed(in.identifier) ? handle->nextId++ : in.identifier;
        for (const PackageOutput& out : proto.outputs)
            uids[out.uid] = handle->UidUsed(out.uid) ? handle->nextId++ : out.uid;
    }
    const SubstanceLinkerUIDCallback report = handle->context->uidCallback;
    for (const Prototype& proto : package.prototypes)
    {
        uint32_t sizeInput = 0, seedInput = 0;
        for (const PackageInput& in : proto.inputs)
        {
            LinkedInput linked;
            linked.identifier = inputIds[in.identifier];
            linked.kitType = in.kitType;
            linked.name = in.name;
            std::memcpy(linked.value, in.defaultValue, sizeof(linked.value));
            handle->inputs.push_back(linked);
            if (in.name == "$outputsize")
                sizeInput = linked.identifier;
            else if (in.name == "$randomseed")
                seedInput = linked.identifier;
            if (linked.identifier != in.identifier && report != nullptr)
                report(1, in.identifier, linked.identifier);
        }
        for (const PackageOutput& out : proto.outputs)
        {
            LinkedSource source;
            source.uid = uids[out.uid];
            source.generator = out.generator;
            if (out.generator.kind == kGeneratorConstant || out.generator.kind == kGeneratorImage)
                source.generator.input = inputIds[out.generator.input];
            source.sizeInput = sizeInput;
            source.seedInput = seedInput;
            handle->sources.push_back(source);
            if (source.uid != out.uid && report != nullptr)
                report(0, out.uid, source.uid);
        }
    }
    return kSubstanceOK;
}

int substanceLinkerHandleCreateOutputEx(SubstanceLinkerHandle* handle, uint32_t* newUid, uint32_t pixelFormat, int32_t mipmaps,
                                        int32_t /*shuffleKind*/, const SubstanceShuffle* shuffle)
{
    if (handle == nullptr || newUid == nullptr || shuffle == nullptr || mipmaps < 0)
        return kSubstanceErrorInvalidArgument;
    if (!IsGeneratedPixelFormat(pixelFormat))
        return kSubstanceErrorUnsupportedFormat;
    for (const SubstanceShuffleChannel& c : shuffle->channels)
    {
        const bool known = std::any_of(handle->sources.begin(), handle->sources.end(),
                                       [&](const LinkedSource& s) { return s.uid == c.sourceUid; });
        if (!known || c.sourceChannel > 3)
            return kSubstanceErrorUnknownIdentifier;
    }
    LinkedOutput output;
    output.uid = handle->nextId++;
    output.pixelFormat = pixelFormat;
    output.mipmaps = mipmaps;
    output.shuffle = *shuffle;
    handle->shuffled.push_back(output);
    *newUid = output.uid;
    return kSubstanceOK;
}

int substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, uint32_t identifier, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceErrorInvalidArgument;
    for (LinkedInput& in : handle->inputs)
        if (in.identifier == identifier)
        {
            for (int i = 0; i < 4; ++i)
                in.value[i] = float(values[i]);
            in.linkTime = true;
            return kSubstanceOK;
        }
    return kSubstanceErrorUnknownIdentifier;
}

int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (mode == 2)
    {
        handle->selected.clear();
        return kSubstanceOK;
    }
    if (mode != 1)
        return kSubstanceErrorInvalidArgument;
    const bool known = std::any_of(handle->sources.begin(), handle->sources.end(), [&](const LinkedSource& s) { return s.uid == uid; });
    if (!known)
        return kSubstanceErrorUnknownIdentifier;
    if (!handle->selected.insert(uid).second)
        return kSubstanceErrorAlreadySelected;
    return kSubstanceOK;
}

int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** bytes, size_t* size)
{
    if (handle == nullptr || bytes == nullptr || size == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (handle->sources.empty() && handle->inputs.empty())
        return kSubstanceErrorNoOutput;
    LinkedData data;
    data.inputs = handle->inputs;
    std::set<uint32_t> used;
    for (const LinkedOutput& o : handle->shuffled)
        if (handle->selected.count(o.shuffle.channels[0].sourceUid) != 0)
        {
            data.outputs.push_back(o);
            for (const SubstanceShuffleChannel& c : o.shuffle.channels)
                used.insert(c.sourceUid);
        }
    for (const LinkedSource& s : handle->sources)
        if (used.count(s.uid) != 0)
            data.sources.push_back(s);
    handle->linked = WriteLinkedData(data);
    *bytes = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceOK;
}

int32_t substanceKitLiveObjects() { return gKitLiveObjects.load(); }
