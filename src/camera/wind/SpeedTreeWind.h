#pragma once
// The wind of one tree, animated on the CPU. A requested direction and strength are reached
// smoothly over time windows, random gusts add to the strength, ten oscillators advance at
// strength-dependent speeds, and the tree's ten-point curves are read at the effective
// strength. The result is the 15 wind vectors the tree shaders read ("_ST_WindVector" to
// "_ST_WindFrondRipple"); the tree rendering sets them on its materials.
#include <cstdint>

#include "core/math/Random.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

inline constexpr int32_t kSpeedTreeWindCurvePoints = 10;
inline constexpr int32_t kSpeedTreeWindOscillators = 10;
inline constexpr int32_t kSpeedTreeWindVectorCount = 15;

// A curve sampled at strengths 0, 1/9, ..., 1.
typedef float SpeedTreeWindCurve[kSpeedTreeWindCurvePoints];

// What the tree's wind data sets; read-only here.
struct SpeedTreeWindParams
{
    float strengthResponse = 5.0f;  // Rs, seconds
    float directionResponse = 2.5f; // Rd, seconds
    float anchorOffset = 0.0f;
    float anchorDistanceScale = 1.0f;
    SpeedTreeWindCurve oscillators[kSpeedTreeWindOscillators] = {};
    float globalHeight = 0.0f; // Gh
    float globalHeightExponent = 0.0f;
    SpeedTreeWindCurve globalCurve = {};       // G1
    SpeedTreeWindCurve adherence1 = {};        // A1
    SpeedTreeWindCurve branch1Distance = {};   // B1
    SpeedTreeWindCurve adherence2 = {};        // A2
    SpeedTreeWindCurve branch1Whip = {};       // W1
    float turbulence0 = 0.0f;                  // T0
    float twitch1 = 0.0f;                      // T1
    float twitch2 = 0.0f;                      // T2
    SpeedTreeWindCurve branch2Distance = {};   // B2
    SpeedTreeWindCurve adherence3 = {};        // A3
    SpeedTreeWindCurve branch2Whip = {};       // W2
    float turbulence3 = 0.0f;                  // T3
    float twitch4 = 0.0f;                      // T4
    float twitch5 = 0.0f;                      // T5
    // Leaf groups 1 and 2: ripple, tumble (a, b, c), twitch curves; twitch and ripple scalars.
    struct Leaf
    {
        SpeedTreeWindCurve ripple = {};
        SpeedTreeWindCurve tumbleA = {};
        SpeedTreeWindCurve tumbleB = {};
        SpeedTreeWindCurve tumbleC = {};
        SpeedTreeWindCurve twitch = {};
        float twitchScalar = 0.0f;
        float unread[4] = {};
        float rippleScalar = 0.0f;
    };
    Leaf leaf1;
    Leaf leaf2;
    SpeedTreeWindCurve frondRipple = {}; // Fr
    float frond0 = 0.0f;
    float frond1 = 0.0f;
    float globalMotionScale = 1.0f; // S
    // Gusts.
    float gustFrequency = 0.0f;
    float gustStrengthMin = 0.0f;
    float gustStrengthMax = 0.0f;
    float gustDurationMin = 1.0f;
    float gustDurationMax = 1.0f;
    float gustRiseScalar = 1.0f;
    float gustFallScalar = 1.0f;
    Vector3f anchorBase;
    float treeScale = 1.0f; // K
    // K scales the second and the third adherence.
    bool scaleAdherence2 = false;
    bool scaleAdherence3 = false;
};

// The random numbers every wind shares: the xorshift128 generator seeded with 0, made on first
// use, thread-safely; its draws are not locked (winds advance on the main thread).
RandomState& GetSpeedTreeWindRandom();
// A draw in [0, 1): the low 23 bits of the next value.
float NextSpeedTreeWindRandom(RandomState& random);

struct SpeedTreeWind
{
    SpeedTreeWindParams params;

    // State.
    float strength = 0.0f;
    Vector3f direction{1.0f, 0.0f, 0.0f};
    double lastTime = -1.0; // -1: never advanced
    bool gustingEnabled = true;
    float gust = 0.0f;
    double gustTarget = 0.0;
    double gustRiseEnd = 0.0;
    double gustFallEnd = 0.0;
    double gustStart = 0.0;
    double gustStartValue = 0.0;
    double gustHoldEnd = 0.0;
    float strengthTarget = 0.0f;
    double strengthStartTime = 0.0;
    double strengthEndTime = 0.0;
    float strengthStart = 0.0f;
    Vector3f directionTarget{1.0f, 0.0f, 0.0f};
    Vector3f directionMiddle{1.0f, 0.0f, 0.0f};
    double directionStartTime = 0.0;
    double directionEndTime = 0.0;
    Vector3f directionStart{1.0f, 0.0f, 0.0f};
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float oscillatorDeltas[kSpeedTreeWindOscillators] = {};
    float phases[kSpeedTreeWindOscillators] = {};
    Vector4f vectors[kSpeedTreeWindVectorCount];

    // Starts the direction and strength windows from the last advance time.
    void SetDirectionAndStrength(const Vector3f& newDirection, float newStrength);
    void Advance(bool enabled, double time);
    void SetTime(double time) { lastTime = time; }
    // The new gust value.
    float UpdateGusts(double time, double delta);
    Vector3f ComputeBranchAnchor() const;
};

// A curve read at strength a: the point pair around 9a with its fraction (a = 1 reads point 9
// alone).
struct SpeedTreeWindCurveIndex
{
    int32_t first = 0;
    int32_t second = 0;
    float fraction = 0.0f;
};
SpeedTreeWindCurveIndex GetSpeedTreeWindCurveIndex(float strength);
float EvaluateSpeedTreeWindCurve(const SpeedTreeWindCurve& curve, const SpeedTreeWindCurveIndex& index);

