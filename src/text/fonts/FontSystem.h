#pragma once
// The process-wide state of the font system: the FreeType library (on the engine allocator,
// label "Font"), the index of installed font files by family and style, the fallback names
// and the nesting depth of texture-rebuilt notices. Main thread. FreeType's types stay in
// the sources; faces travel as opaque pointers.
#include <cstdint>
#include <vector>

#include "core/strings/String.h"

namespace TextRendering
{
// Start-up and shutdown hooks of the Font class.
void InitializeFontSystem();
void CleanupFontSystem();
bool IsFontSystemInitialized();
// Counts the starts of the font system: faces of an older one are gone.
uint32_t GetFontSystemGeneration();
// The library (an FT_Library), null when it did not start.
void* GetFreeTypeLibrary();

// "Arial", "Arial Unicode MS", ..., the platform's names, "LastResort"; built on first use.
const std::vector<core::string>& GetSystemFallbackFontNames();

// A face of a file or of bytes (an FT_Face), null on failure. The bytes must outlive it.
void* OpenFaceFromFile(const char* path, int32_t faceIndex);
void* OpenFaceFromMemory(const void* bytes, size_t size, int32_t faceIndex);
void CloseFace(void* face);

// The system font index: the file and face index of (family, style); false when the key is
// not entered. An entry with an empty path records that no file has it.
bool LookupSystemFontIndex(const core::string& name, uint32_t style, core::string& path, int32_t& faceIndex);
void EnterSystemFontIndex(const core::string& name, uint32_t style, const core::string& path, int32_t faceIndex);
// Enters every scalable face of a file once.
void ScanSystemFontFile(const core::string& path);

// Releases the bitmap glyphs of other depths are converted into.
void ReleaseConvertedGlyphBitmap();
// Bytes up to which the glyph texture's clearing buffer lives on the stack.
int32_t GetFontClearStackBytes();

// Whether glyphs are written into the texture's CPU copy, which is then applied, rather than
// straight to the GPU texture. The device layer's capability record has no such flag here,
// so the program that makes the device decides; off by default.
bool FontTextureUpdatesThroughCPUCopy();
void SetFontTextureUpdatesThroughCPUCopy(bool throughCPUCopy);

// Nesting of texture rebuilds: the outermost sends the managed notice.
int32_t& FontRebuildDepth();
} // namespace TextRendering
