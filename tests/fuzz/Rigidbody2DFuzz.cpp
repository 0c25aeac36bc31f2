// Fuzz target: a Rigidbody2D read from arbitrary bytes by the stream reader and by the
// converting reader with its own tree stamped as each stored version (1 to 4, so the older
// kinematic and fixed-angle conversions run), then checked.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"

namespace
{
int SilentRigidbody2DHook(int, const char*, va_list)
{
    return 0;
}

void CheckBody(Rigidbody2D& body)
{
    body.CheckConsistency();
    const bool inRange = body.GetMass() >= Rigidbody2D::kMinMass && body.GetMass() <= Rigidbody2D::kMaxValue &&
                         body.GetDrag() >= 0.0f && body.GetDrag() <= Rigidbody2D::kMaxValue &&
                         std::fabs(body.GetGravityScale()) <= Rigidbody2D::kMaxValue && body.GetBodyType() >= 0 &&
                         body.GetBodyType() <= Rigidbody2D::kStatic && body.GetInterpolate() >= 0 && body.GetInterpolate() < 3 &&
                         body.GetSleepingMode() >= 0 && body.GetSleepingMode() < 3;
    if (!inRange)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterPhysics2DClasses(); });
        started = true;
    }
    SetConsoleOutputHook(SilentRigidbody2DHook);
    const std::vector<uint8_t> bytes(data, data + size);

    Rigidbody2D* body = static_cast<Rigidbody2D*>(
        Object::Produce(TypeOf<Rigidbody2D>(), TypeOf<Rigidbody2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectEveryVersion(*body, bytes, 4, [](Object& object) { CheckBody(static_cast<Rigidbody2D&>(object)); });
    DestroySingleObject(body);
    SetConsoleOutputHook(nullptr);
    return 0;
}
