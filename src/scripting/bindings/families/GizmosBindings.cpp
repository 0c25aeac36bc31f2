// TolvaEngine.Gizmos: gizmos are drawn in the editor's scene view only; the player ignores them.
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
void DrawWireSphere(void* /*center*/, float /*radius*/) {}
void SetColor(void* /*color*/) {}
} // namespace

void RegisterGizmosBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", &DrawWireSphere);
    registrar.Add("TolvaEngine.Gizmos::INTERNAL_set_color", &SetColor);
}
