#pragma once
// System.ObsoleteAttribute: marks a class or member that is kept for older callers only, with
// the note those callers get and whether a use is refused (an error) rather than warned about.
// Nothing at run time acts on it; reflection reads it.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace System
{
class ObsoleteAttribute : public Attribute
{
    CIL_CLASS(ObsoleteAttribute, Attribute)
public:
    ObsoleteAttribute() {}
    CIL_CONSTRUCTOR(public, ObsoleteAttribute, (cilnat::Ref<String> message)) : _message(message) {}
    CIL_CONSTRUCTOR(public, ObsoleteAttribute, (cilnat::Ref<String> message, bool error)) : _message(message), _error(error) {}
    CIL_FIELD(private, cilnat::Ref<String>, _message);
    CIL_FIELD(private, bool, _error);

public:
    CIL_METHOD(public, cilnat::Ref<String>, get_Message, () const) { return _message; }
    CIL_METHOD(public, bool, get_IsError, () const) { return _error; }
    CIL_PROPERTY(Message, get_Message, );
    CIL_PROPERTY(IsError, get_IsError, );
};
} // namespace System
