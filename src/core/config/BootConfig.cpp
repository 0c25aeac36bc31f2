/*
 * Holds start-up settings as a linked list of keys, each with its own list of text values, filled
 * from a file and then from the command line. Values in the file add up under their key, while a
 * command-line option first empties its key and then collects the arguments after it, so the
 * command line wins. Key lookups ignore case and walk the list from the front. All names and
 * values are copied, and the texts handed out belong to the config.
 */
#include "core/config/BootConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"

namespace
{
// A boot.config is a few lines; anything this large is not one.
constexpr long kMaxBootConfigFileSize = 16 * 1024 * 1024;
// Includes the terminator: a file of 1999 bytes still fits the stack buffer, one of 2000 goes to
// the heap.
constexpr size_t kStackBufferSize = 2000;

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Any white space other than space and tab ends a line.
bool IsLineBreak(char c) { return IsWhiteSpace(c) && !IsSpaceOrTab(c); }

// The source need not be terminated, so slices of a larger text can be passed. The caller frees
// the result with std::free; it is null if the allocation fails.
char* CopyText(const char* text, size_t length)
{
    char* p = static_cast<char*>(std::malloc(length + 1));
    if (p == nullptr)
        return nullptr;
    std::memcpy(p, text, length);
    p[length] = 0;
    return p;
}
}

struct BootConfig::ValueNode
{
    ValueNode* next;
    char* text;
};

// firstValue and lastValue are either both null or both set. Both null means a key that is present
// without a value.
struct BootConfig::KeyNode
{
    KeyNode* next;
    char* name;
    size_t nameLength;
    ValueNode* firstValue;
    ValueNode* lastValue;
};

BootConfig::BootConfig() : m_First(nullptr), m_Last(nullptr) {}

BootConfig::~BootConfig() { Clear(); }

void BootConfig::Clear()
{
    KeyNode* k = m_First;
    while (k)
    {
        KeyNode* next = k->next;
        ClearValues(k);
        std::free(k->name);
        std::free(k);
        k = next;
    }
    m_First = m_Last = nullptr;
}

// The key itself stays in the list, so it keeps its place and HasKey still finds it.
void BootConfig::ClearValues(KeyNode* key)
{
    ValueNode* v = key->firstValue;
    while (v)
    {
        ValueNode* next = v->next;
        std::free(v->text);
        std::free(v);
        v = next;
    }
    key->firstValue = key->lastValue = nullptr;
}

BootConfig::KeyNode* BootConfig::FindKey(const char* key, size_t length) const
{
    for (KeyNode* k = m_First; k; k = k->next)
        if (EqualsIgnoreCase(std::string_view(k->name, k->nameLength), std::string_view(key, length)))
            return k;
    return nullptr;
}

// An existing key keeps its first spelling: adding "Foo" and then "foo" gives one node named
// "Foo". Null means an allocation failed, and the list is then unchanged.
BootConfig::KeyNode* BootConfig::FindOrAddKey(const char* key, size_t length)
{
    if (KeyNode* k = FindKey(key, length))
        return k;
    KeyNode* k = static_cast<KeyNode*>(std::malloc(sizeof(KeyNode)));
    char* name = CopyText(key, length);
    // Either allocation may have failed; std::free accepts null, so both can be released without
    // further tests.
    if (k == nullptr || name == nullptr)
    {
        std::free(k);
        std::free(name);
        return nullptr;
    }
    k->next = nullptr;
    k->name = name;
    k->nameLength = length;
    k->firstValue = k->lastValue = nullptr;
    if (m_Last)
        m_Last->next = k;
    else
        m_First = k;
    m_Last = k;
    return k;
}

void BootConfig::AppendValue(KeyNode* key, const char* value, size_t length)
{
    ValueNode* v = static_cast<ValueNode*>(std::malloc(sizeof(ValueNode)));
    char* text = CopyText(value, length);
    // On failure the value is dropped and the key keeps the values it had.
    if (v == nullptr || text == nullptr)
    {
        std::free(v);
        std::free(text);
        return;
    }
    v->next = nullptr;
    v->text = text;
    if (key->lastValue)
        key->lastValue->next = v;
    else
        key->firstValue = v;
    key->lastValue = v;
}

// Adds to the values already there. A null value only makes sure the key exists.
void BootConfig::Append(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    KeyNode* k = FindOrAddKey(key, std::strlen(key));
    if (k && value)
        AppendValue(k, value, std::strlen(value));
}

// Replaces all values of the key; a null value leaves it present but bare. The value must not
// point into the key's own texts, because they are freed before it is copied.
void BootConfig::Set(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    KeyNode* k = FindOrAddKey(key, std::strlen(key));
    if (k == nullptr)
        return;
    ClearValues(k);
    if (value)
        AppendValue(k, value, std::strlen(value));
}

bool BootConfig::HasKey(const char* key) const
{
    return key && FindKey(key, std::strlen(key)) != nullptr;
}

// Null stands for a missing key, a key without values and an index past the end alike. With values
// "a" and "b", index 1 gives "b" and index 2 gives null. The pointer lasts until the key's values
// are cleared.
const char* BootConfig::GetValue(const char* key, size_t index) const
{
    if (key == nullptr)
        return nullptr;
    KeyNode* k = FindKey(key, std::strlen(key));
    if (k == nullptr)
        return nullptr;
    ValueNode* v = k->firstValue;
    for (; v && index > 0; --index)
        v = v->next;
    return v ? v->text : nullptr;
}

// A bare key and a missing one both give 0; HasKey tells them apart.
size_t BootConfig::GetValueCount(const char* key) const
{
    KeyNode* k = key ? FindKey(key, std::strlen(key)) : nullptr;
    size_t n = 0;
    for (ValueNode* v = k ? k->firstValue : nullptr; v; v = v->next)
        ++n;
    return n;
}

size_t BootConfig::GetKeyCount() const
{
    size_t n = 0;
    for (KeyNode* k = m_First; k; k = k->next)
        ++n;
    return n;
}

// Keys come in the order they were first added. Each call walks from the front, so visiting all
// keys by index takes quadratic time.
const char* BootConfig::GetKeyAt(size_t index) const
{
    KeyNode* k = m_First;
    for (; k && index > 0; --index)
        k = k->next;
    return k ? k->name : nullptr;
}

// Null reads as true, which lets a bare key act as a switch. GetValue also gives null for a
// missing key, so a caller has to check for the key first. Unrecognised text gives the default.
bool BootConfig::ParseBool(const char* value, bool defaultValue)
{
    if (value == nullptr)
        return true;
    if (EqualsIgnoreCase(value, "true") || EqualsIgnoreCase(value, "yes") || EqualsIgnoreCase(value, "1"))
        return true;
    if (EqualsIgnoreCase(value, "false") || EqualsIgnoreCase(value, "no") || EqualsIgnoreCase(value, "0"))
        return false;
    return defaultValue;
}

void BootConfig::Init(const char* const* args, size_t count)
{
    if (args == nullptr)
        return;
    // Values that come before the first option are filed under this initial key.
    const char* current = "";
    for (size_t i = 0; i < count; ++i)
    {
        const char* arg = args[i];
        // Empty arguments must be skipped, as arg + 1 below would point past their terminator.
        if (arg == nullptr || arg[0] == 0)
            continue;
        if (IsCommandLineValue(arg))
            Append(current, arg);
        else
        {
            current = arg + 1;
            // Emptying the key discards values from the file and from an earlier use of the same
            // option, so the last use counts.
            Set(current, nullptr);
        }
    }
}

// Reads one item per line and appends, so repeated keys gather values. For the lines "a = 1", "b"
// and "a=2", key a ends with "1" and "2", and b is present without a value.
void BootConfig::ParseText(const char* text)
{
    if (text == nullptr)
        return;
    const char* p = text;
    for (;;)
    {
        while (IsWhiteSpace(*p))
            ++p;
        if (*p == 0)
            return;
        const char* keyStart = p;
        // Blanks inside a key are kept and only those at its end are trimmed: "my key = x" gives
        // the key "my key".
        while (*p && *p != '=' && !IsLineBreak(*p))
            ++p;
        const char* keyEnd = p;
        while (keyEnd > keyStart && IsSpaceOrTab(keyEnd[-1]))
            --keyEnd;
        KeyNode* key = FindOrAddKey(keyStart, size_t(keyEnd - keyStart));
        if (*p != '=')
        {
            // A key with nothing after it stands alone, without a value; the next line is
            // its own item.
            continue;
        }
        ++p;
        // Skips only spaces and tabs. Skipping line breaks too would make "a=" take the next line
        // as its value; as it is, a gets an empty value.
        while (IsSpaceOrTab(*p))
            ++p;
        const char* valueStart = p;
        // The value runs to the end of the line, so "a=b=c" gives "b=c".
        while (*p && !IsLineBreak(*p))
            ++p;
        const char* valueEnd = p;
        while (valueEnd > valueStart && IsSpaceOrTab(valueEnd[-1]))
            --valueEnd;
        // If the key could not be allocated, its value has still been scanned past, so parsing
        // goes on at the next line.
        if (key)
            AppendValue(key, valueStart, size_t(valueEnd - valueStart));
    }
}

bool BootConfig::InitFromFile(const char* const* args, size_t count, const char* pathFormat, ...)
{
    va_list formatArgs;
    va_start(formatArgs, pathFormat);
    bool result = InitFromFileVA(args, count, pathFormat, formatArgs);
    va_end(formatArgs);
    return result;
}

// False means that no regular file could be opened under the path and that the arguments have not
// been applied; the caller must then call Init. Once such a file is open the result is true, even
// if its contents cannot be used.
bool BootConfig::InitFromFileVA(const char* const* args, size_t count, const char* pathFormat, va_list formatArgs)
{
    char path[4096];
    va_list copy;
    va_copy(copy, formatArgs);
    int n = vsnprintf(path, sizeof(path), pathFormat, copy);
    va_end(copy);
    // vsnprintf returns the full length wanted, so 4096 or more means the path was cut. It is
    // refused, as a shortened path could name another file.
    if (n < 0 || size_t(n) >= sizeof(path))
        return false;

    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    // A folder (or a device) of that name opens but is not a file to read: it counts as a
    // file that cannot be opened.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fclose(file);
        return false;
    }

    // Stays -1 if the seek fails, and ftell also reports failure as -1, so one test below covers
    // both.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size < 0 || size > kMaxBootConfigFileSize)
    {
        std::fclose(file);
        ErrorStringMsg("Boot config file '%s' could not be read (size %ld); using the command line only", path, size);
        Init(args, count);
        return true;
    }

    char stackBuffer[kStackBufferSize];
    char* buffer = stackBuffer;
    bool onHeap = size_t(size) + 1 > kStackBufferSize;
    if (onHeap)
        buffer = static_cast<char*>(TOLVA_MALLOC(kMemTempAlloc, size_t(size) + 1));
    size_t read = buffer ? std::fread(buffer, 1, size_t(size), file) : 0;
    std::fclose(file);
    if (buffer)
    {
        // Terminate at the number of bytes really read, which may be below the size measured. A
        // zero byte within the file ends parsing there.
        buffer[read] = 0;
        ParseText(buffer);
        if (onHeap)
            TOLVA_FREE(kMemTempAlloc, buffer);
    }
    // Must follow ParseText, or the file's values would be appended to those of the command line.
    Init(args, count);
    return true;
}

BootConfig& GetBootConfig()
{
    static BootConfig sConfig;
    return sConfig;
}

bool InitializeBootConfig(BootConfig& config, const char* bundlePath, int argc, const char* const* argv)
{
    const std::string dataFolder = std::string(bundlePath ? bundlePath : "") + "/Data";
    return InitializeBootConfigInDataFolder(config, dataFolder.c_str(), argc, argv);
}

bool InitializeBootConfigInDataFolder(BootConfig& config, const char* dataFolder, int argc, const char* const* argv)
{
    // Skips the program name: argc 3 leaves two arguments. With no arguments the pointer is null,
    // which Init ignores.
    const char* const* args = argc > 1 && argv ? argv + 1 : nullptr;
    size_t count = argc > 1 && argv ? size_t(argc - 1) : 0;
    if (config.InitFromFile(args, count, "%s/%s", dataFolder ? dataFolder : "", "boot.config"))
        return true;
    LogMessage("no boot config - using default values", 0, "", __LINE__, kLogModeScriptingWarning);
    // The failed file read left the arguments unapplied, so they are applied here.
    config.Init(args, count);
    return false;
}

const BootConfig::Parameter<bool>& GetWaitForNativeDebuggerParameter()
{
    // Built on the first call. GetBootConfig runs during that construction, so the config is
    // complete before the parameter and outlives it.
    static const BootConfig::Parameter<bool> sParameter(GetBootConfig(), "wait-for-native-debugger", false);
    return sParameter;
}

const BootConfig::Parameter<bool>& GetWaitForManagedDebuggerParameter()
{
    static const BootConfig::Parameter<bool> sParameter(GetBootConfig(), "wait-for-managed-debugger", false);
    return sParameter;
}
