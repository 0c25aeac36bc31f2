#pragma once
// TolvaEngine.SelectionRootAttribute: marks a component class whose game object an editor
// selects in place of its children.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class SelectionRootAttribute : public System::Attribute
{
    CIL_CLASS(SelectionRootAttribute, System::Attribute)
public:
    SelectionRootAttribute() {}
};
} // namespace TolvaEngine
