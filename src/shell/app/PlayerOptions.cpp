/*
 * Turns the argument list into a PlayerOptions record, or into a message that says why the run
 * does not go ahead. A table pairs each option name with its kind and a store function; the parser
 * looks the name up, takes the next argument if the kind allows one, and lets the store function
 * check and keep it. Options that depend on each other are checked after the last argument, so
 * their order on the command line does not matter. Values are stored as they are read, so a
 * refused run can leave the record partly filled.
 */
#include "shell/app/PlayerOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/config/CommandLine.h"

namespace
{
enum ValueKind
{
    // Never takes the next argument: in "-windowed 1" the "1" is then looked up as an option and
    // refused as unknown.
    kSwitch,
    kValue,
    // A value when the next argument is one (the engine's debug allocator).
    kOptionalValue,
};

struct OptionRow
{
    const char* name;
    ValueKind kind;
    // Checks and stores the value (null for switches); false with `message` set refuses it.
    bool (*store)(const char* value, PlayerOptions& out, std::string& message);
};

// Always answers false, so a store function can refuse and return in one statement. The parser
// adds the usage line afterwards.
bool Refuse(std::string& message, const char* option, const char* what, const char* value)
{
    message = std::string("tolva-player: -") + option + " takes " + what + ", not '" + value + "'\n";
    return false;
}

bool StoreFrames(const char* value, PlayerOptions& out, std::string& message)
{
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    const long parsed = std::strtol(value, &end, 10);
    // No digits at all leave end at the start, and trailing text such as "12x" leaves it before
    // the terminator; both are refused.
    if (end == value || *end != '\0' || errno != 0 || parsed < 0 || parsed > 1000000)
        return Refuse(message, "frames", "a count from 0 to 1000000", value);
    out.frames = int32_t(parsed);
    return true;
}

bool StoreFixedFrameTime(const char* value, PlayerOptions& out, std::string& message)
{
    char* end = nullptr;
    const double parsed = std::strtod(value, &end);
    // strtod also reads "nan" and "inf". A NaN makes both range comparisons false, so only the
    // isfinite test stops it.
    if (end == value || *end != '\0' || !std::isfinite(parsed) || parsed <= 0 || parsed > 10)
        return Refuse(message, "fixed-frame-time", "seconds above 0 and at most 10", value);
    out.test.fixedFrameTime = parsed;
    return true;
}

bool StoreRandomSeed(const char* value, PlayerOptions& out, std::string& message)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(value, &end, 10);
    // strtoull accepts a minus sign and wraps the result: "-18446744073709551615" would come out
    // as 1. Requiring a digit first refuses signs and leading spaces.
    if (end == value || *end != '\0' || errno != 0 || !std::isdigit(static_cast<unsigned char>(value[0])) || parsed > UINT32_MAX)
        return Refuse(message, "random-seed", "a whole number from 0 to 4294967295", value);
    out.test.randomSeed = uint32_t(parsed);
    // Seed 0 is a valid choice, so a flag tells it apart from no seed given.
    out.test.hasRandomSeed = true;
    return true;
}

bool StoreTraceObjects(const char* value, PlayerOptions& out, std::string& message)
{
    std::vector<std::string> names;
    const char* start = value;
    // The terminator counts as a separator too, so the last name is handled like the others and
    // the loop ends inside its body.
    for (const char* p = value;; ++p)
    {
        if (*p != ',' && *p != '\0')
            continue;
        // An empty name is refused wherever it stands, as in "a,,b" or "a,".
        if (p == start)
            return Refuse(message, "trace-objects", "game object names separated by commas", value);
        names.emplace_back(start, p);
        if (*p == '\0')
            break;
        start = p + 1;
    }
    // Names are added only once the whole list has passed, and a repeated option extends the
    // earlier list instead of replacing it.
    out.test.traceObjects.insert(out.test.traceObjects.end(), names.begin(), names.end());
    return true;
}

// A frame number from 1 to 1000000 at `p`; `end` is left after it.
bool ParseFrameNumber(const char* p, const char*& end, uint64_t& out)
{
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    char* after = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(p, &after, 10);
    if (errno != 0 || parsed < 1 || parsed > 1000000)
        return false;
    // Set on success only, so a caller's position stays put when the number is refused.
    end = after;
    out = parsed;
    return true;
}

// "N,A-B,...": frame numbers and ranges of them, first to last.
bool StoreCaptureFrameList(const char* value, PlayerOptions& out, std::string& message)
{
    std::vector<FrameRange> ranges;
    for (const char* p = value;; ++p)
    {
        FrameRange range;
        // The position is passed both by value and by reference; the function reads from its own
        // copy, so moving the caller's is fine.
        bool read = ParseFrameNumber(p, p, range.first);
        // A single number becomes a range of one frame: "5,10-20" gives 5 to 5 and 10 to 20.
        range.last = range.first;
        if (read && *p == '-')
            read = ParseFrameNumber(p + 1, p, range.last);
        // Refuses backward ranges such as "20-10" as well as stray text. A trailing comma fails on
        // the next pass, where no digit follows.
        if (!read || range.last < range.first || (*p != ',' && *p != '\0'))
            return Refuse(message, "capture-frame-list", "frame numbers from 1 to 1000000 and ranges a-b separated by commas", value);
        ranges.push_back(range);
        if (*p == '\0')
            break;
    }
    out.test.captureFrameList.insert(out.test.captureFrameList.end(), ranges.begin(), ranges.end());
    return true;
}

// "R,G,B": three values 0 to 255.
bool StoreClearColor(const char* value, PlayerOptions& out, std::string& message)
{
    int32_t channels[3] = {};
    const char* p = value;
    for (int32_t i = 0; i < 3; ++i)
    {
        char* end = nullptr;
        errno = 0;
        const long parsed = std::strtol(p, &end, 10);
        // The first two numbers must end at a comma and the third at the terminator, so "1,2" and
        // "1,2,3,4" are both refused.
        const char expected = i < 2 ? ',' : '\0';
        if (end == p || *end != expected || errno != 0 || parsed < 0 || parsed > 255 || !std::isdigit(static_cast<unsigned char>(*p)))
            return Refuse(message, "clear-color", "three values from 0 to 255 separated by commas", value);
        channels[i] = int32_t(parsed);
        p = end + 1;
    }
    out.test.clearColor = {channels[0], channels[1], channels[2]};
    out.test.hasClearColor = true;
    return true;
}

// Empty arguments never reach here: they are not values.
bool StoreDataFolder(const char* value, PlayerOptions& out, std::string&)
{
    out.dataFolder = value;
    return true;
}

// The field is a template argument, so each path option gets a plain function pointer that fits
// the table. The path is kept as given, with no check that it exists.
template<std::string PlayerTestOptions::*Field>
bool StoreTestPath(const char* value, PlayerOptions& out, std::string&)
{
    out.test.*Field = value;
    return true;
}

// Accepts options this parser only has to recognise; a value given with one is consumed and
// dropped here.
bool NoStore(const char*, PlayerOptions&, std::string&)
{
    return true;
}

// Names stand without their dash. The switch lambdas return the assignment itself, which is true
// and so counts as accepted.
const OptionRow kOptions[] = {
    {"data", kValue, &StoreDataFolder},
    {"frames", kValue, &StoreFrames},
    {"batchmode", kSwitch, [](const char*, PlayerOptions& out, std::string&) { return out.batchmode = true; }},
    {"null-gfx-device", kSwitch, [](const char*, PlayerOptions& out, std::string&) { return out.nullGfxDevice = true; }},
    {"windowed", kSwitch, [](const char*, PlayerOptions& out, std::string&) { return out.windowed = true; }},
    {"fixed-frame-time", kValue, &StoreFixedFrameTime},
    {"random-seed", kValue, &StoreRandomSeed},
    {"input-script", kValue, &StoreTestPath<&PlayerTestOptions::inputScript>},
    {"trace", kValue, &StoreTestPath<&PlayerTestOptions::trace>},
    {"trace-objects", kValue, &StoreTraceObjects},
    {"capture-frames", kValue, &StoreTestPath<&PlayerTestOptions::captureFrames>},
    {"capture-window", kValue, &StoreTestPath<&PlayerTestOptions::captureWindow>},
    {"capture-frame-list", kValue, &StoreCaptureFrameList},
    {"capture-audio", kValue, &StoreTestPath<&PlayerTestOptions::captureAudio>},
    {"clear-color", kValue, &StoreClearColor},
    // The engine's own switches, read where they take effect.
    {"force-gfx-direct", kSwitch, &NoStore},
    {"force-gfx-st", kSwitch, &NoStore},
    {"force-gfx-mt", kSwitch, &NoStore},
    {"automated", kSwitch, &NoStore},
    {"runTests", kSwitch, &NoStore},
    {"stackTraceLogType", kValue, &NoStore},
    {"debugallocator", kOptionalValue, &NoStore},
};

// Ignores case but needs the whole name after exactly one dash: "-BatchMode" is found, "-frame"
// and "--frames" are not.
const OptionRow* FindOption(const char* argument)
{
    if (argument[0] != '-' || argument[1] == '\0')
        return nullptr;
    for (const OptionRow& row : kOptions)
        if (strcasecmp(argument + 1, row.name) == 0)
            return &row;
    return nullptr;
}
} // namespace

PlayerOptionsStatus ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& message)
{
    const std::string usage = std::string(kPlayerUsageLine) + "\n";
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)
        {
            message = usage;
            return kPlayerOptionsHelp;
        }
        const OptionRow* row = FindOption(argument);
        if (row == nullptr)
        {
            message = std::string("tolva-player: unknown option '") + argument + "'\n" + usage;
            return kPlayerOptionsRefused;
        }
        const char* value = nullptr;
        // The count is tested first so that the last option never looks past the end of the
        // arguments.
        const bool hasValue = i + 1 < argc && IsCommandLineValue(argv[i + 1]);
        if (row->kind == kValue && !hasValue)
        {
            message = std::string("tolva-player: ") + argument + " needs a value\n" + usage;
            return kPlayerOptionsRefused;
        }
        // Stepping the index here keeps the loop from reading the value as an option. An optional
        // value that is absent reaches the store function as null.
        if (row->kind != kSwitch && hasValue)
            value = argv[++i];
        if (!row->store(value, out, message))
        {
            message += usage;
            return kPlayerOptionsRefused;
        }
    }
    // Runs after the loop so that -trace may come before or after -trace-objects.
    if (!out.test.traceObjects.empty() && out.test.trace.empty())
    {
        message = "tolva-player: -trace-objects needs -trace <file>\n" + usage;
        return kPlayerOptionsRefused;
    }
    if (!out.test.captureFrameList.empty() && out.test.captureFrames.empty() && out.test.captureWindow.empty())
    {
        message = "tolva-player: -capture-frame-list needs -capture-frames <dir> or -capture-window <dir>\n" + usage;
        return kPlayerOptionsRefused;
    }
    return kPlayerOptionsRun;
}
