/*
 * Creates the epoch with an explicit UTC kind during class initialisation.
 */
#include "api/diagnostics/WallClock.h"

namespace TolvaEngine
{
void WallClock::ClassConstructor() { epoch = System::DateTime::Create(1970, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Utc); }
} // namespace TolvaEngine
