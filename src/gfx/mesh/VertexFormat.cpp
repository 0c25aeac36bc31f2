/*
 * Turns mesh channel layouts into device vertex declarations and keeps both for reuse. The manager
 * maps a layout to one shared VertexFormat; a declaration request on that format is packed into a
 * key, looked up in its cache and, on a miss, expanded into a full layout table for the device.
 * Static formats register themselves on construction and get their VertexFormat in InitializeAll.
 * Cached declarations belong to the device, so they are dropped when it goes, while the formats
 * and their IDs stay.
 */
#include "gfx/mesh/VertexFormat.h"

#include <cstring>

#include "core/init/RuntimeStatic.h"
#include "core/logging/Log.h"
#include "gfx/caches/GfxDoubleCache.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/VertexDeclaration.h"

// The declaration cache of one format: 64-bit keys, lock-free reads, old tables freed one
// frame late.
class VertexDeclarationKeyCache : public GfxDoubleCache<uint64_t, VertexDeclaration*>
{
};

namespace
{
RuntimeStatic<MeshVertexFormatManager> gMeshVertexFormatManager(kMemDefault, "MeshVertexFormatManager", "Managers",
                                                                kRuntimeStaticCreateOnInitialize, 0, 16);

// Both are constant-initialized, so they are ready before any StaticVertexFormat constructor runs,
// whatever order static objects in other source files are built in. Slots 0 to gStaticFormatCount
// - 1 are filled without gaps.
StaticVertexFormat* gStaticFormats[StaticVertexFormat::kMaxStaticVertexFormats] = {};
int gStaticFormatCount = 0;

bool IsTexCoord(int channel)
{
    return ((1u << channel) & kShaderChannelMaskTexCoords) != 0;
}
} // namespace

VertexFormat::VertexFormat(int32_t id, const VertexChannelLayout& layout, bool realDevice)
    : m_ID(id), m_ChannelMask(0), m_Layout(layout), m_RealDevice(realDevice)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (m_Layout.channels[c].dimension != 0)
            m_ChannelMask |= 1u << c;
    }
    m_Cache = TOLVA_NEW(VertexDeclarationKeyCache, kMemGfxDevice)();
}

VertexFormat::~VertexFormat()
{
    TOLVA_DELETE(m_Cache, kMemGfxDevice);
}

// A fresh cache replaces the old one at once because GetVertexDeclaration uses m_Cache without a
// null check. The mutex holds off threads that create a declaration but not the lock-free lookup,
// so nothing may be drawing meanwhile.
void VertexFormat::ForgetDeclarations()
{
    Mutex::AutoLock lock(m_CreateMutex);
    TOLVA_DELETE(m_Cache, kMemGfxDevice);
    m_Cache = TOLVA_NEW(VertexDeclarationKeyCache, kMemGfxDevice)();
}

uint32_t VertexFormat::GetStreamCount() const
{
    // Unused streams below the highest one count too: channels in streams 0 and 2 give 3.
    uint32_t count = 1;
    for (const ChannelInfo& info : m_Layout.channels)
    {
        if (info.dimension != 0)
            count = std::max<uint32_t>(count, uint32_t(info.stream) + 1);
    }
    return count;
}

uint64_t VertexFormat::MakeKey(uint32_t requestedChannels, const VertexFormat* additional, int32_t variant) const
{
    // Channels that this format lacks and the device doesn't require are dropped, so requests that
    // differ only there share a declaration. Texture coordinates stay, because
    // BuildDeclarationLayout can feed a missing one from a lower one.
    const uint32_t effective =
        requestedChannels & (m_ChannelMask | GetGraphicsCaps().requiredShaderChannels | kShaderChannelMaskTexCoords);
    // Effective channels 0x0B, variant 1 and additional ID 5 give 0x000000050100000B. The variant
    // has to fit in bits 24 to 31, or it would run into the ID.
    uint64_t key = uint64_t(int64_t(int32_t(effective))) | (uint64_t(uint32_t(variant)) << 24);
    if (additional != nullptr)
        key |= uint64_t(uint32_t(additional->GetID())) << 32;
    return key;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t requestedChannels, const VertexFormat* additional,
                                                      int32_t variant)
{
    const uint64_t key = MakeKey(requestedChannels, additional, variant);
    if (VertexDeclaration* found = m_Cache->Get(key, nullptr))
        return found;
    Mutex::AutoLock lock(m_CreateMutex);
    // Looked up again under the lock, since another thread may have made the same declaration
    // while this one waited.
    if (VertexDeclaration* found = m_Cache->Get(key, nullptr))
        return found;
    VertexDeclaration* declaration = CreateVertexDeclaration(uint32_t(key & 0xFF), additional, variant);
    // A null result isn't cached, so a later call tries again, for instance once a device exists.
    if (declaration != nullptr)
        m_Cache->Set(key, declaration);
    return declaration;
}

size_t VertexFormat::GetCacheBucketCount() const
{
    return m_Cache->GetCurrentTable().GetBucketCount();
}

VertexChannelLayout VertexFormat::BuildDeclarationLayout(uint32_t effective, const VertexFormat* additional,
                                                         int32_t variant) const
{
    // Streams are numbered in three groups: this format's, the additional format's, then the
    // defaults. With two streams here and one in the additional format, its stream 0 becomes 2 and
    // the first default stream is 3.
    uint32_t nextStream = GetStreamCount();
    VertexChannelLayout extra = {};
    if (additional != nullptr)
    {
        extra = additional->GetLayout();
        for (ChannelInfo& info : extra.channels)
        {
            if (info.dimension != 0)
                info.stream = uint8_t(info.stream + nextStream);
        }
        nextStream += additional->GetStreamCount();
    }
    const uint32_t required = GetGraphicsCaps().requiredShaderChannels;
    VertexChannelLayout out = {};
    // Index 1 is the stream of float normals and tangents for variant 1, index 0 that of the other
    // defaults. -1 means not assigned yet, so a stream number is used up only when a default is
    // needed.
    int32_t defaultStreams[2] = {-1, -1};
    ChannelInfo lastTexCoord;
    bool haveTexCoord = false;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= effective; ++c)
    {
        ChannelInfo candidate = m_Layout.channels[c];
        if (additional != nullptr && extra.channels[c].dimension != 0)
            candidate = extra.channels[c];
        // A missing earlier texture coordinate can only be fed from a lower one that exists.
        const ChannelInfo earlierTexCoord = lastTexCoord;
        const bool haveEarlier = haveTexCoord;
        if (IsTexCoord(c) && candidate.dimension != 0)
        {
            // Noted even when this channel isn't requested: it can still feed a higher one that
            // is.
            lastTexCoord = candidate;
            haveTexCoord = true;
        }
        if ((effective & (1u << c)) == 0)
            continue;
        if (candidate.dimension != 0)
        {
            out.channels[c] = candidate;
        }
        else if (IsTexCoord(c) && haveEarlier)
        {
            out.channels[c] = earlierTexCoord;
        }
        else if ((required & (1u << c)) != 0)
        {
            const bool normalOrTangent = c == kShaderChannelNormal || c == kShaderChannelTangent;
            const int kind = variant == 1 && normalOrTangent ? 1 : 0;
            if (defaultStreams[kind] < 0)
                defaultStreams[kind] = int32_t(nextStream++);
            ChannelInfo& info = out.channels[c];
            info.stream = uint8_t(defaultStreams[kind]);
            // Variant 1 has a three-float normal at byte 0, so its tangent starts at 12. Otherwise
            // the normal is at 0 and the tangent at 4; other channels use 8 in both variants.
            info.offset = c == kShaderChannelNormal ? 0 : c == kShaderChannelTangent ? (variant == 1 ? 12 : 4) : 8;
            info.format = kind == 1 ? kVertexFormatFloat : kVertexFormatColor;
            info.dimension = kind == 1 && c == kShaderChannelNormal ? 3 : 4;
        }
    }
    return out;
}

VertexDeclaration* VertexFormat::CreateVertexDeclaration(uint32_t effective, const VertexFormat* additional,
                                                         int32_t variant) const
{
    const VertexChannelLayout table = BuildDeclarationLayout(effective, additional, variant);
    VertexChannelsLayout key;
    std::memcpy(key.words, &table, sizeof(key.words));
    if (m_RealDevice)
        return IsRealGfxDevice() ? GetRealGfxDevice().GetVertexDeclaration(key) : nullptr;
    return IsGfxDevice() ? GetGfxDevice().GetVertexDeclaration(key) : nullptr;
}

// Orders layouts by their raw 32 bytes, as four words with the last one most significant. Even the
// stream or offset of an absent channel counts, so such a difference makes a separate format.
bool VertexChannelLayoutLess::operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
{
    uint64_t wa[4], wb[4];
    std::memcpy(wa, &a, sizeof(wa));
    std::memcpy(wb, &b, sizeof(wb));
    for (int i = 3; i >= 0; --i)
    {
        if (wa[i] != wb[i])
            return wa[i] < wb[i];
    }
    return false;
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        DeleteLabelled(entry.second, kMemGfxDevice);
    m_Formats.clear();
}

VertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelLayout& layout)
{
    auto found = m_Formats.find(layout);
    if (found != m_Formats.end())
        return found->second;
    // The counter is raised first, so IDs start at 1 and 0 in a key's upper half means no
    // additional format.
    VertexFormat* format = TOLVA_NEW(VertexFormat, kMemGfxDevice)(++m_Counter, layout, false);
    m_Formats.emplace(layout, format);
    return format;
}

void MeshVertexFormatManager::ForgetDeclarations()
{
    for (auto& entry : m_Formats)
        entry.second->ForgetDeclarations();
}

void ForgetMeshVertexDeclarations()
{
    if (!gMeshVertexFormatManager.IsNull())
        gMeshVertexFormatManager->ForgetDeclarations();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    // Tools and tests that never run the runtime statics still get one.
    if (gMeshVertexFormatManager.IsNull())
        gMeshVertexFormatManager.Create();
    return *gMeshVertexFormatManager;
}

StaticVertexFormat::StaticVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask)
{
    if (gStaticFormatCount >= kMaxStaticVertexFormats)
    {
        ErrorStringMsg("Too many static vertex formats: at most %d may be declared", kMaxStaticVertexFormats);
        return;
    }
    gStaticFormats[gStaticFormatCount++] = this;
    m_Registered = true;
}

StaticVertexFormat::~StaticVertexFormat()
{
    if (!m_Registered)
        return;
    for (int i = 0; i < gStaticFormatCount; ++i)
    {
        if (gStaticFormats[i] == this)
        {
            // Closing the gap keeps registration order, which FindRegistered needs to return the
            // first match. Removing slot 0 of three moves 1 to 0 and 2 to 1, then clears slot 2.
            for (int j = i + 1; j < gStaticFormatCount; ++j)
                gStaticFormats[j - 1] = gStaticFormats[j];
            gStaticFormats[--gStaticFormatCount] = nullptr;
            break;
        }
    }
}

void StaticVertexFormat::InitializeAll()
{
    for (int i = 0; i < gStaticFormatCount; ++i)
    {
        VertexChannelLayout layout = {};
        MakeVertexLayoutFromChannelMask(gStaticFormats[i]->m_ChannelMask, kDefaultChannelFormats, layout);
        // Instances with equal masks share one VertexFormat. An instance constructed after this
        // call keeps a null format until the next one.
        gStaticFormats[i]->m_Format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
}

void StaticVertexFormat::ReleaseAll()
{
    // Drops only the pointers: the manager owns the formats, and the instances stay registered for
    // another InitializeAll.
    for (int i = 0; i < gStaticFormatCount; ++i)
        gStaticFormats[i]->m_Format = nullptr;
}

int StaticVertexFormat::GetRegisteredCount()
{
    return gStaticFormatCount;
}

const StaticVertexFormat* StaticVertexFormat::FindRegistered(uint32_t channelMask)
{
    for (int i = 0; i < gStaticFormatCount; ++i)
        if (gStaticFormats[i]->m_ChannelMask == channelMask)
            return gStaticFormats[i];
    return nullptr;
}
