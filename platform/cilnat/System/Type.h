#pragma once
// System.Type: the reflection object of a class. One per class, made on first request and
// kept for the whole run.
#include "cilnat/Class.h"
#include "cilnat/System/Attribute.h"

namespace System
{
class Type : public Object
{
    CIL_CLASS(Type, Object)
public:
    Type() {}
    // The type's full name, as the class library prints types.
    cilnat::Ref<String> ToString() override;
    // The class it stands for; registered as the class library's "_impl" field.
    cilnat::ClassInfo* m_Impl;
};
} // namespace System

CIL_ASSERT_OFFSET(System::Type, m_Impl, 16)
