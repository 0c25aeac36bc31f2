/*
 * Starts and stops FreeType and keeps one static record of what depends on it: the index of
 * installed faces, the files already scanned, the fallback names and the rebuild depth.
 * InitializeFontSystem has to succeed before a face can be opened; until then both openers return
 * null. Scanning fills the index through the same file opener that callers use, and lookups only
 * read it. Cleanup replaces the whole record, while the generation counter and the installed
 * services stand outside it and survive a restart.
 */
#include "text/fonts/FontSystem.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_BITMAP_H

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "serialize/transfer/TransferConversions.h"
#include "text/fonts/FontServices.h"

namespace TextRendering
{
namespace
{
struct SystemFontEntry
{
    core::string path;
    int32_t faceIndex = 0;
};
typedef std::pair<std::string, uint32_t> SystemFontKey;

struct FontSystemState
{
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    bool initialised = false;
    std::map<SystemFontKey, SystemFontEntry> index;
    std::set<std::string> scannedFiles;
    std::vector<core::string> fallbackNames;
    bool fallbackBuilt = false;
    int32_t rebuildDepth = 0;
};
FontSystemState gFontSystem;
// Kept outside the record that cleanup resets: a count that fell back to zero could match the
// generation of faces from an earlier start.
uint32_t gFontSystemGeneration = 0;

// FreeType's allocations go through the engine allocator, 16-byte aligned.
void* FontAlloc(FT_Memory, long size)
{
    return size > 0 ? TOLVA_MALLOC_ALIGNED(kMemFont, size_t(size), 16) : nullptr;
}
void FontFree(FT_Memory, void* block)
{
    if (block != nullptr)
        TOLVA_FREE(kMemFont, block);
}
void* FontRealloc(FT_Memory, long, long newSize, void* block)
{
    return TOLVA_REALLOC_ALIGNED(kMemFont, block, size_t(newSize), 16);
}

const char* const kFallbackFontNames[] = {"Arial",   "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                          "Gulim",   "Malgun Gothic",    "MS Gothic",      "Nirmala UI"};
} // namespace

void InitializeFontSystem()
{
    // A repeated call after a success changes nothing, so the generation stays put and open faces
    // remain current.
    if (gFontSystem.initialised)
        return;
    ++gFontSystemGeneration;
    // The library keeps a pointer to this block but does not own it, so it is freed here on
    // failure and in CleanupFontSystem otherwise.
    FT_Memory memory = static_cast<FT_Memory>(TOLVA_MALLOC_NULL(kMemFont, sizeof(*memory)));
    if (memory == nullptr)
    {
        LogMessage("FT_Init_FreeType: cannot allocate memory manager", 0, "", __LINE__, kLogError);
        LogMessage("Could not initialize FreeType", 0, "", __LINE__, kLogError);
    }
    else
    {
        memory->user = nullptr;
        memory->alloc = &FontAlloc;
        memory->free = &FontFree;
        memory->realloc = &FontRealloc;
        if (FT_New_Library(memory, &gFontSystem.library) != 0)
        {
            gFontSystem.library = nullptr;
            TOLVA_FREE(kMemFont, memory);
            LogMessage("Could not initialize FreeType", 0, "", __LINE__, kLogError);
        }
        else
        {
            // FT_New_Library gives a library without modules; without this call no font format
            // could be opened.
            FT_Add_Default_Modules(gFontSystem.library);
            gFontSystem.memory = memory;
            gFontSystem.initialised = true;
        }
    }
    // Reached whether or not FreeType started, since the field name conversion does not depend on
    // it.
    RegisterFieldNameConversion("CharacterInfo", "width", "advance");
}

void CleanupFontSystem()
{
    ReleaseConvertedGlyphBitmap();
    if (gFontSystem.initialised)
    {
        // Raised on stopping as well as on starting, so faces count as outdated as soon as the
        // library goes. Start, stop, start takes the counter from 0 to 1, 2 and 3.
        ++gFontSystemGeneration;
        // This also destroys faces that are still open, and it frees through the memory record,
        // which therefore has to be released after it.
        FT_Done_Library(gFontSystem.library);
        TOLVA_FREE(kMemFont, gFontSystem.memory);
    }
    gFontSystem = FontSystemState();
}

uint32_t GetFontSystemGeneration() { return gFontSystemGeneration; }
bool IsFontSystemInitialized() { return gFontSystem.initialised; }
void* GetFreeTypeLibrary() { return gFontSystem.library; }

const std::vector<core::string>& GetSystemFallbackFontNames()
{
    if (!gFontSystem.fallbackBuilt)
    {
        // The list is built once: a platform installed after the first call adds no names until
        // cleanup has emptied the record.
        gFontSystem.fallbackBuilt = true;
        for (const char* name : kFallbackFontNames)
            gFontSystem.fallbackNames.emplace_back(name, kMemFont);
        if (const char* const* platform = GetFontPlatform().GetPlatformFallbackFontNames())
            for (; *platform != nullptr; ++platform)
                gFontSystem.fallbackNames.emplace_back(*platform, kMemFont);
        gFontSystem.fallbackNames.emplace_back("LastResort", kMemFont);
    }
    return gFontSystem.fallbackNames;
}

void* OpenFaceFromFile(const char* path, int32_t faceIndex)
{
    if (gFontSystem.library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(gFontSystem.library, path, faceIndex, &face) != 0)
        return nullptr;
    return face;
}

void* OpenFaceFromMemory(const void* bytes, size_t size, int32_t faceIndex)
{
    // FT_Long has 32 bits on some platforms, where a larger size would turn negative in the cast
    // below.
    if (gFontSystem.library == nullptr || size == 0 || size > size_t(INT32_MAX))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(gFontSystem.library, static_cast<const FT_Byte*>(bytes), FT_Long(size), faceIndex, &face) != 0)
        return nullptr;
    return face;
}

void CloseFace(void* face)
{
    // Once the library is gone its faces went with it, so a late close must not touch the pointer.
    if (face != nullptr && gFontSystem.library != nullptr)
        FT_Done_Face(static_cast<FT_Face>(face));
}

bool LookupSystemFontIndex(const core::string& name, uint32_t style, core::string& path, int32_t& faceIndex)
{
    // The match is exact in name, letter case and style: asking for bold does not fall back to a
    // regular face.
    auto it = gFontSystem.index.find(SystemFontKey(std::string(name.c_str(), name.size()), style));
    if (it == gFontSystem.index.end())
        return false;
    path = it->second.path;
    faceIndex = it->second.faceIndex;
    return true;
}

// Replaces an existing entry, unlike ScanSystemFontFile, which leaves it alone.
void EnterSystemFontIndex(const core::string& name, uint32_t style, const core::string& path, int32_t faceIndex)
{
    SystemFontEntry& entry = gFontSystem.index[SystemFontKey(std::string(name.c_str(), name.size()), style)];
    entry.path = path;
    entry.faceIndex = faceIndex;
}

void ScanSystemFontFile(const core::string& path)
{
    const std::string key(path.c_str(), path.size());
    // The path is recorded before the file is opened, so a file that fails to open is not tried
    // again until cleanup.
    if (!gFontSystem.scannedFiles.insert(key).second)
        return;
    // The real count is known only from an opened face. Starting at 1 lets index 0 through; a
    // collection of four then runs on to index 3.
    FT_Long faceCount = 1;
    for (FT_Long i = 0; i < faceCount; ++i)
    {
        FT_Face face = static_cast<FT_Face>(OpenFaceFromFile(path.c_str(), int32_t(i)));
        if (face == nullptr)
            break;
        faceCount = face->num_faces;
        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && face->family_name != nullptr)
        {
            // Bit 0 is bold and bit 1 italic, so a bold italic face is entered under style 3.
            uint32_t style = 0;
            if (face->style_flags & FT_STYLE_FLAG_BOLD)
                style |= 1;
            if (face->style_flags & FT_STYLE_FLAG_ITALIC)
                style |= 2;
            const SystemFontKey entryKey(face->family_name, style);
            // The first face found for a key wins, and an entry made earlier by
            // EnterSystemFontIndex stays, even one with an empty path.
            if (gFontSystem.index.find(entryKey) == gFontSystem.index.end())
                gFontSystem.index[entryKey] = SystemFontEntry{path, int32_t(i)};
        }
        CloseFace(face);
    }
}

namespace
{
bool gFontUpdatesThroughCPUCopy = false;
}
bool FontTextureUpdatesThroughCPUCopy() { return gFontUpdatesThroughCPUCopy; }
void SetFontTextureUpdatesThroughCPUCopy(bool throughCPUCopy) { gFontUpdatesThroughCPUCopy = throughCPUCopy; }

int32_t& FontRebuildDepth() { return gFontSystem.rebuildDepth; }

// ---- Installed services.
namespace
{
IFontPlatform gNullFontPlatform;
// Never null, so callers use the getter's result unchecked. Installed objects are not owned here
// and must outlive their installation.
IFontPlatform* gFontPlatform = &gNullFontPlatform;
ITextScriptingCalls gNullTextScriptingCalls;
ITextScriptingCalls* gTextScriptingCalls = &gNullTextScriptingCalls;
TextMeshRegenerationFunction gRegeneration = nullptr;
} // namespace

IFontPlatform& GetFontPlatform() { return *gFontPlatform; }
void SetFontPlatform(IFontPlatform* platform) { gFontPlatform = platform != nullptr ? platform : &gNullFontPlatform; }
ITextScriptingCalls& GetTextScriptingCalls() { return *gTextScriptingCalls; }
void SetTextScriptingCalls(ITextScriptingCalls* calls) { gTextScriptingCalls = calls != nullptr ? calls : &gNullTextScriptingCalls; }
void SetTextMeshRegenerationFunction(TextMeshRegenerationFunction function) { gRegeneration = function; }
void RegenerateTextMeshes()
{
    if (gRegeneration != nullptr)
        gRegeneration();
}
} // namespace TextRendering
