#pragma once
// What the font code needs of higher libraries, as small interfaces they install at
// start-up: the platform's installed fonts (the shell), the managed notice that a font's
// texture was rebuilt (the scripting layer), and the regeneration of the text meshes that
// follows a rebuild (the text mesh generator). Until one is installed its Null answers:
// no font file, no fallback name, no call.
#include <cstdint>

#include "core/strings/String.h"

namespace TextRendering
{
class Font;

// An installed font that matches a family: its full, family and style names, its file
// (empty when nothing matches) and its bold and italic flags.
struct PlatformFontRecord
{
    core::string fullName;
    core::string familyName;
    core::string styleName;
    core::string path;
    bool bold = false;
    bool italic = false;
};

class IFontPlatform
{
public:
    virtual ~IFontPlatform() = default;
    // Null-terminated family names the platform falls back to, in order; null for none.
    virtual const char* const* GetPlatformFallbackFontNames() { return nullptr; }
    virtual PlatformFontRecord FindPlatformFont(const char* familyName, bool bold, bool italic)
    {
        (void)familyName, (void)bold, (void)italic;
        return PlatformFontRecord();
    }
};
IFontPlatform& GetFontPlatform();
// Null restores the Null platform.
void SetFontPlatform(IFontPlatform* platform);

class ITextScriptingCalls
{
public:
    virtual ~ITextScriptingCalls() = default;
    // Calls the managed "InvokeTextureRebuilt_Internal" with the font's wrapper, when it has
    // one. The font may be gone afterwards.
    virtual void InvokeFontTextureRebuilt(Font& font) { (void)font; }
    // Calls the managed static "SendWillRenderCanvases" of the UI module's Canvas; a managed
    // exception is logged.
    virtual void SendWillRenderCanvases() {}
};
ITextScriptingCalls& GetTextScriptingCalls();
void SetTextScriptingCalls(ITextScriptingCalls* calls);

// Flushes the text-mesh generator cache and regenerates every TextMesh; nothing until the
// generator installs it.
typedef void (*TextMeshRegenerationFunction)();
void SetTextMeshRegenerationFunction(TextMeshRegenerationFunction function);
void RegenerateTextMeshes();
} // namespace TextRendering
