/*
 * Loads a data asset in two steps: the name is checked segment by segment, and only an accepted
 * name is joined to the catalog folder and read.
 */
#include "apple/DataAsset.h"

bool DataAsset::IsAcceptableName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Compares whole segments: "a/../b" is refused at its second segment, while "..a" passes.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

Retained<DataAsset> DataAsset::Create(const Bundle& bundle, const std::string& name)
{
    if (!IsAcceptableName(name))
        return nullptr;
    std::string data;
    if (!ReadWholeFile(bundle.GetDataAssetsPath() + "/" + name, data))
        return nullptr;
    return Retained<DataAsset>::Adopt(new DataAsset(name, std::move(data)));
}
