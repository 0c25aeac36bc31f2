#pragma once
// The baseline of the managed-invoke benchmark: a C++ virtual call the compiler cannot
// resolve. The class is abstract here and its only implementation lives in
// CilnatBenchTarget.cpp, so the benchmark's translation unit knows no target to compare the
// vtable slot with or to inline: the call stays an indirect call through the vtable.
#include <cstdint>

class CallTarget
{
public:
    virtual void Empty() = 0;
    virtual int32_t Value() = 0;

protected:
    ~CallTarget() = default;
};

// The one implementation, made in the other translation unit.
CallTarget* MakeCallTarget();
