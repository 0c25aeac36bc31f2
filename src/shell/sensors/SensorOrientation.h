#pragma once
// Sensor readings turned to the orientation the content is shown in (orientation codes 1 to
// 4; any other code leaves a reading unchanged).
struct SensorVector3
{
    float x = 0, y = 0, z = 0;
};
struct SensorQuaternion
{
    float x = 0, y = 0, z = 0, w = 1;
};

SensorVector3 CompensateVector(SensorVector3 v, int orientation);
// The attitude multiplied on the right by the orientation's own turn about z.
SensorQuaternion CompensateAttitude(SensorQuaternion q, int orientation);
// Degrees in [0, 360).
float CompensateHeading(float heading, int orientation);
