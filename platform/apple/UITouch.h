#pragma once
// One finger (or stylus, or pointer) on the screen as the platform reports it, and the event
// that carries a set of them. The platform keeps one touch object from began to ended; its
// location is kept in its view's coordinates (points, origin top left) and converted for
// other views through their frames. Main thread only.
#include <vector>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"

class UIView;

class UITouch : public RefCounted
{
public:
    enum Phase
    {
        kBegan = 0,
        kMoved = 1,
        kStationary = 2,
        kEnded = 3,
        kCancelled = 4,
    };
    enum Type
    {
        kDirect = 0,
        kIndirect = 1,
        kStylus = 2,
    };

    explicit UITouch(UIView* view) : m_View(view) {}

    UIView* GetView() const { return m_View; }
    int GetPhase() const { return m_Phase; }
    double GetTimestamp() const { return m_Timestamp; }
    int GetTapCount() const { return m_TapCount; }
    int GetType() const { return m_Type; }
    double GetForce() const { return m_Force; }
    double GetMaximumPossibleForce() const { return m_MaximumForce; }
    double GetMajorRadius() const { return m_MajorRadius; }
    double GetMajorRadiusTolerance() const { return m_RadiusTolerance; }
    double GetAltitudeAngle() const { return m_AltitudeAngle; }
    double GetAzimuthAngle() const { return m_AzimuthAngle; }
    geom::Point LocationInView(const UIView* view) const { return Convert(m_Location, view); }
    geom::Point PreviousLocationInView(const UIView* view) const { return Convert(m_Previous, view); }

    // What the platform (or a test) reports next: a new location keeps the old one as the
    // previous location.
    void Update(int phase, geom::Point location, double timestamp);
    void SetTapCount(int count) { m_TapCount = count; }
    void SetType(int type) { m_Type = type; }
    void SetForce(double force, double maximum)
    {
        m_Force = force;
        m_MaximumForce = maximum;
    }
    void SetRadius(double major, double tolerance)
    {
        m_MajorRadius = major;
        m_RadiusTolerance = tolerance;
    }
    void SetAngles(double altitude, double azimuth)
    {
        m_AltitudeAngle = altitude;
        m_AzimuthAngle = azimuth;
    }

private:
    geom::Point Convert(geom::Point p, const UIView* to) const;

    UIView* m_View;
    int m_Phase = kBegan;
    int m_Type = kDirect;
    int m_TapCount = 1;
    double m_Timestamp = 0;
    geom::Point m_Location, m_Previous;
    double m_Force = 0, m_MaximumForce = 0;
    double m_MajorRadius = 0, m_RadiusTolerance = 0;
    double m_AltitudeAngle = 0, m_AzimuthAngle = 0;
};

typedef std::vector<Retained<UITouch>> TouchSet;

// A touch event: every touch the platform tracks at the time.
struct UIEvent
{
    TouchSet allTouches;
};
