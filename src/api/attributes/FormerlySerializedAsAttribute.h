#pragma once
// TolvaEngine.Serialization.FormerlySerializedAsAttribute: the name under which a field was
// serialized before it was renamed, so older data still reads into it.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine::Serialization
{
class FormerlySerializedAsAttribute : public System::Attribute
{
    CIL_CLASS(FormerlySerializedAsAttribute, System::Attribute)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, oldName);

public:
    FormerlySerializedAsAttribute() {}
    CIL_CONSTRUCTOR(public, FormerlySerializedAsAttribute, (cilnat::Ref<System::String> oldName)) : oldName(oldName) {}
    CIL_METHOD(public, cilnat::Ref<System::String>, get_oldName, ()) { return oldName; }
    CIL_PROPERTY(oldName, get_oldName, );
};
} // namespace TolvaEngine::Serialization
