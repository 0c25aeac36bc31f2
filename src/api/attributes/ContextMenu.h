#pragma once
// TolvaEngine.ContextMenu: marks a script method that editing tools offer on the component;
// the player never reads it.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class ContextMenu : public System::Attribute
{
    CIL_CLASS(ContextMenu, System::Attribute)
public:
    ContextMenu() {}
};
} // namespace TolvaEngine
