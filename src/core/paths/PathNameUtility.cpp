/*
 * Joins, splits, compares and rebases path text, working on the characters alone. Most functions
 * look only for '/', so paths with backslashes need converting first; RebasePath does this on its
 * own copies, then relies on PathStartsWith for the boundary test and on PathJoin for the
 * separator. Functions returning const char* point into the caller's buffer and live only as long
 * as it does.
 */
#include "core/paths/PathNameUtility.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"

PathString PathJoin(const PathString& a, const PathString& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b[0] == '/';
    PathString result;
    result.reserve(a.size() + b.size() + 1);
    result += a;
    // One of the two slashes is dropped: "a/" and "/b" give "a/b". Further slashes stay, so "a/"
    // and "//b" give "a//b".
    if (aSlash && bSlash)
        result.append(b.c_str() + 1, b.size() - 1);
    else
    {
        if (!aSlash && !bSlash)
            result += '/';
        result += b;
    }
    return result;
}

PathString PathAppendExtension(const PathString& path, const PathString& extension)
{
    if (extension.empty())
        return path;
    PathString result(path);
    result += '.';
    result += extension;
    return result;
}

PathString GetPathExtension(const PathString& path)
{
    // Counting i from size down to 1 and reading i - 1 keeps the unsigned index from wrapping,
    // also for an empty path. At the dot, i is already one past it: "a.tar.gz" gives "gz".
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        // A dot in a directory name is no extension: "v1.2/readme" gives an empty string.
        if (c == '/')
            break;
        if (c == '.')
            return path.substr(i);
    }
    return PathString();
}

PathString PathWithoutExtension(const PathString& path)
{
    const size_t dot = path.rfind('.');
    if (dot == PathString::npos)
        return path;
    const size_t slash = path.rfind('/');
    // The last dot belongs to a directory here, so nothing is cut.
    if (slash != PathString::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

PathString PathLastComponent(const PathString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == PathString::npos)
        return path;
    return path.substr(slash + 1);
}

PathString PathAfterFirstSlash(const PathString& path)
{
    const size_t slash = path.find('/');
    if (slash == PathString::npos)
        return PathString();
    return path.substr(slash + 1);
}

PathString StripLeadingSlash(const PathString& path)
{
    // A lone "/" and a path starting with "//" keep their slashes.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

PathString PathParent(const PathString& path)
{
    // Last character of the last component.
    size_t i = path.size();
    // Trailing slashes don't count as a component. For "a/b//" i goes from 5 to 3, then to 2 past
    // the "b", then to 1 past the slash, giving "a".
    while (i > 0 && path[i - 1] == '/')
        --i;
    if (i == 0)
        return PathString();
    // Separator before the last component.
    while (i > 0 && path[i - 1] != '/')
        --i;
    if (i == 0)
        return PathString();
    // Last non-separator before that separator.
    while (i > 0 && path[i - 1] == '/')
        --i;
    // Only slashes precede the last component, so the parent of "/a" is the root, not an empty
    // string.
    if (i == 0)
        return PathString("/");
    return path.substr(0, i);
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool mustBegin)
{
    if (path == nullptr || prefix == nullptr)
        return path;
    const char* rest = nullptr;
    if (mustBegin)
    {
        size_t i = 0;
        for (; i < prefixLength; ++i)
        {
            // The terminator test ends the loop before a path shorter than the prefix is read past
            // its end.
            if (path[i] == '\0' || path[i] != prefix[i])
                break;
        }
        if (i != prefixLength)
            return path;
        rest = path + prefixLength;
    }
    else
    {
        if (prefixLength == 0)
            rest = path;
        else
        {
            const size_t pathLength = strlen(path);
            // Adding to start, rather than subtracting prefixLength from pathLength, avoids
            // unsigned wrap when the prefix is the longer one.
            for (size_t start = 0; start + prefixLength <= pathLength; ++start)
            {
                if (memcmp(path + start, prefix, prefixLength) == 0)
                {
                    rest = path + start + prefixLength;
                    break;
                }
            }
        }
        if (rest == nullptr)
            return path;
    }
    // Also reached with an empty prefix, which therefore still strips leading slashes.
    while (*rest == '/')
        ++rest;
    return rest;
}

bool PathStartsWith(const PathString& path, const PathString& prefix)
{
    if (prefix.empty())
        return true;
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLowerAscii(path[i]) != ToLowerAscii(prefix[i]))
            return false;
    }
    // The characters match; now the match must end at a component. "data/x" lies below "data",
    // "database" does not. A prefix ending in '/' brings its own boundary.
    return path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

void ConvertBackslashesToSlashes(char* path)
{
    if (path == nullptr)
        return;
    for (; *path; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

void ConvertBackslashesToSlashesInString(PathString& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

PathString RebasePath(const PathString& path, const PathString& oldRoot, const PathString& newRoot, bool* ok)
{
    PathString p(path), from(oldRoot), to(newRoot);
    ConvertBackslashesToSlashesInString(p);
    ConvertBackslashesToSlashesInString(from);
    ConvertBackslashesToSlashesInString(to);
    // Cutting the old root's length off a path that is not below it would produce a path
    // somewhere unrelated; such a path is left where it is.
    if (!PathStartsWith(p, from))
    {
        ErrorStringMsg("Cannot rebase path '%s': it does not lie below '%s'", p.c_str(), from.c_str());
        if (ok)
            *ok = false;
        return p;
    }
    if (ok)
        *ok = true;
    // The remainder may or may not start with a slash, and PathJoin evens that out: "old/a" moved
    // from "old" or from "old/" to "new" gives "new/a" both times. A path equal to the old root
    // leaves an empty remainder and becomes the new root itself.
    return PathJoin(to, p.substr(from.size()));
}

const char* PathLastComponentOf(const char* path)
{
    if (path == nullptr)
        return nullptr;
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}
