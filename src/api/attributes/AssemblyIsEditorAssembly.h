#pragma once
// TolvaEngine.AssemblyIsEditorAssembly: an assembly marker for code that belongs to editing
// tools only.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class AssemblyIsEditorAssembly : public System::Attribute
{
    CIL_CLASS(AssemblyIsEditorAssembly, System::Attribute)
public:
    AssemblyIsEditorAssembly() {}
};
} // namespace TolvaEngine
