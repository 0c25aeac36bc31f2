/*
 * Resolves paths inside a bundle folder and reads its information list. The lookups answer an
 * empty string or null for what is absent, and the list is parsed at most once, under a once_flag,
 * so threads may ask for it together.
 */
#include "apple/Bundle.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging/Log.h"

Bundle::Bundle(std::string path) : m_Path(std::move(path))
{
    // Stops at one character so that the root folder "/" survives.
    while (m_Path.size() > 1 && m_Path.back() == '/')
        m_Path.pop_back();
}

std::string Bundle::GetExecutablePath() const
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink adds no terminator, so the string is built from the returned length.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

const PropertyList& Bundle::GetInfoDictionary() const
{
    std::call_once(m_InfoOnce, [this] {
        const std::string path = m_Path + "/Info.plist";
        std::string bytes;
        PropertyList info;
        // Returning normally still uses up the once_flag: a list that is missing now is not looked
        // for again. A missing file is silent, a malformed one is logged.
        if (!ReadWholeFile(path, bytes))
            return;
        if (!PropertyList::Parse(bytes.data(), bytes.size(), info) || !info.Is(PropertyList::kDictionary))
        {
            ErrorStringMsg("Info.plist of the bundle is not a readable property list: %s", path.c_str());
            return;
        }
        m_Info = std::move(info);
    });
    return m_Info;
}

const PropertyList* Bundle::GetInfoValue(const char* key) const
{
    return GetInfoDictionary().Find(key);
}

std::string Bundle::GetBundleIdentifier() const
{
    const PropertyList* value = GetInfoValue("CFBundleIdentifier");
    return value != nullptr ? value->AsString() : std::string();
}

std::string Bundle::GetPathForResource(const char* name, const char* type) const
{
    std::string path = m_Path + "/" + name;
    // A null or empty type adds no dot, so the name alone is the file name.
    if (type != nullptr && type[0] != '\0')
        path += std::string(".") + type;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

std::string Bundle::GetCatalogImagePath(const char* name) const
{
    const std::string path = m_Path + "/Assets/" + name + ".png";
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

bool ReadWholeFile(const std::string& path, std::string& out, size_t maximumSize)
{
    out.clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat st;
    // Checked on the open handle, so type and size belong to the file being read. A size equal to
    // the maximum is accepted.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maximumSize)
    {
        fclose(file);
        return false;
    }
    out.resize(size_t(st.st_size));
    const size_t read = out.empty() ? 0 : fread(&out[0], 1, out.size(), file);
    // A short read counts as failure; an empty file succeeds with empty output.
    const bool ok = read == out.size() && ferror(file) == 0;
    fclose(file);
    if (!ok)
        out.clear();
    return ok;
}
