/*
 * Maps shader keywords to small indices and converts between keyword texts and 256-bit sets. Map()
 * makes the shared map on demand; GetOrCreateKeyword searches it under the reader lock and adds to
 * it under the writer lock. FromString registers each word of a text and sets its bit, while
 * ToNames and ToString go back through GetKeywordName. Entries leave the map only in Destroy,
 * which keeps indices fixed and returned names valid until then.
 */
#include "gfx/shaderprops/ShaderKeywordMap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/String.h"
#include "core/threads/Mutex.h"
#include "core/threads/ReadWriteSpinLock.h"

namespace
{
// The position in this list is the keyword's index: SPOT is 0 and EDITOR_VISUALIZATION is 32. The
// names must differ, because a duplicate would leave the map one entry short and the next new
// keyword would get 32 again.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON", "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK", "LIGHTPROBE_SH",
    "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "TOLVA_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE", "INSTANCING_ON", "PROCEDURAL_INSTANCING_ON",
    "TOLVA_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

struct KeywordNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef stl_allocator<std::pair<const char* const, int32_t>, kMemShaderId, 16> KeywordAllocator;
typedef std::map<const char*, int32_t, KeywordNameLess, KeywordAllocator> KeywordMap;

std::atomic<KeywordMap*> gMap{nullptr};
ReadWriteSpinLock gKeywordLock;

Mutex& CreationMutex()
{
    static Mutex mutex;
    return mutex;
}

char* CopyKeyword(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(TOLVA_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);
    return copy;
}

KeywordMap& Map()
{
    KeywordMap* map = gMap.load(std::memory_order_acquire);
    if (map == nullptr)
    {
        ShaderKeywordMap::Create();
        map = gMap.load(std::memory_order_acquire);
    }
    return *map;
}

// The limit error with every registered keyword in name order (the caller holds the lock).
core::string FormatKeywordLimit(const KeywordMap& map, const char* name)
{
    char head[512];
    snprintf(head, sizeof(head),
             "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete "
             "some shaders or make them use less keywords.\nKeywords used in project now:",
             kMaxShaderKeywords, name);
    core::string text(head, kMemShader);
    for (const KeywordMap::value_type& entry : map)
    {
        text.append(" ");
        text.append(entry.first);
    }
    return text;
}
}

void ShaderKeywordMap::Create()
{
    Mutex::AutoLock lock(CreationMutex());
    if (gMap.load(std::memory_order_acquire) != nullptr)
        return;
    KeywordMap* map = TOLVA_NEW(KeywordMap, kMemShader)();
    for (int32_t i = 0; i < kBuiltinShaderKeywordCount; ++i)
        map->insert(std::make_pair(CopyKeyword(kBuiltinKeywords[i]), i));
    // Stored last, so a thread that loads the pointer without the mutex finds all built-in
    // keywords in place.
    gMap.store(map, std::memory_order_release);
}

void ShaderKeywordMap::Destroy()
{
    Mutex::AutoLock lock(CreationMutex());
    KeywordMap* map = gMap.exchange(nullptr, std::memory_order_acq_rel);
    if (map == nullptr)
        return;
    for (KeywordMap::value_type& entry : *map)
        TOLVA_FREE(kMemShader, const_cast<char*>(entry.first));
    DeleteLabelled(map, kMemShader);
}

int32_t ShaderKeywordMap::GetOrCreateKeyword(const char* name)
{
    if (name == nullptr)
        name = "";
    KeywordMap& map = Map();
    core::string limitError(kMemShader);
    {
        ReadWriteSpinLock::ReadScope lock(gKeywordLock);
        KeywordMap::const_iterator it = map.find(name);
        if (it != map.end())
            return it->second;
        // Formatted here because it walks the map and needs the lock. A non-empty text doubles as
        // the flag that the map is full.
        if (map.size() >= size_t(kMaxShaderKeywords))
            limitError = FormatKeywordLimit(map, name);
    }
    if (!limitError.empty())
    {
        // Logged outside the lock: a log callback may look keywords up itself.
        LogMessageOnce(limitError, kLogError, 0);
        return kMaxShaderKeywords - 1;
    }
    // The map keeps the pointer it is given, so it needs a copy of its own. Making it here keeps
    // this allocation outside the writer lock.
    char* copy = CopyKeyword(name);
    ReadWriteSpinLock::WriteScope lock(gKeywordLock);
    KeywordMap::const_iterator it = map.find(name);
    if (it != map.end())
    {
        TOLVA_FREE(kMemShader, copy);
        return it->second;
    }
    if (map.size() >= size_t(kMaxShaderKeywords))
    {
        // Another thread took the last free index between the two locks.
        TOLVA_FREE(kMemShader, copy);
        return kMaxShaderKeywords - 1;
    }
    // The size works as the next index because entries are never removed singly: with just the 33
    // built-ins present, the next keyword gets 33.
    const int32_t index = int32_t(map.size());
    map.insert(std::make_pair(static_cast<const char*>(copy), index));
    return index;
}

int32_t ShaderKeywordMap::GetKeywordCount()
{
    KeywordMap& map = Map();
    ReadWriteSpinLock::ReadScope lock(gKeywordLock);
    return int32_t(map.size());
}

// Walks the map entry by entry, as it is ordered by name and not by index. The returned text
// belongs to the map and is valid until Destroy.
const char* GetKeywordName(int32_t index)
{
    KeywordMap& map = Map();
    ReadWriteSpinLock::ReadScope lock(gKeywordLock);
    for (const KeywordMap::value_type& entry : map)
    {
        if (entry.second == index)
            return entry.first;
    }
    return "";
}

ShaderKeywordSet ShaderKeywordSet::FromString(const char* text, size_t length)
{
    ShaderKeywordSet set;
    if (text == nullptr)
        return set;
    // The text ends at its first zero byte, as keyword names do.
    length = strnlen(text, length);
    if (length == 0)
        return set;
    // Each piece is copied out with its terminating zero; long texts use a temporary block.
    constexpr size_t kStackScratch = 2000;
    char stackScratch[kStackScratch];
    // The longest possible piece is the whole text plus its zero, so one buffer of length + 1 fits
    // every piece. Texts of up to 1998 bytes use the stack; 1999 bytes already go to the heap.
    char* scratch = length + 1 < kStackScratch ? stackScratch : static_cast<char*>(TOLVA_MALLOC(kMemTempAlloc, length + 1));
    size_t start = 0;
    // For "FOG_EXP  SPOT" with two spaces (length 13), the pieces are 0 to 7, an empty one at 8,
    // and 9 to 13; start then becomes 14 and the loop ends. Their indices 18 and 0 give words[0] =
    // 0x40001.
    while (start <= length)
    {
        size_t end = start;
        while (end < length && text[end] != ' ')
            ++end;
        if (end > start)
        {
            std::memcpy(scratch, text + start, end - start);
            scratch[end - start] = '\0';
            set.Enable(ShaderKeywordMap::GetOrCreateKeyword(scratch));
        }
        start = end + 1;
    }
    if (scratch != stackScratch)
        TOLVA_FREE(kMemTempAlloc, scratch);
    return set;
}

void ShaderKeywordSet::ToNames(const ShaderKeywordSet& set, std::vector<const char*>& names)
{
    names.clear();
    names.reserve(size_t(set.Count()));
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (set.IsEnabled(i))
            names.push_back(GetKeywordName(i));
    }
    // The loop yields names in index order, which for added keywords depends on who registered
    // first. Sorting by text makes the result independent of that.
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

core::string ShaderKeywordSet::ToString(const ShaderKeywordSet& set)
{
    std::vector<const char*> names;
    ToNames(set, names);
    // Counts one separator per name, one more than is used: FOG_EXP and SPOT reserve 13 bytes for
    // a text of 12.
    size_t total = 0;
    for (const char* name : names)
        total += std::strlen(name) + 1;
    core::string text(kMemShader);
    text.reserve(total);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text.append(" ");
        text.append(names[i]);
    }
    return text;
}
