#pragma once
// Rational media times: a value counted in units of 1/timescale seconds. A time whose
// valid flag is clear is the invalid time; comparisons put it after every valid time.
#include <cmath>
#include <cstdint>

struct CMTime
{
    enum Flags : uint32_t
    {
        kValid = 1,
    };
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

inline constexpr CMTime kCMTimeInvalid{};
inline constexpr CMTime kCMTimeZero{0, 1, CMTime::kValid, 0};

inline bool CMTimeIsValid(const CMTime& t)
{
    return (t.flags & CMTime::kValid) != 0 && t.timescale > 0;
}

inline CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    CMTime t{value, timescale, CMTime::kValid, 0};
    if (timescale <= 0)
        t.flags = 0;
    return t;
}

inline double CMTimeGetSeconds(const CMTime& t)
{
    return CMTimeIsValid(t) ? double(t.value) / double(t.timescale) : NAN;
}

// Seconds rounded to the nearest unit of the timescale.
inline CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return kCMTimeInvalid;
    return CMTimeMake(int64_t(std::llround(seconds * double(timescale))), timescale);
}

// The time times an integer factor, in the same timescale.
inline CMTime CMTimeMultiply(CMTime t, int32_t factor)
{
    if (!CMTimeIsValid(t))
        return t;
    t.value *= factor;
    return t;
}

// -1, 0 or 1; an invalid time sorts after every valid one.
inline int32_t CMTimeCompare(const CMTime& a, const CMTime& b)
{
    bool av = CMTimeIsValid(a), bv = CMTimeIsValid(b);
    if (!av || !bv)
        return av == bv ? 0 : (av ? -1 : 1);
    // Cross-multiplied in 128 bits so large values of different timescales compare exactly.
    __int128 l = __int128(a.value) * b.timescale;
    __int128 r = __int128(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

inline bool CMTimeEqual(const CMTime& a, const CMTime& b) { return CMTimeCompare(a, b) == 0; }

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};
