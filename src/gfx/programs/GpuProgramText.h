#pragma once
// Text routines that program reflection uses on names and program text, which come from
// shader data: array and struct-member names, and the blocks of a combined program text that
// belong to one stage symbol ("VERTEX", "FRAGMENT", ...).
#include <cstdint>
#include <string_view>

#include "core/strings/String.h"

// zeroIndex: the name (of the given length) ends in "[0]" and is at least 4 long. True for
// such names and for array sizes above 1.
bool IsArrayParameterName(const char* name, int32_t length, int32_t arraySize, bool* outZeroIndex);

// For a name like "lights[2].color": false when it holds no "]."; otherwise true, with the
// struct name, member name and element index, or with an error text when the name has nested
// arrays or an index that is not a number.
bool ParseStructMemberName(const char* name, core::string& outStructName, core::string& outMemberName,
                           int32_t& outElementIndex, core::string& outError);

// The concatenated bodies of the blocks opened by "#ifdef " and the symbol (the symbol must be
// followed by white space), with nested "#if" blocks kept inside; optionally the text outside
// those blocks. A block without its "#endif" ends the search.
core::string ExtractIfdefBlocks(const char* symbol, std::string_view source, core::string* outOutside);
