/*
 * Translates the text library's font queries into calls to the system font functions and the
 * answers back into the library's own record type. The adapter keeps no state, so each query goes
 * to the system functions again.
 */
#include "shell/engine/ShellFontPlatform.h"

#include "apple/FontCatalog.h"
#include "shell/engine/PlatformServices.h"
#include "text/fonts/FontServices.h"

namespace
{
class ShellFontPlatform : public TextRendering::IFontPlatform
{
public:
    const char* const* GetPlatformFallbackFontNames() override { return GetSystemFontsForLanguage(); }
    TextRendering::PlatformFontRecord FindPlatformFont(const char* familyName, bool bold, bool italic) override
    {
        // The two styles travel differently: bold as a flag, italic as a trait mask that is 0 when
        // not wanted.
        const SystemFontRecord found = FindSystemFont(familyName, bold, italic ? kFontItalicTrait : 0u);
        TextRendering::PlatformFontRecord record;
        record.fullName = found.fontName;
        record.familyName = found.familyName;
        record.styleName = found.styleName;
        record.path = found.path;
        record.bold = found.bold;
        record.italic = found.italic;
        return record;
    }
};
ShellFontPlatform gFontPlatform;
} // namespace

void InstallShellFontPlatform() { TextRendering::SetFontPlatform(&gFontPlatform); }

void RemoveShellFontPlatform()
{
    // A font platform installed by someone else in the meantime is left alone.
    if (&TextRendering::GetFontPlatform() == &gFontPlatform)
        TextRendering::SetFontPlatform(nullptr);
}
