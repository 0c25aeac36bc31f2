#pragma once
// The texts of the web request module that more than one class uses, and the reading of the
// charset parameter of a content type.
#include "cilnat/System/String.h"

namespace api::web
{
// URLs that name local files; compared ignoring case.
inline constexpr const char* kFileScheme = "file://";
// Filled with the charset name and the class library's message.
inline constexpr const char* kUnknownCharsetWarning =
    "The response's charset '{0}' is not supported, decoding the text as UTF-8 instead: {1}";

// Whether text starts with prefix, comparing ASCII letters without case.
bool StartsWithIgnoringCase(const System::String& text, const char* prefix);

// The charset parameter's value of a content type: the text after the first "=" that
// follows the parameter's name (found ignoring case), cut before a ";", trimmed of white
// space, then of quote characters, then of white space again. Null when the type is null
// or empty or names no charset.
cilnat::Ref<System::String> CharsetOf(cilnat::Ref<System::String> contentType);
} // namespace api::web
