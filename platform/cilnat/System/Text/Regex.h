#pragma once
// System.Text.RegularExpressions.Regex as far as the web request module uses it: a pattern
// compiled once and tested against text. Patterns use the ECMAScript grammar of the C++
// standard library (character classes, groups, alternation, anchors, counted repetition),
// matched over whole characters. Matching runs in time bounded by pattern size times text
// length and in fixed stack depth, so long or hostile text cannot exhaust the stack.
#include <memory>

#include "cilnat/System/String.h"

namespace System::Text::RegularExpressions
{
class Regex : public Object
{
    CIL_CLASS(Regex, Object)
public:
    Regex() {}
    // ArgumentNullException for a null pattern, ArgumentException for one that does not parse.
    static cilnat::Ref<Regex> New(cilnat::Ref<String> pattern);

    // Whether the pattern matches anywhere in the text; ArgumentNullException for null.
    bool IsMatch(cilnat::Ref<String> input);
    cilnat::Ref<String> ToString() override { return pattern; }

    CIL_FIELD(protected, cilnat::Ref<String>, pattern);
    // The compiled pattern, kept by the runtime's table of compiled patterns.
    CIL_FIELD(private, int32_t, m_Compiled);
};
} // namespace System::Text::RegularExpressions
