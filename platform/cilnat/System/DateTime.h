/*
 * Keeps both durations and dates as whole counts of 100 ns ticks, and works out days, hours and
 * smaller parts by division when asked. A date packs its ticks and its kind into one 64-bit word,
 * so Ticks() and Kind() must unpack it before any arithmetic. Subtracting two dates gives a
 * TimeSpan, whose tick constants the date's own accessors share. The Add methods return a new
 * value and leave the original unchanged.
 */
#pragma once
// System.DateTime (ticks of 100 ns since 0001-01-01 and a kind) and System.TimeSpan.
#include <cstdint>

#include "cilnat/Class.h"

namespace System
{
class String;

struct TimeSpan
{
    CIL_VALUE_TYPE(TimeSpan)
    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = 10000000;
    static constexpr int64_t TicksPerMinute = 600000000;
    static constexpr int64_t TicksPerHour = 36000000000;
    static constexpr int64_t TicksPerDay = 864000000000;

    CIL_FIELD(internal, int64_t, _ticks);

    int64_t Ticks() const { return _ticks; }
    int32_t Days() const { return int32_t(_ticks / TicksPerDay); }
    // The parts truncate toward zero and carry the span's sign: for -90 seconds, Minutes() is -1
    // and Seconds() is -30, while TotalMinutes() is -1.5.
    int32_t Hours() const { return int32_t((_ticks / TicksPerHour) % 24); }
    int32_t Minutes() const { return int32_t((_ticks / TicksPerMinute) % 60); }
    int32_t Seconds() const { return int32_t((_ticks / TicksPerSecond) % 60); }
    int32_t Milliseconds() const { return int32_t((_ticks / TicksPerMillisecond) % 1000); }
    double TotalDays() const { return double(_ticks) / TicksPerDay; }
    double TotalHours() const { return double(_ticks) / TicksPerHour; }
    double TotalMinutes() const { return double(_ticks) / TicksPerMinute; }
    double TotalSeconds() const { return double(_ticks) / TicksPerSecond; }
    double TotalMilliseconds() const { return double(_ticks) / TicksPerMillisecond; }
    static TimeSpan FromSeconds(double seconds);
    // "[-][d.]hh:mm:ss[.fffffff]"
    cilnat::Ref<String> ToString() const;
};

enum class DateTimeKind : int32_t
{
    // The values must fit in two bits, as dateData stores them above the ticks.
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

enum class DayOfWeek : int32_t
{
    Sunday = 0,
    Monday,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday,
};

struct DateTime
{
    CIL_VALUE_TYPE(DateTime)
    CIL_FIELD(internal, uint64_t, dateData);   // ticks in the low 62 bits, the kind in the top two

    // ArgumentOutOfRangeException for a date outside 0001-01-01 .. 9999-12-31.
    static DateTime Create(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                           int32_t second = 0, int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime Now();
    static DateTime UtcNow();
    static bool IsLeapYear(int32_t year);
    static int32_t DaysInMonth(int32_t year, int32_t month);

    int64_t Ticks() const { return int64_t(dateData & 0x3FFFFFFFFFFFFFFFull); }
    // dateData is unsigned, so the shift brings in zeros: Local sets the top bit and still reads
    // back as 2, not as a negative number.
    DateTimeKind Kind() const { return DateTimeKind(dateData >> 62); }
    int32_t Year() const;
    int32_t Month() const;
    int32_t Day() const;
    int32_t DayOfYear() const;
    // Day 0, 0001-01-01, was a Monday, hence the added 1: tick 0 gives (0 + 1) % 7 = 1, and six
    // days later the result is 0, Sunday.
    System::DayOfWeek GetDayOfWeek() const { return System::DayOfWeek((Ticks() / TimeSpan::TicksPerDay + 1) % 7); }
    int32_t Hour() const { return int32_t((Ticks() / TimeSpan::TicksPerHour) % 24); }
    int32_t Minute() const { return int32_t((Ticks() / TimeSpan::TicksPerMinute) % 60); }
    int32_t Second() const { return int32_t((Ticks() / TimeSpan::TicksPerSecond) % 60); }
    int32_t Millisecond() const { return int32_t((Ticks() / TimeSpan::TicksPerMillisecond) % 1000); }

    DateTime AddTicks(int64_t ticks) const;   // ArgumentOutOfRangeException past the range
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    // Difference, equality and order look at the ticks alone. A Utc and a Local value with the
    // same ticks are equal, and no time zone shift is applied.
    TimeSpan operator-(const DateTime& other) const { return TimeSpan{Ticks() - other.Ticks()}; }
    bool operator==(const DateTime& other) const { return Ticks() == other.Ticks(); }
    bool operator<(const DateTime& other) const { return Ticks() < other.Ticks(); }

    // Invariant general form "MM/dd/yyyy HH:mm:ss", or a custom pattern of yyyy, yy, MM,
    // M, dd, d, HH, H, hh, h, mm, m, ss, s, fff, ff, f, tt and quoted literals.
    cilnat::Ref<String> ToString(const char* format = nullptr) const;
};
} // namespace System
