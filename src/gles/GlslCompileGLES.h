#pragma once
// Compiling and linking the stage texts of a GLSL program, with the edits this device needs
// first: a default float precision for fragment texts on OpenGL ES, a define on Adreno GPUs,
// the external-image extension line dropped from NVIDIA vertex texts without vertex texture
// units, and vertex texture fetch refused where there are no such units. Every program is
// compiled from its texts at run time; no program binary is read or written.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The leading directives, comments and white space of a text, and the rest from its first
// line of ordinary code. A block comment inside a directive line ends the preamble after it.
std::pair<std::string, std::string> SplitShaderPreamble(std::string_view text);

// "#define TOLVA_ADRENO_ES3 1\n" inserted after the preamble.
std::string AddAdrenoDefine(std::string_view text);

// Compiles a fragment text (status not checked), adding a float precision on OpenGL ES levels
// when the text has none.
uint32_t CompileFragmentShaderGLES(const char* text);

// Empty or null texts are absent stages. On success the linked program and the vertex
// channels it reads are stored; on failure no program is left behind and outProgram is the
// invalid name. A stage the device cannot run fails without a log.
bool CompileAndLinkGlslProgram(uint32_t& outProgram, const char* vertex, const char* fragment, const char* geometry,
                               const char* hull, const char* domain, uint32_t& outChannelMask);
