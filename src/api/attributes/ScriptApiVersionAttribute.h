#pragma once
// TolvaEngine.ScriptApiVersionAttribute: the engine version a script assembly was built
// against ("2017.3.1f1" for the game's).
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class ScriptApiVersionAttribute : public System::Attribute
{
    CIL_CLASS(ScriptApiVersionAttribute, System::Attribute)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, version);

public:
    ScriptApiVersionAttribute() {}
    CIL_CONSTRUCTOR(public, ScriptApiVersionAttribute, (cilnat::Ref<System::String> version)) : version(version) {}
    CIL_METHOD(public, cilnat::Ref<System::String>, get_version, ()) { return version; }
};
} // namespace TolvaEngine
