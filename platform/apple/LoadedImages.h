#pragma once
// The executable and the shared objects loaded into the process, by path.
#include <string>
#include <vector>

namespace LoadedImages
{
// Every loaded image but the executable itself, in load order.
std::vector<std::string> GetLoadedImageNames();
}
