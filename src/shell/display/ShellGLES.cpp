/*
 * The first ShellGL call resolves each listed entry by its own name; later calls return that same
 * table.
 */
#include "shell/display/ShellGLES.h"

const GLEntryPointsGLES& ShellGL()
{
    static const GLEntryPointsGLES table = [] {
        GLEntryPointsGLES out;
#define TOLVA_SHELL_RESOLVE_ENTRY(name, type, core) out.name = reinterpret_cast<type>(ResolveGLEntryPoint(#name));
        TOLVA_GLES_ENTRY_POINTS(TOLVA_SHELL_RESOLVE_ENTRY)
#undef TOLVA_SHELL_RESOLVE_ENTRY
        return out;
    }();
    return table;
}
