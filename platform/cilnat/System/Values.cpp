// Math, Random, DateTime, TimeSpan and Guid of the class library.
#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Guid.h"
#include "cilnat/System/Math.h"
#include "cilnat/System/Random.h"
#include "cilnat/System/String.h"

namespace System
{
using cilnat::Ref;

// ---- Math ---------------------------------------------------------------------------
int32_t Math::Abs(int32_t v)
{
    // The minimum has no positive counterpart in 32 bits; negating it would overflow, which is
    // undefined in C++.
    if (v == INT32_MIN)
        cilnat::RaiseNew<OverflowException>("Negating the minimum value of a twos complement number is invalid.");
    return v < 0 ? -v : v;
}

int64_t Math::Abs(int64_t v)
{
    if (v == INT64_MIN)
        cilnat::RaiseNew<OverflowException>("Negating the minimum value of a twos complement number is invalid.");
    return v < 0 ? -v : v;
}

int32_t Math::Sign(double v)
{
    // Only NaN differs from itself. Both comparisons below are false for it and would give 0.
    if (v != v)
        cilnat::RaiseNew<ArithmeticException>("Function does not accept floating point Not-a-Number values.");
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

double Math::Round(double v)
{
    // Halves go to the even neighbour.
    double floor = std::floor(v);
    // floor goes down for negative values too, so diff stays between 0 and 1. For -2.5 the floor
    // is -3 and diff 0.5; -3 is odd, so the result is -2.
    double diff = v - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    // NaN and the infinities get here as well, because their diff is NaN and fails both tests;
    // they come out as they went in.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

double Math::Round(double v, MidpointRounding mode)
{
    if (mode == MidpointRounding::ToEven)
        return Round(v);
    if (mode != MidpointRounding::AwayFromZero)
        cilnat::RaiseArgument<ArgumentException>("The value '2' is not valid for this usage of the type MidpointRounding.", "mode");
    // trunc goes towards zero, so both signs mirror each other: 2.5 gives 3 and -2.5 gives -3,
    // where ToEven gives 2 and -2.
    double t = std::trunc(v);
    if (std::fabs(v - t) >= 0.5)
        return t + (v < 0 ? -1.0 : 1.0);
    return t;
}

double Math::Round(double v, int32_t digits)
{
    return Round(v, digits, MidpointRounding::ToEven);
}

double Math::Round(double v, int32_t digits, MidpointRounding mode)
{
    if (digits < 0 || digits > 15)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Rounding digits must be between 0 and 15, inclusive.", "digits");
    // From 1e16 on a double has no decimals left to round, so the value is returned as it is. NaN
    // fails the comparison and is returned too.
    if (std::fabs(v) < 1e16)
    {
        // Shifts the wanted digits in front of the point, rounds there and shifts back. 1.25 with
        // one digit becomes 12.5, which gives 1.2 with ToEven and 1.3 with AwayFromZero.
        double power = std::pow(10.0, digits);
        return Round(v * power, mode) / power;
    }
    return v;
}

// ---- Random -------------------------------------------------------------------------
namespace
{
constexpr int32_t MBIG = INT32_MAX;
constexpr int32_t MSEED = 161803398;
} // namespace

Ref<Random> Random::New()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Keeps the low 32 bits of the millisecond count. The seed can be negative, which Seed allows
    // for.
    int32_t ticks = int32_t(uint32_t(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000));
    return New(ticks);
}

Ref<Random> Random::New(int32_t seed)
{
    Ref<Random> r = cilnat::NewObject<Random>();
    r->Seed(seed);
    return r;
}

// Derives the whole state from the seed, so equal seeds give equal sequences; changing a constant
// or the order of steps changes every sequence. Slots 1 to 55 hold the state, and slot 0 is left
// out.
void Random::Seed(int32_t seed)
{
    // INT32_MIN cannot be negated and is replaced by INT32_MAX. A seed and its negative give the
    // same sequence.
    int32_t subtraction = seed == INT32_MIN ? INT32_MAX : (seed < 0 ? -seed : seed);
    int32_t mj = MSEED - subtraction;
    if (SeedArray.Object() == nullptr)
        SeedArray = cilnat::Array<int32_t>::New(56);
    SeedArray[55] = mj;
    int32_t mk = 1;
    for (int32_t i = 1; i < 55; ++i)
    {
        // 21 and 55 share no factor, so the values 1 to 54 of i reach each slot from 1 to 54
        // exactly once, in the order 21, 42, 8 and so on. Slot 55 was set before the loop.
        int32_t ii = (21 * i) % 55;
        SeedArray[ii] = mk;
        mk = mj - mk;
        if (mk < 0)
            mk += MBIG;
        mj = SeedArray[ii];
    }
    for (int32_t k = 1; k < 5; ++k)
    {
        for (int32_t i = 1; i < 56; ++i)
        {
            // Subtracts the slot 31 places further on, wrapping from 55 to 1: slot 1 uses slot 32,
            // and slot 25 uses slot 1.
            SeedArray[i] -= SeedArray[1 + (i + 30) % 55];
            if (SeedArray[i] < 0)
                SeedArray[i] += MBIG;
        }
    }
    // The cursors start 21 places apart. InternalSample moves both by one each time, so the
    // distance around the ring stays the same.
    inext = 0;
    inextp = 21;
}

int32_t Random::InternalSample()
{
    int32_t locINext = inext;
    int32_t locINextp = inextp;
    // Wraps to 1, not 0, because slot 0 holds no state.
    if (++locINext >= 56)
        locINext = 1;
    if (++locINextp >= 56)
        locINextp = 1;
    int32_t retVal = SeedArray[locINext] - SeedArray[locINextp];
    // Together with the next check this keeps the result below MBIG: a difference of MBIG becomes
    // MBIG - 1, and -1 becomes MBIG - 1 as well. Sample relies on it to stay below 1.0.
    if (retVal == MBIG)
        retVal--;
    if (retVal < 0)
        retVal += MBIG;
    // The result replaces the slot it was computed from and so feeds later samples.
    SeedArray[locINext] = retVal;
    inext = locINext;
    inextp = locINextp;
    return retVal;
}

double Random::Sample()
{
    return InternalSample() * (1.0 / MBIG);
}

// A single sample has too few distinct values for a range above INT32_MAX, so a second one
// supplies the sign. Each call therefore advances the sequence by two.
double Random::GetSampleForLargeRange()
{
    int32_t result = InternalSample();
    bool negative = InternalSample() % 2 == 0;
    if (negative)
        result = -result;
    double d = result;
    // Moves the span from -(INT32_MAX - 1) up to INT32_MAX - 1 so that it starts at 0. The largest
    // value, 2 * INT32_MAX - 2, is then divided by 2 * INT32_MAX - 1 and stays below 1.
    d += (INT32_MAX - 1);
    d /= 2.0 * uint32_t(INT32_MAX) - 1;
    return d;
}

int32_t Random::Next()
{
    return InternalSample();
}

int32_t Random::Next(int32_t maxValue)
{
    if (maxValue < 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("'maxValue' must be greater than zero.", "maxValue");
    // Sample is below 1.0 and the cast cuts the fraction off, so maxValue itself is not returned.
    // A maxValue of 0 gives 0.
    return int32_t(Sample() * maxValue);
}

int32_t Random::Next(int32_t minValue, int32_t maxValue)
{
    if (minValue > maxValue)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("'minValue' cannot be greater than maxValue.", "minValue");
    // Widened before subtracting, since the distance from INT32_MIN to INT32_MAX is 4294967295 and
    // does not fit 32 bits. Equal bounds give a range of 0 and return minValue.
    int64_t range = int64_t(maxValue) - minValue;
    if (range <= INT32_MAX)
        return int32_t(Sample() * double(range)) + minValue;
    // The product can exceed 32 bits, so minValue is added in 64 bits and only the sum is
    // narrowed.
    return int32_t(int64_t(GetSampleForLargeRange() * double(range)) + minValue);
}

double Random::NextDouble()
{
    return Sample();
}

void Random::NextBytes(Ref<Array> buffer)
{
    if (buffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "buffer");
    // Takes one sample for each byte, so the sequence advances by the length of the buffer.
    for (int32_t i = 0; i < buffer->Length(); ++i)
        buffer->Data()[i] = uint8_t(InternalSample() % 256);
}

// ---- DateTime and TimeSpan -------------------------------------------------------------
namespace
{
// Days of the year before each month, January at index 0. The thirteenth entry is the length of
// the year, so days[m] - days[m - 1] also works for December.
const int32_t kDaysToMonth365[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int32_t kDaysToMonth366[] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// The last tick of the year 9999; one more would begin day 3652059.
constexpr int64_t kMaxTicks = 3155378975999999999ll;
// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000ll;

void RaiseDateRange()
{
    cilnat::RaiseArgument<ArgumentOutOfRangeException>("Year, Month, and Day parameters describe an un-representable DateTime.",
                                                       nullptr);
}

// part: 0 year, 1 day of year (1-based), 2 month, 3 day.
int32_t DatePart(int64_t ticks, int part)
{
    // Counts whole days since 0001-01-01, then takes off cycles of 400, 100, 4 and 1 years.
    // 146097, 36524 and 1461 are the days in the first three.
    int32_t n = int32_t(ticks / TimeSpan::TicksPerDay);
    int32_t y400 = n / 146097;
    n -= y400 * 146097;
    int32_t y100 = n / 36524;
    // The last day of a 400-year cycle, 146096, divides to 4 although the centuries are numbered 0
    // to 3. It is the extra leap day and belongs to the last century.
    if (y100 == 4)
        y100 = 3;
    n -= y100 * 36524;
    int32_t y4 = n / 1461;
    n -= y4 * 1461;
    int32_t y1 = n / 365;
    // The same case for day 1460 of a four-year group, 31 December of its leap year.
    if (y1 == 4)
        y1 = 3;
    if (part == 0)
        return y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
    n -= y1 * 365;
    if (part == 1)
        return n + 1;
    // The fourth year of a group is a leap year, except in the last group of a century (y4 is 24)
    // unless that century closes the 400 years: 1900 is none, 2000 is one.
    bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int32_t* days = leap ? kDaysToMonth366 : kDaysToMonth365;
    // No month is longer than 31 days, so n / 32 + 1 cannot lie past the right month and counting
    // up is enough. Day 59 of a common year starts at 2 and moves to 3, giving 1 March.
    int32_t m = (n >> 5) + 1;
    while (n >= days[m])
        ++m;
    if (part == 2)
        return m;
    return n - days[m - 1] + 1;
}

void Append2(std::string& out, int32_t v)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%02d", v);
    out += buffer;
}
} // namespace

TimeSpan TimeSpan::FromSeconds(double seconds)
{
    // NaN would pass both range comparisons below, and converting it to an integer is undefined.
    if (seconds != seconds)
        cilnat::RaiseNew<ArgumentException>("TimeSpan does not accept floating point Not-a-Number values.");
    // Rounds to whole milliseconds, with halves going away from zero, because the cast below only
    // cuts off: 1.2346 seconds become 1235.1 and then 1235.
    double millis = seconds * 1000 + (seconds >= 0 ? 0.5 : -0.5);
    // Keeps the multiplication by TicksPerMillisecond within 64 bits.
    if (millis > 922337203685477.0 || millis < -922337203685477.0)
        cilnat::RaiseNew<OverflowException>("TimeSpan overflowed because the duration is too long.");
    return TimeSpan{int64_t(millis) * TicksPerMillisecond};
}

Ref<String> TimeSpan::ToString() const
{
    std::string out;
    int64_t ticks = _ticks;
    // Negating as an unsigned number also works for INT64_MIN, whose magnitude does not fit
    // int64_t.
    uint64_t magnitude = ticks < 0 ? uint64_t(0) - uint64_t(ticks) : uint64_t(ticks);
    if (ticks < 0)
        out += '-';
    // The day count appears only when it is not zero, and likewise the fraction, always with seven
    // digits. Minus one day, 2 hours, 3 minutes and 4.5 seconds prints as "-1.02:03:04.5000000".
    uint64_t days = magnitude / uint64_t(TicksPerDay);
    uint64_t rest = magnitude % uint64_t(TicksPerDay);
    if (days != 0)
        out += std::to_string(days) + ".";
    Append2(out, int32_t(rest / uint64_t(TicksPerHour)));
    out += ':';
    Append2(out, int32_t(rest / uint64_t(TicksPerMinute) % 60));
    out += ':';
    Append2(out, int32_t(rest / uint64_t(TicksPerSecond) % 60));
    uint64_t fraction = rest % uint64_t(TicksPerSecond);
    if (fraction != 0)
    {
        char buffer[16];
        snprintf(buffer, sizeof(buffer), ".%07llu", static_cast<unsigned long long>(fraction));
        out += buffer;
    }
    return String::New(out);
}

bool DateTime::IsLeapYear(int32_t year)
{
    if (year < 1 || year > 9999)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Year must be between 1 and 9999.", "year");
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DateTime::DaysInMonth(int32_t year, int32_t month)
{
    if (month < 1 || month > 12)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Month must be between one and twelve.", "month");
    // The difference of neighbouring entries is the month's length: February of a common year is
    // 59 - 31 = 28. IsLeapYear also rejects a year out of range.
    const int32_t* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > kMaxTicks)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.",
                                                           "ticks");
    // The kind sits in the top two bits and the ticks below. The largest tick count is under 2 to
    // the power of 62, so the two cannot overlap.
    return DateTime{uint64_t(ticks) | (uint64_t(kind) << 62)};
}

DateTime DateTime::Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond, DateTimeKind kind)
{
    // Has to come before the table lookups, which use month as an index.
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        RaiseDateRange();
    const int32_t* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    if (day < 1 || day > days[month] - days[month - 1])
        RaiseDateRange();
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Hour, Minute, and Second parameters describe an un-representable DateTime.",
                                                           nullptr);
    if (millisecond < 0 || millisecond >= 1000)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Valid values are between 0 and 999, inclusive.", "millisecond");
    int32_t y = year - 1;
    // y is the number of completed years, each of 365 days plus the leap days. For 1970-01-01 that
    // is 718685 + 492 - 19 + 4 = 719162 days, which gives exactly kUnixEpochTicks.
    int64_t n = int64_t(y) * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    int64_t ticks = n * TimeSpan::TicksPerDay + int64_t(hour) * TimeSpan::TicksPerHour +
                    int64_t(minute) * TimeSpan::TicksPerMinute + int64_t(second) * TimeSpan::TicksPerSecond +
                    int64_t(millisecond) * TimeSpan::TicksPerMillisecond;
    return FromTicks(ticks, kind);
}

DateTime DateTime::UtcNow()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A tick is 100 nanoseconds, hence the division of tv_nsec.
    int64_t ticks = kUnixEpochTicks + int64_t(now.tv_sec) * TimeSpan::TicksPerSecond + now.tv_nsec / 100;
    return FromTicks(ticks, DateTimeKind::Utc);
}

DateTime DateTime::Now()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // tm_gmtoff is the zone's offset in seconds east of UTC for this very moment, daylight saving
    // included. Adding it makes the ticks read as local clock time.
    int64_t ticks = kUnixEpochTicks + (int64_t(now.tv_sec) + local.tm_gmtoff) * TimeSpan::TicksPerSecond + now.tv_nsec / 100;
    return FromTicks(ticks, DateTimeKind::Local);
}

int32_t DateTime::Year() const { return DatePart(Ticks(), 0); }
int32_t DateTime::DayOfYear() const { return DatePart(Ticks(), 1); }
int32_t DateTime::Month() const { return DatePart(Ticks(), 2); }
int32_t DateTime::Day() const { return DatePart(Ticks(), 3); }

DateTime DateTime::AddTicks(int64_t ticks) const
{
    int64_t t = Ticks();
    // Compares against the room left on both sides, because t + ticks could overflow before it was
    // checked. Ticks() lies between 0 and kMaxTicks, so neither side of the test overflows.
    if (ticks > kMaxTicks - t || ticks < -t)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("The added or subtracted value results in an un-representable DateTime.",
                                                           "value");
    return FromTicks(t + ticks, Kind());
}

namespace
{
// Turns a count of units into whole milliseconds, with halves going away from zero. The Add
// methods thus work in steps of a millisecond: AddSeconds(0.0004) adds nothing.
int64_t ScaledMillis(double value, int64_t scale)
{
    double millis = value * double(scale) + (value >= 0 ? 0.5 : -0.5);
    // The limit is the length of the whole calendar in milliseconds. It keeps the later
    // multiplication to ticks within 64 bits; AddTicks then checks the exact result.
    if (millis <= -315537897600000.0 || millis >= 315537897600000.0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Value to add was out of range.", "value");
    return int64_t(millis);
}
} // namespace

DateTime DateTime::AddSeconds(double seconds) const
{
    return AddTicks(ScaledMillis(seconds, 1000) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddMinutes(double minutes) const
{
    return AddTicks(ScaledMillis(minutes, 60000) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddHours(double hours) const
{
    return AddTicks(ScaledMillis(hours, 3600000) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddDays(double days) const
{
    return AddTicks(ScaledMillis(days, 86400000) * TimeSpan::TicksPerMillisecond);
}

Ref<String> DateTime::ToString(const char* format) const
{
    std::string pattern = format && *format ? format : "MM/dd/yyyy HH:mm:ss";
    std::string out;
    size_t i = 0;
    while (i < pattern.size())
    {
        char c = pattern[i];
        // The number of equal letters in a row selects the width, so "M" and "MM" are one item
        // each. The quote and backslash cases replace this count with the length they consume.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        char buffer[32];
        switch (c)
        {
            case 'y':
                // One or two letters print the year within its century: 2005 gives "5" for "y" and
                // "05" for "yy". Longer runs print the full year, padded with zeros to the run's
                // length.
                if (run <= 2)
                    snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Year() % 100);
                else
                    snprintf(buffer, sizeof(buffer), "%0*d", int(run), Year());
                out += buffer;
                break;
            case 'M':
                snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Month());
                out += buffer;
                break;
            case 'd':
                snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Day());
                out += buffer;
                break;
            case 'H':
                snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Hour());
                out += buffer;
                break;
            case 'h':
                // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
                snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Hour() % 12 == 0 ? 12 : Hour() % 12);
                out += buffer;
                break;
            case 'm':
                snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Minute());
                out += buffer;
                break;
            case 's':
                snprintf(buffer, sizeof(buffer), run == 1 ? "%d" : "%02d", Second());
                out += buffer;
                break;
            case 'f':
            {
                // Formats the ticks within the second as seven digits and cuts, without rounding,
                // to the run's length: a fraction of .1239999 prints as "123" for "fff". Runs
                // above seven still give seven digits.
                int64_t fraction = Ticks() % TimeSpan::TicksPerSecond;
                snprintf(buffer, sizeof(buffer), "%07lld", static_cast<long long>(fraction));
                out.append(buffer, std::min<size_t>(run, 7));
                break;
            }
            case 't':
                out += Hour() < 12 ? (run == 1 ? "A" : "AM") : (run == 1 ? "P" : "PM");
                break;
            case '\'':
            case '"':
            {
                size_t end = pattern.find(c, i + 1);
                if (end == std::string::npos)
                    cilnat::RaiseNew<FormatException>("Cannot find a matching quote character for the character '''.");
                out += pattern.substr(i + 1, end - i - 1);
                // Covers both quotes and the text between them, so format letters inside are
                // copied as they are. An empty pair has length 2 and prints nothing.
                run = end - i + 1;
                break;
            }
            case '\\':
                if (i + 1 < pattern.size())
                    out += pattern[i + 1];
                // Consumes the backslash and the character behind it, which prints as itself even
                // when it is a format letter. At the end of the pattern this steps past the end
                // and the loop stops.
                run = 2;
                break;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return String::New(out);
}

// ---- Guid ------------------------------------------------------------------------------
Guid Guid::NewGuid()
{
    // Each thread has its own engine, seeded on the thread's first call, so no lock is needed.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    uint8_t bytes[16];
    for (int i = 0; i < 16; i += 8)
    {
        uint64_t v = engine();
        std::memcpy(bytes + i, &v, 8);
    }
    // On a little-endian machine FromBytes reads _c low byte first, so byte 7 supplies the first
    // digit of the third group, which ToString then prints as 4.
    bytes[7] = uint8_t((bytes[7] & 0x0F) | 0x40);   // version 4 (high byte of c)
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);   // variant
    return FromBytes(bytes);
}

// The first three fields are copied in the machine's byte order, the last eight bytes as they
// stand. On a little-endian machine the text "00112233-..." therefore starts with the bytes 33 22
// 11 00.
void Guid::ToBytes(uint8_t out[16]) const
{
    std::memcpy(out, &_a, 4);
    std::memcpy(out + 4, &_b, 2);
    std::memcpy(out + 6, &_c, 2);
    const uint8_t tail[8] = {_d, _e, _f, _g, _h, _i, _j, _k};
    std::memcpy(out + 8, tail, 8);
}

// Exact inverse of ToBytes; both must use the same offsets and byte order.
Guid Guid::FromBytes(const uint8_t bytes[16])
{
    Guid g{};
    std::memcpy(&g._a, bytes, 4);
    std::memcpy(&g._b, bytes + 4, 2);
    std::memcpy(&g._c, bytes + 6, 2);
    g._d = bytes[8];
    g._e = bytes[9];
    g._f = bytes[10];
    g._g = bytes[11];
    g._h = bytes[12];
    g._i = bytes[13];
    g._j = bytes[14];
    g._k = bytes[15];
    return g;
}

bool Guid::operator==(const Guid& other) const
{
    uint8_t a[16], b[16];
    ToBytes(a);
    other.ToBytes(b);
    return std::memcmp(a, b, 16) == 0;
}

int32_t Guid::GetHashCode() const
{
    // Going through uint16_t stops a negative _c from filling the upper half with ones and wiping
    // out _b.
    return _a ^ ((int32_t(uint16_t(_b)) << 16) | uint16_t(_c)) ^ ((int32_t(_f) << 24) | _k);
}

Ref<String> Guid::ToString(const char* format) const
{
    char f = format && *format ? format[0] : 'D';
    // A format of more than one character becomes "?", which no case matches, so it raises in the
    // default branch.
    if (format && *format && format[1] != '\0')
        f = '?';
    // The longest form has 38 characters and a terminating zero.
    char buffer[48];
    const char* pattern;
    switch (f)
    {
        case 'N':
        case 'n':
            pattern = "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x";
            break;
        case 'D':
        case 'd':
            pattern = "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
            break;
        case 'B':
        case 'b':
            pattern = "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}";
            break;
        case 'P':
        case 'p':
            pattern = "(%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x)";
            break;
        default:
            cilnat::RaiseNew<FormatException>(
                "Format String can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\", \"b\", \"X\" or \"x\".");
    }
    // The uint16_t casts stop a negative _b or _c from being sign-extended, which would make %04x
    // print eight digits.
    snprintf(buffer, sizeof(buffer), pattern, uint32_t(_a), uint32_t(uint16_t(_b)), uint32_t(uint16_t(_c)), _d, _e, _f,
             _g, _h, _i, _j, _k);
    return String::New(buffer);
}

bool Guid::TryParse(Ref<String> text, Guid& result)
{
    // The fields are filled only after every digit has been checked, so a failed parse leaves
    // result all zero.
    result = Guid{};
    if (text.Get() == nullptr)
        return false;
    std::string s = text->Trim()->ToUtf8();
    // Brackets are accepted only as a matching pair around the 36-character form with hyphens.
    if (s.size() == 38 && ((s.front() == '{' && s.back() == '}') || (s.front() == '(' && s.back() == ')')))
        s = s.substr(1, 36);
    std::string hex;
    if (s.size() == 36)
    {
        if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
            return false;
        // Leaves the 32 hex digits, the same form as text given without hyphens.
        for (size_t i = 0; i < s.size(); ++i)
            if (i != 8 && i != 13 && i != 18 && i != 23)
                hex += s[i];
    }
    else if (s.size() == 32)
        hex = s;
    else
        return false;
    uint8_t v[16];
    for (int i = 0; i < 16; ++i)
    {
        int value = 0;
        for (int k = 0; k < 2; ++k)
        {
            char c = hex[size_t(2 * i + k)];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            // Two digits make one byte, the higher one first: "7f" gives 7 * 16 + 15 = 127.
            value = value * 16 + d;
        }
        v[i] = uint8_t(value);
    }
    // The text has its highest digits first, so the first three fields are put together by shifts.
    // FromBytes would read them in the machine's byte order and swap them on a little-endian
    // machine.
    result._a = int32_t(uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3]);
    result._b = int16_t(v[4] << 8 | v[5]);
    result._c = int16_t(v[6] << 8 | v[7]);
    result._d = v[8];
    result._e = v[9];
    result._f = v[10];
    result._g = v[11];
    result._h = v[12];
    result._i = v[13];
    result._j = v[14];
    result._k = v[15];
    return true;
}

Guid Guid::Parse(Ref<String> text)
{
    // TryParse only returns false for null, so null is told apart here to raise its own exception.
    if (text.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "input");
    Guid g;
    if (!TryParse(text, g))
        cilnat::RaiseNew<FormatException>("Unrecognized Guid format.");
    return g;
}
} // namespace System
