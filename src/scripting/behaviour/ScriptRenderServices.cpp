/*
 * The service pointer starts at a static Null object and never becomes null, so callers need no
 * check.
 */
#include "scripting/behaviour/ScriptRenderServices.h"

namespace
{
NullScriptRenderServices gNullServices;
ScriptRenderServices* gServices = &gNullServices;
} // namespace

ScriptRenderServices& GetScriptRenderServices() { return *gServices; }
void SetScriptRenderServices(ScriptRenderServices* services) { gServices = services != nullptr ? services : &gNullServices; }
