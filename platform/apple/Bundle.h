#pragma once
// An application bundle: a folder holding the program's data folder ("Data/"), its
// information property list ("Info.plist"), named resources and the data assets of its
// asset catalog ("DataAssets/"). The information list is read once, on first use; a bundle
// without one (or with an unreadable one) answers as if the list were empty.
#include <mutex>
#include <string>

#include "apple/PropertyList.h"

class Bundle
{
public:
    explicit Bundle(std::string path);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& GetBundlePath() const { return m_Path; }
    // The running program.
    std::string GetExecutablePath() const;
    // The information list as a dictionary (empty when missing or unreadable).
    const PropertyList& GetInfoDictionary() const;
    // A value of the information list; null when absent.
    const PropertyList* GetInfoValue(const char* key) const;
    // "CFBundleIdentifier"; empty when absent or not a string.
    std::string GetBundleIdentifier() const;
    // The path of the resource "<name>.<type>" at the bundle's top; empty when there is no
    // such file.
    std::string GetPathForResource(const char* name, const char* type) const;
    // The path of the asset catalog's image "<name>" ("Assets/<name>.png"); empty when the
    // catalog has none.
    std::string GetCatalogImagePath(const char* name) const;
    // The folder of the asset catalog's data assets.
    std::string GetDataAssetsPath() const { return m_Path + "/DataAssets"; }

private:
    std::string m_Path;
    mutable std::once_flag m_InfoOnce;
    mutable PropertyList m_Info;
};

// Reads a whole file into `out`; false (and `out` empty) when it cannot be read. Files larger
// than `maximumSize` are refused.
bool ReadWholeFile(const std::string& path, std::string& out, size_t maximumSize = size_t(1) << 30);
