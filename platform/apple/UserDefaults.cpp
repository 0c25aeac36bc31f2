#include "apple/UserDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apple/Bundle.h"
#include "core/logging/Log.h"

namespace
{
void (*gBeforeReplaceHook)() = nullptr;

// The store files are small; a larger file is not a store of ours.
const size_t kMaxStoreSize = size_t(64) << 20;

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool MakeFolders(const std::string& folder)
{
    struct stat st;
    if (folder.empty())
        return true;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = ParentOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string LanguageFromLocaleName(const char* name)
{
    std::string text(name);
    const size_t cut = text.find_first_of(".@");
    if (cut != std::string::npos)
        text.resize(cut);
    if (text.empty() || text == "C" || text == "POSIX")
        return "en";
    for (char& c : text)
        if (c == '_')
            c = '-';
    // The platform names Chinese with its script.
    if (text == "zh-CN" || text == "zh-SG")
        return "zh-Hans-" + text.substr(3);
    if (text == "zh-TW" || text == "zh-HK" || text == "zh-MO")
        return "zh-Hant-" + text.substr(3);
    return text;
}
} // namespace

UserDefaults::UserDefaults(std::string storePath, std::string globalStorePath)
    : m_StorePath(std::move(storePath)), m_GlobalStorePath(std::move(globalStorePath))
{
    if (!m_StorePath.empty())
        LoadStore(m_StorePath, m_Application);
    else
        m_Application = PropertyList::MakeDictionary();
    if (!m_GlobalStorePath.empty())
        LoadStore(m_GlobalStorePath, m_Global);
    PropertyList::Array languages;
    for (const std::string& language : PreferredLanguagesFromEnvironment())
        languages.push_back(PropertyList::String(language));
    m_Registration.Set("AppleLanguages", PropertyList::MakeArray(std::move(languages)));
}

bool UserDefaults::LoadStore(const std::string& path, PropertyList& out)
{
    out = PropertyList::MakeDictionary();
    std::string bytes;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return true; // no store yet
    PropertyList parsed;
    if (ReadWholeFile(path, bytes, kMaxStoreSize) && PropertyList::Parse(bytes.data(), bytes.size(), parsed) &&
        parsed.Is(PropertyList::kDictionary))
    {
        out = std::move(parsed);
        return true;
    }
    const std::string kept = path + ".corrupt";
    ErrorStringMsg("The preferences store %s could not be read; it is kept as %s and preferences start empty",
                   path.c_str(), kept.c_str());
    if (rename(path.c_str(), kept.c_str()) != 0)
        ErrorStringMsg("Could not keep the unreadable preferences store %s (errno=%d)", path.c_str(), errno);
    return false;
}

bool UserDefaults::WriteStore(const std::string& path, const PropertyList& contents)
{
    const std::string folder = ParentOf(path);
    if (!MakeFolders(folder))
    {
        ErrorStringMsg("Could not create the preferences folder %s (errno=%d)", folder.c_str(), errno);
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
    {
        ErrorStringMsg("Could not write the preferences store %s (errno=%d)", path.c_str(), errno);
        return false;
    }
    const bool written = WriteAll(fd, contents.ToXML()) && fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (written && gBeforeReplaceHook != nullptr)
        gBeforeReplaceHook();
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        ErrorStringMsg("Could not write the preferences store %s (errno=%d)", path.c_str(), written ? errno : error);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

PropertyList UserDefaults::GetObject(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const PropertyList* domain : {&m_Application, &m_Global, &m_Registration})
        if (const PropertyList* value = domain->Find(key))
            return *value;
    return PropertyList();
}

void UserDefaults::SetObject(const std::string& key, PropertyList value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Application.Set(key, std::move(value));
    m_Dirty = true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Application.Remove(key))
        m_Dirty = true;
}

PropertyList::Dictionary UserDefaults::GetDictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PropertyList::Dictionary merged = m_Registration.AsDictionary();
    for (const PropertyList* domain : {&m_Global, &m_Application})
        for (const auto& [key, value] : domain->AsDictionary())
            merged[key] = value;
    return merged;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return true;
    if (m_StorePath.empty())
    {
        ErrorString("Preferences cannot be saved: no library folder is known");
        return false;
    }
    if (!WriteStore(m_StorePath, m_Application))
        return false;
    m_Dirty = false;
    return true;
}

PropertyList UserDefaults::GetGlobalObject(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PropertyList* value = m_Global.Find(key);
    return value != nullptr ? *value : PropertyList();
}

bool UserDefaults::SetGlobalObject(const std::string& key, PropertyList value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Global.Set(key, std::move(value));
    return !m_GlobalStorePath.empty() && WriteStore(m_GlobalStorePath, m_Global);
}

std::vector<std::string> UserDefaults::PreferredLanguagesFromLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* name : {lcAll, lcMessages, lang})
        if (name != nullptr && name[0] != '\0')
            return {LanguageFromLocaleName(name)};
    return {"en"};
}

std::vector<std::string> UserDefaults::PreferredLanguagesFromEnvironment()
{
    return PreferredLanguagesFromLocale(getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
}

void UserDefaults::SetBeforeReplaceHookForTests(void (*hook)())
{
    gBeforeReplaceHook = hook;
}
