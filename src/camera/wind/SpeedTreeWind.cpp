/*
 * Moves one tree's wind towards a requested direction and strength and turns the result into
 * shader vectors. SetDirectionAndStrength opens time windows from the current values; Advance then
 * updates the gust, reads direction and strength off those windows, moves the oscillator phases
 * and fills the vectors from the curves. The windows hold absolute times, so requests and advances
 * must share one clock. lastTime links them: a window starts at it and each step is measured from
 * it. The gusts draw from one generator shared between winds.
 */
#include "camera/wind/SpeedTreeWind.h"

#include <algorithm>
#include <cmath>

namespace
{
template<typename T>
T Blend(T a, T b, T f)
{
    return a * (T(1) - f) + b * f;
}

Vector3f Blend(const Vector3f& a, const Vector3f& b, float f)
{
    return Vector3f(Blend(a.x, b.x, f), Blend(a.y, b.y, f), Blend(a.z, b.z, f));
}

template<typename T>
T Smooth(T u)
{
    return u * u * (T(3) - T(2) * u);
}

double Sigmoid(double u)
{
    return 1.0 / (1.0 + std::exp(6.0 - 12.0 * u));
}

// Zero length stays zero.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// The window of a change of size u (0 none, 1 the whole range): the response time for the
// whole range, half of it for none.
double ResponseWindow(float response, float u)
{
    return double(response * u + 0.5f * response * (1.0f - u));
}

// The twitch frequency term of a leaf group: 10 k / oscillator speed, 0 at a speed of about 0.
float TwitchTerm(float scalar, float speed)
{
    return speed < 1.0f / 8388608.0f ? 0.0f : 10.0f * scalar / speed;
}
} // namespace

RandomState& GetSpeedTreeWindRandom()
{
    // A function-local static is made once even when threads race to it.
    static RandomState generator = [] {
        RandomState made;
        made.SetSeed(0);
        return made;
    }();
    return generator;
}

float NextSpeedTreeWindRandom(RandomState& random)
{
    // 23 bits fit a float exactly, so the largest draw is 8388607 / 8388608 and rounding never
    // yields 1.
    return float(random.Next() & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

SpeedTreeWindCurveIndex GetSpeedTreeWindCurveIndex(float strength)
{
    SpeedTreeWindCurveIndex index;
    const float q = 9.0f * strength;
    const int32_t i = int32_t(q);
    // Strength 1 gives q = 9, where a pair would read past the last point; strength 0.5 gives q =
    // 4.5, so points 4 and 5 with fraction 0.5.
    if (i >= kSpeedTreeWindCurvePoints - 1)
    {
        index.first = index.second = kSpeedTreeWindCurvePoints - 1;
    }
    else if (i < 0)
    {
        index.first = index.second = 0;
    }
    else
    {
        index.first = i;
        index.second = i + 1;
        index.fraction = q - float(i);
    }
    return index;
}

float EvaluateSpeedTreeWindCurve(const SpeedTreeWindCurve& curve, const SpeedTreeWindCurveIndex& index)
{
    return Blend(curve[index.first], curve[index.second], index.fraction);
}

void SpeedTreeWind::SetDirectionAndStrength(const Vector3f& newDirection, float newStrength)
{
    const double now = lastTime;
    // A caller may repeat the same target every frame. Only a changed one opens a window, since
    // restarting each time would keep the blend near its beginning.
    if (!(newDirection == directionTarget))
    {
        directionTarget = newDirection;
        directionStartTime = now;
        // 0 for the same direction, 1 for the opposite one.
        const float e = 1.0f - (Dot(direction, newDirection) + 1.0f) * 0.5f;
        // The dot product measures the turn only for unit vectors. A right angle gives e = 0.5,
        // and with a response of 2.5 s a window of 1.25 + 0.625 = 1.875 s.
        directionEndTime = now + ResponseWindow(params.directionResponse, e);
        directionStart = direction;
        // For exactly opposite directions the midpoint is zero; once Advance has normalised the
        // blend, the direction stays at the start for the first half and then takes the target.
        directionMiddle = NormalizeOrZero((direction + newDirection) * 0.5f);
    }
    if (newStrength != strengthTarget)
    {
        strengthStartTime = now;
        const float u = std::fabs(newStrength - strength);
        strengthEndTime = now + ResponseWindow(params.strengthResponse, u);
        strengthStart = strength;
        strengthTarget = newStrength;
    }
}

// Returns the new value without storing it; Advance assigns it to gust, which the next call reads
// as the value to hold or start from. It runs before Advance renews the strength, so it sees that
// of the previous advance.
float SpeedTreeWind::UpdateGusts(double time, double delta)
{
    RandomState& random = GetSpeedTreeWindRandom();
    // A new gust may start after the last one has fallen or during its hold, but not during a rise
    // or a fall.
    if (time > gustFallEnd || (time < gustHoldEnd && gustRiseEnd < time))
    {
        const float r = NextSpeedTreeWindRandom(random);
        // A start with chance Gf / 100 per update that moves time; never without.
        if (delta * double(1.0f - r) < double(params.gustFrequency) * delta * double(0.01f))
        {
            gustStart = time;
            gustStartValue = gust;
            gustTarget = std::min(double(Blend(params.gustStrengthMax, params.gustStrengthMin, NextSpeedTreeWindRandom(random))),
                                  double(1.0f - strength));
            const float u = float(std::fabs(gustTarget - double(strength)));
            const double window = ResponseWindow(params.strengthResponse, u);
            const double rise = gustTarget > double(gust) ? params.gustRiseScalar : params.gustFallScalar;
            // A strength response of 5 s and a change of 0.2 make a window of 3 s: the rise then
            // lasts 3 to 6 s and the fall 6 to 9 s, before their scalars. Changing the number or
            // order of the draws shifts the numbers other winds get.
            gustRiseEnd = time + rise * Blend(2.0 * window, window, double(NextSpeedTreeWindRandom(random)));
            gustHoldEnd = gustRiseEnd + double(Blend(params.gustDurationMax, params.gustDurationMin, NextSpeedTreeWindRandom(random)));
            gustFallEnd = gustHoldEnd + double(params.gustFallScalar) * Blend(3.0 * window, 2.0 * window, double(NextSpeedTreeWindRandom(random)));
        }
    }
    double value = gust;
    if (time < gustRiseEnd)
    {
        const double span = gustRiseEnd - gustStart;
        const double p = span > 0.0 ? (time - gustStart) / span : 1.0;
        value = Blend(gustStartValue, gustTarget, Sigmoid(p));
    }
    else if (time > gustHoldEnd && gustFallEnd > 0.0 && gustFallEnd > gustHoldEnd)
    {
        // Past gustFallEnd p exceeds 1 and the value soon turns negative, which the clamp below
        // makes 0, so a finished gust needs no reset.
        const double p = (time - gustHoldEnd) / (gustFallEnd - gustHoldEnd);
        value = gustTarget * (1.0 - (0.5 * p + 0.5 * Sigmoid(p)));
    }
    return float(std::clamp(value, 0.0, 1.0));
}

Vector3f SpeedTreeWind::ComputeBranchAnchor() const
{
    const Vector3f v(direction.x, direction.y + params.anchorOffset, direction.z);
    const Vector3f n = NormalizeOrZero(v);
    return params.anchorBase + n * (params.treeScale * params.anchorDistanceScale);
}

void SpeedTreeWind::Advance(bool enabled, double time)
{
    const double dt = lastTime == -1.0 ? 0.0 : time - lastTime;
    // Set before the disabled return too, so that resuming measures only the last step and not the
    // whole pause.
    lastTime = time;
    Vector4f* v = vectors;
    if (!enabled)
    {
        // Still air; phases, offsets, strength and direction stay for when the wind resumes.
        v[0] = Vector4f(1, 0, 0, 0);
        v[1] = Vector4f(0, 0, 1, 1);
        v[2] = v[3] = v[9] = v[12] = Vector4f(0, 0, 0, 0);
        // Both branches leave some components alone: z and w of vectors 4 and 7, and w of 6, 8,
        // 10, 11 and 13 keep the value they hold.
        v[4].x = v[4].y = 0.0f;
        v[5].x = v[5].y = v[5].z = 0.0f;
        v[6].x = v[6].y = v[6].z = 0.0f;
        v[7].x = v[7].y = 0.0f;
        v[8] = Vector4f(0, 0, 1, v[8].w);
        v[10].x = v[10].y = v[10].z = 0.0f;
        v[11] = Vector4f(0, 0, 1, v[11].w);
        v[13].x = v[13].y = v[13].z = 0.0f;
        v[14] = Vector4f(0, 0, 0, 1);
        return;
    }
    if (gustingEnabled)
        gust = UpdateGusts(time, dt);

    const double directionSpan = directionEndTime - directionStartTime;
    // An empty window counts as finished, which avoids 0 / 0. As f comes from absolute times, a
    // window keeps running out while the wind is disabled or idle.
    const double f = directionEndTime == directionStartTime ? 1.0 : std::clamp((time - directionStartTime) / directionSpan, 0.0, 1.0);
    const float b = float(0.5 * f + 0.5 * Smooth(f));
    // b covers both halves of the path: f = 0.25 gives b = 0.125 + 0.078 = 0.203, which is 0.406
    // of the way from start to middle.
    direction = b < 0.5f ? Blend(directionStart, directionMiddle, 2.0f * b) : Blend(directionMiddle, directionTarget, 2.0f * (b - 0.5f));
    direction = NormalizeOrZero(direction);

    const double strengthSpan = strengthEndTime - strengthStartTime;
    const double u = strengthEndTime == strengthStartTime ? 0.0 : std::clamp((time - strengthStartTime) / strengthSpan, 0.0, 1.0);
    strength = Blend(strengthStart, strengthTarget, float(Smooth(u)));

    const float a = std::clamp(strength + gust, 0.0f, 1.0f);
    const float s = params.globalMotionScale;
    offsetX = float(double(offsetX) + dt * double(s * direction.x * a));
    offsetY = float(double(offsetY) + dt * double(s * direction.y * a));

    const SpeedTreeWindCurveIndex index = GetSpeedTreeWindCurveIndex(a);
    auto at = [&index](const SpeedTreeWindCurve& curve) { return EvaluateSpeedTreeWindCurve(curve, index); };
    float speeds[kSpeedTreeWindOscillators];
    for (int32_t m = 0; m < kSpeedTreeWindOscillators; ++m)
    {
        speeds[m] = at(params.oscillators[m]);
        oscillatorDeltas[m] = float(dt * double(speeds[m]));
        // Adding speed times step, rather than multiplying the speed by the total time, keeps the
        // phase continuous when the strength changes the speed.
        phases[m] += oscillatorDeltas[m];
    }

    const SpeedTreeWindParams& p = params;
    v[0] = Vector4f(direction.x, direction.y, direction.z, a);
    v[1] = Vector4f(phases[0], at(p.globalCurve), p.globalHeight == 0.0f ? 1.0f : 1.0f / p.globalHeight, p.globalHeightExponent);
    v[2] = Vector4f(phases[1], at(p.branch1Distance), phases[2], at(p.branch2Distance));
    v[3] = Vector4f(p.twitch1, p.twitch2, p.twitch4, p.twitch5);
    v[4].x = at(p.branch1Whip);
    v[4].y = at(p.branch2Whip);
    const Vector3f anchor = ComputeBranchAnchor();
    const float anchorLength = Magnitude(anchor);
    if (anchorLength > 0.0f)
        v[5] = Vector4f(anchor.x / anchorLength, anchor.y / anchorLength, anchor.z / anchorLength, anchorLength);
    else
        v[5] = Vector4f(0, 0, 0, 0);
    v[6].x = at(p.adherence1);
    v[6].y = at(p.adherence2) * (p.scaleAdherence2 ? p.treeScale : 1.0f);
    v[6].z = at(p.adherence3) * (p.scaleAdherence3 ? p.treeScale : 1.0f);
    v[7].x = p.turbulence0;
    v[7].y = p.turbulence3;
    v[8] = Vector4f(phases[3], at(p.leaf1.ripple), p.leaf1.rippleScalar, v[8].w);
    v[9] = Vector4f(phases[4], at(p.leaf1.tumbleA), at(p.leaf1.tumbleB), at(p.leaf1.tumbleC));
    v[10] = Vector4f(at(p.leaf1.twitch), TwitchTerm(p.leaf1.twitchScalar, speeds[5]), phases[5], v[10].w);
    v[11] = Vector4f(phases[6], at(p.leaf2.ripple), p.leaf2.rippleScalar, v[11].w);
    v[12] = Vector4f(phases[7], at(p.leaf2.tumbleA), at(p.leaf2.tumbleB), at(p.leaf2.tumbleC));
    v[13] = Vector4f(at(p.leaf2.twitch), TwitchTerm(p.leaf2.twitchScalar, speeds[8]), phases[8], v[13].w);
    v[14] = Vector4f(phases[9], at(p.frondRipple), p.frond0, p.frond1);
}
