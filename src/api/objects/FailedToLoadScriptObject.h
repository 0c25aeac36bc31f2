#pragma once
// TolvaEngine.FailedToLoadScriptObject: the managed stand-in of a script object whose own class
// could not be loaded. It has no members of its own; the engine object it stands for keeps its
// data.
#include "api/objects/Object.h"

namespace TolvaEngine
{
class FailedToLoadScriptObject : public Object
{
    CIL_CLASS(FailedToLoadScriptObject, Object)
public:
    FailedToLoadScriptObject() { cilnat::EnsureStatics<Object>(); }
};
} // namespace TolvaEngine
