#pragma once
// A named data asset of the bundle's asset catalog: the file "DataAssets/<name>" of the
// bundle, read whole when the asset is created. Names are relative and may have folders; a
// name that is empty, absolute or has a ".." segment names no asset, so no name reaches a
// file outside the catalog.
#include <string>

#include "apple/Bundle.h"
#include "apple/RefCounted.h"

class DataAsset : public RefCounted
{
public:
    // Null when the name is refused or the asset cannot be read.
    static Retained<DataAsset> Create(const Bundle& bundle, const std::string& name);
    // Whether a name stays inside the catalog.
    static bool IsAcceptableName(const std::string& name);

    const std::string& GetName() const { return m_Name; }
    const std::string& GetData() const { return m_Data; }

private:
    DataAsset(std::string name, std::string data) : m_Name(std::move(name)), m_Data(std::move(data)) {}
    std::string m_Name;
    std::string m_Data;
};
