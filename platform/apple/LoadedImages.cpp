/*
 * Lists the loaded shared objects by letting the dynamic linker call CollectImage for each one,
 * with the result vector passed through the untyped data pointer.
 */
#include "apple/LoadedImages.h"

#include <link.h>

namespace
{
int CollectImage(struct dl_phdr_info* info, size_t, void* data)
{
    // The executable comes first, with an empty name.
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    // A nonzero result would end the iteration early.
    return 0;
}
} // namespace

std::vector<std::string> LoadedImages::GetLoadedImageNames()
{
    std::vector<std::string> names;
    dl_iterate_phdr(CollectImage, &names);
    return names;
}
