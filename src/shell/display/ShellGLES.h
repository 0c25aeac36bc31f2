#pragma once
// The shell's GL functions: the back end's table of GL entry points, filled once by name from
// the GL library the program links (the shell calls GL without the back end's device).
#include "gles/GLEntryPointsGLES.h"

const GLEntryPointsGLES& ShellGL();
