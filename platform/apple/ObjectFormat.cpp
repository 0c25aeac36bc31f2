/*
 * Expands object directives in one pass over the format; descriptions are copied without being
 * scanned for directives.
 */
#include "apple/ObjectFormat.h"

std::string FormatObjects(std::string_view format, std::initializer_list<std::string_view> descriptions)
{
    std::string out;
    out.reserve(format.size());
    const std::string_view* next = descriptions.begin();
    for (size_t i = 0; i < format.size(); ++i)
    {
        // With one description "x", "100%% of %@" gives "100% of x". A "%" before another
        // character, or at the end, is copied unchanged.
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '@' || format[i + 1] == '%'))
        {
            if (format[++i] == '%')
                out += '%';
            else if (next != descriptions.end())
                out += *next++;
            else
                out += "(null)";
            continue;
        }
        out += format[i];
    }
    return out;
}
