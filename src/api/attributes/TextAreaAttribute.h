#pragma once
// TolvaEngine.TextAreaAttribute: a string field edited in a box of minLines to maxLines.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class TextAreaAttribute : public System::Attribute
{
    CIL_CLASS(TextAreaAttribute, System::Attribute)
public:
    CIL_FIELD(public, int32_t, minLines);
    CIL_FIELD(public, int32_t, maxLines);

public:
    TextAreaAttribute() {}
    CIL_CONSTRUCTOR(public, TextAreaAttribute, (int32_t minLines, int32_t maxLines)) : minLines(minLines), maxLines(maxLines) {}
};
} // namespace TolvaEngine
