#pragma once
// Conversions between engine strings and the platform's strings, which always hold valid
// UTF-8: text that is null or not valid UTF-8 becomes the empty string.
#include <string>

#include "core/strings/String.h"

std::string PlatformStringFromUTF8OrEmpty(const char* text);
std::string EngineStringToPlatformString(const core::string& text);
core::string PlatformStringToEngineString(const std::string& text);
bool IsValidUTF8(const char* text, size_t length);
