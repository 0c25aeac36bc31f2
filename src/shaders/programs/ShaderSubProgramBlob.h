#pragma once
// One sub-program record of a shader's decompressed program data: a little-endian run of
// 32-bit words and padded strings holding a variant's program type, keywords, code, vertex
// channel bindings, parameters, constant buffers and resource bindings. The parser builds the
// in-memory sub-program from it; the writer is its inverse (the data builder and tests make
// records with it). Records are outside data: every size is checked against what is left.
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"

struct SerializedSubProgram;

// The oldest record version the parser accepts; structs follow a group's parameters after
// kShaderBlobStructsVersion, and texture bindings carry a multisampled word after
// kShaderBlobMultisampleVersion.
inline constexpr uint32_t kShaderBlobMinVersion = 201609011u;
inline constexpr uint32_t kShaderBlobStructsVersion = 201703279u;
inline constexpr uint32_t kShaderBlobMultisampleVersion = 201708219u;
// The version the writer stamps unless told otherwise.
inline constexpr uint32_t kShaderBlobCurrentVersion = 201806140u;

// The program type of the record [begin, end): 0 when it is shorter than 8 bytes or older
// than the oldest accepted version.
int32_t GetSubProgramBlobType(const uint8_t* begin, const uint8_t* end);

// A new sub-program (label Shader; free it with DeleteLabelled) built from the record, or
// null when the record is malformed. outCodeOffset receives the offset of the program code
// from begin as soon as the code is found to fit, also when a later read fails. Nothing is
// logged here: the caller reports failures.
SerializedSubProgram* ParseShaderSubProgramBlob(const uint8_t* begin, const uint8_t* end, int32_t& outCodeOffset);

// Appends the record of a sub-program (with its m_ProgramCode as the code) to output. Loose
// values form group 0, each constant buffer a later group; struct records are written only
// for versions that have them.
void WriteShaderSubProgramBlob(const SerializedSubProgram& program, dynamic_array<uint8_t>& output,
                               uint32_t version = kShaderBlobCurrentVersion);
