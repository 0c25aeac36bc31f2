/*
 * Turns a delay into an absolute real-time deadline, and keeps waiting while the clock is below
 * it.
 */
#include "api/time/YieldInstructions.h"

#include "api/time/Time.h"

namespace TolvaEngine
{
WaitForSecondsRealtime::WaitForSecondsRealtime(float time) : m_WaitUntilTime(Time::get_realtimeSinceStartup() + time) {}

bool WaitForSecondsRealtime::get_keepWaiting() { return Time::get_realtimeSinceStartup() < m_WaitUntilTime; }
} // namespace TolvaEngine
