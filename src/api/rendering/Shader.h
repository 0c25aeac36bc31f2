#pragma once
// TolvaEngine.Shader: the handle of an engine shader. Scripts meet it as the source of a new
// material and through the table that turns property names into property IDs: the same name
// gives the same ID for the life of the process, a null name gives -1. Find looks a shader up
// by its name; null when no shader has it.
#include "api/objects/Object.h"

namespace TolvaEngine
{
class Shader : public Object
{
    CIL_CLASS(Shader, Object)
public:
    Shader() {}
    CIL_STATIC_METHOD(public, int32_t, PropertyToID, (cilnat::Ref<System::String> name));
    CIL_STATIC_METHOD(public, cilnat::Ref<Shader>, Find, (cilnat::Ref<System::String> name));
};
} // namespace TolvaEngine
