#pragma once
// System.Reflection.DefaultMemberAttribute: the member a type's indexer syntax resolves to
// ("Item" for an indexer). Nothing at run time acts on it; reflection reads it.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace System::Reflection
{
class DefaultMemberAttribute : public Attribute
{
    CIL_CLASS(DefaultMemberAttribute, Attribute)
public:
    DefaultMemberAttribute() {}
    CIL_CONSTRUCTOR(public, explicit DefaultMemberAttribute, (cilnat::Ref<String> memberName)) : _memberName(memberName) {}
    CIL_FIELD(private, cilnat::Ref<String>, _memberName);

public:
    CIL_METHOD(public, cilnat::Ref<String>, get_MemberName, () const) { return _memberName; }
    CIL_PROPERTY(MemberName, get_MemberName, );
};
} // namespace System::Reflection
