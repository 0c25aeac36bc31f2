/*
 * Holds the engine's version text and turns such text into fields that can be compared. Parse
 * moves one cursor from left to right; the helpers advance it past what they accept, or log what
 * was expected and return false. The engine's own version goes through the same parser once and is
 * then kept for the life of the process.
 */
#include "core/init/EngineVersion.h"

#include "core/logging/Log.h"

namespace
{
const char kEngineVersionText[] = "2017.3.1f1 (fc1d3344e6ea)";
const char kEngineVersionNumber[] = "2017.3.1f1";

const char* kExpectedNumber = "number digit(0 - 9)";
const char* kExpectedSeparator = "separator (.)";
const char* kExpectedReleaseType = "release type(a|b|f|p|x)";

void ReportParseError(const char* expected, char got)
{
    ErrorStringMsg("Invalid version provided - %s or end of string expected, got %c", expected, got);
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal digits into value; a missing number (end of text) is 0. Wraps instead of
// overflowing on absurdly long digit runs.
bool ParseNumber(const char*& p, int32_t& value)
{
    value = 0;
    if (*p == '\0')
        return true;
    if (!IsDigit(*p))
    {
        ReportParseError(kExpectedNumber, *p);
        return false;
    }
    uint32_t v = 0;
    while (IsDigit(*p))
    {
        v = v * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// '.' then a number; both may be missing at the end of the text.
bool ParseSeparatedNumber(const char*& p, int32_t& value)
{
    value = 0;
    if (*p == '\0')
        return true;
    if (*p != '.')
    {
        ReportParseError(kExpectedSeparator, *p);
        return false;
    }
    // Text that ends right after the dot is accepted, so "2017." gives a minor of 0.
    ++p;
    return ParseNumber(p, value);
}

EngineVersion ParseCurrentVersion()
{
    EngineVersion v;
    v.Parse(kEngineVersionNumber);
    return v;
}

// Parsed by a static initialiser; GetCurrentEngineVersion also works before it has run.
struct CurrentVersionInitializer
{
    CurrentVersionInitializer() { GetCurrentEngineVersion(); }
};
CurrentVersionInitializer s_CurrentVersionInitializer;
} // namespace

const char* EngineVersion::Parse(const char* text)
{
    *this = EngineVersion();
    const char* p = text;
    if (!ParseNumber(p, major))
        return nullptr;
    if (!ParseSeparatedNumber(p, minor))
        return nullptr;
    if (!ParseSeparatedNumber(p, patch))
        return nullptr;

    switch (*p)
    {
    // Text without a release type counts as final: "2017.3" gives 2017, 3, 0, kFinal and revision
    // 0.
    case '\0': releaseType = kFinal; return p;
    case 'a': case 'A': releaseType = kAlpha; break;
    case 'b': case 'B': releaseType = kBeta; break;
    case 'f': case 'F': releaseType = kFinal; break;
    case 'p': case 'P': releaseType = kPatch; break;
    case 'x': case 'X': releaseType = kExperimental; return p;
    default:
        ReportParseError(kExpectedReleaseType, *p);
        return nullptr;
    }
    ++p;
    // The revision may be missing, as in "2017.3.1f", and is then 0. Text after the digits is not
    // checked; the returned position lets the caller look at it.
    if (!ParseNumber(p, revision))
        return nullptr;
    return p;
}

bool EngineVersion::operator<(const EngineVersion& o) const
{
    if (major != o.major) return major < o.major;
    if (minor != o.minor) return minor < o.minor;
    if (patch != o.patch) return patch < o.patch;
    // The enum's numeric values set the order, so 2017.3.1b9 sorts before 2017.3.1f1: the type
    // decides before the revision is looked at.
    if (releaseType != o.releaseType) return releaseType < o.releaseType;
    return revision < o.revision;
}

const char* GetEngineVersionText()
{
    return kEngineVersionText;
}

const EngineVersion& GetCurrentEngineVersion()
{
    // A local static is built on the first call, so a caller in another unit's static initialiser
    // gets a parsed version whatever the start order.
    static const EngineVersion s_Version = ParseCurrentVersion();
    return s_Version;
}
