#pragma once
// Texts the platform layer writes with its object directive: "%@" stands for an object and is
// replaced by the object's description, the next of descriptions at each "%@"; "%%" is a
// percent sign. Other text is copied as it is; a "%@" past the last description writes
// "(null)", as a missing object does.
#include <initializer_list>
#include <string>
#include <string_view>

std::string FormatObjects(std::string_view format, std::initializer_list<std::string_view> descriptions);
