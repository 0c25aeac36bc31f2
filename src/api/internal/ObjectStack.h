#pragma once
// TolvaEngineInternal.ObjectStack: the class library's non-generic stack under the engine's
// own name, for the engine's object bookkeeping.
#include "cilnat/System/Collections/NonGeneric.h"

namespace TolvaEngineInternal
{
class ObjectStack : public System::Collections::Stack
{
    CIL_CLASS(ObjectStack, System::Collections::Stack)
public:
    // The base stack's constructor: empty, the class library's default capacity.
    ObjectStack();
};
} // namespace TolvaEngineInternal
