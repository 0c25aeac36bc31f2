#pragma once
// System.IO.Path: splitting paths as the class library does on this system ('/' separates
// folders). Null gives null; a NUL character raises ArgumentException "Illegal characters in
// path.".
#include "cilnat/System/String.h"

namespace System::IO
{
class Path : public Object
{
    CIL_CLASS(Path, Object)
public:
    // The folder part without the last separator: "" when there is none, null for null, the
    // empty text or a root.
    CIL_STATIC_METHOD(public, cilnat::Ref<String>, GetDirectoryName, (cilnat::Ref<String> path));
    // The part after the last separator.
    CIL_STATIC_METHOD(public, cilnat::Ref<String>, GetFileName, (cilnat::Ref<String> path));
    CIL_STATIC_METHOD(public, cilnat::Ref<String>, GetFileNameWithoutExtension, (cilnat::Ref<String> path));
    // From the last '.' of the file name on; "" when there is none or it ends the name.
    CIL_STATIC_METHOD(public, cilnat::Ref<String>, GetExtension, (cilnat::Ref<String> path));
    // path2 when it is rooted, else the two joined by one separator.
    CIL_STATIC_METHOD(public, cilnat::Ref<String>, Combine, (cilnat::Ref<String> path1, cilnat::Ref<String> path2));
};
} // namespace System::IO
