#include "api/time/Time.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
float Time::get_deltaTime()
{
    static constinit api::InternalCall<float()> deltaTime("TolvaEngine.Time::get_deltaTime()");
    return deltaTime();
}
} // namespace TolvaEngine
