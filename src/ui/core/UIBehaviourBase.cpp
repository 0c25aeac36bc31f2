/*
 * Tests for destruction through the engine's equality operator, not a plain pointer comparison.
 */
#include "ui/core/UIBehaviourBase.h"

namespace TolvaEngine::UI
{
bool UIBehaviourBase::IsDestroyed() { return TolvaEngine::Object::op_Equality(cilnat::Ref<TolvaEngine::Object>(this), nullptr); }
} // namespace TolvaEngine::UI
