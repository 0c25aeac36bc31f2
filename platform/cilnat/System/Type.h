#pragma once
// System.Type: the reflection object of a class. One per class, made on first request and
// kept for the whole run.
#include "cilnat/Class.h"

namespace System
{
class Type : public Object
{
    CIL_CLASS(Type, Object)
public:
    Type() {}
    cilnat::ClassInfo* m_Impl;   // the class it stands for
};

class Attribute : public Object
{
    CIL_CLASS(Attribute, Object)
public:
    Attribute() {}
};
} // namespace System

CIL_ASSERT_OFFSET(System::Type, m_Impl, 16)
