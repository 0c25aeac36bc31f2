#pragma once
// Text operations on '/'-separated path strings. None of them touches storage.
#include <cstddef>
#include <cstdint>
#include "core/strings/String.h"

// The string type of path results (engine strings, label String).
typedef core::string PathString;

PathString PathJoin(const PathString& a, const PathString& b);
PathString PathAppendExtension(const PathString& path, const PathString& extension);
PathString GetPathExtension(const PathString& path);
PathString PathWithoutExtension(const PathString& path);
PathString PathLastComponent(const PathString& path);
PathString PathAfterFirstSlash(const PathString& path);
PathString StripLeadingSlash(const PathString& path);
PathString PathParent(const PathString& path);

// The part of `path` after its last '/' (or, in a path without one, its last '\\'), pointing
// into `path`; null for null.
const char* PathLastComponentOf(const char* path);

// Skips `prefix` (prefixLength bytes) in `path` and any '/' after it. With mustBegin the
// path has to start with the prefix; otherwise the prefix is searched anywhere. The result
// points into `path`; it is `path` itself when the prefix was not found.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool mustBegin);

// ASCII-case-insensitive prefix test that only matches at a component boundary.
bool PathStartsWith(const PathString& path, const PathString& prefix);

void ConvertBackslashesToSlashes(char* path);
void ConvertBackslashesToSlashesInString(PathString& path);

// Moves `path` from below `oldRoot` to below `newRoot`. A path that does not lie below the
// old root is not rebased: an error is logged and the path comes back unchanged (with
// slashes converted); `ok`, when given, tells which happened.
PathString RebasePath(const PathString& path, const PathString& oldRoot, const PathString& newRoot, bool* ok = nullptr);

// File times are 100 ns ticks since 0001-01-01.
inline constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;
inline constexpr int64_t UnixTimeToTicks(int64_t seconds) { return seconds * 10000000LL + kTicksAtUnixEpoch; }
