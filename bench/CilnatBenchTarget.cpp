// The implementation of the invoke benchmark's baseline call, kept out of the benchmark's
// translation unit (see CilnatBenchTarget.h).
#include "CilnatBenchTarget.h"

namespace
{
class EmptyTarget final : public CallTarget
{
public:
    void Empty() override {}
    int32_t Value() override { return 42; }
};
} // namespace

CallTarget* MakeCallTarget()
{
    static EmptyTarget target;
    return &target;
}
