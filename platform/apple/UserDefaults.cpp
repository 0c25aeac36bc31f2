#include "apple/UserDefaults.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging/Log.h"

namespace
{
void (*gBeforeReplaceHook)() = nullptr;

// The store files are small; a larger file is not a store of ours.
const size_t kMaxStoreSize = size_t(64) << 20;
// Kept copies of unparsable stores, at most.
const int kMaxCorruptCopies = 1000;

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

enum class StoreRead
{
    kRead,
    kMissing,
    kFailed,   // open or read failed (errno tells why)
    kTooLarge, // larger than any store of ours
};

// The whole store file. Only an open or read failure is kFailed: those say nothing about
// the content.
StoreRead ReadStoreFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? StoreRead::kMissing : StoreRead::kFailed;
    struct stat st;
    StoreRead result = StoreRead::kRead;
    if (fstat(fd, &st) != 0)
    {
        result = StoreRead::kFailed;
    }
    else if (!S_ISREG(st.st_mode))
    {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        result = StoreRead::kFailed;
    }
    else if (uint64_t(st.st_size) > kMaxStoreSize)
    {
        result = StoreRead::kTooLarge;
    }
    else
    {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < out.size())
        {
            const ssize_t n = read(fd, &out[done], out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                result = StoreRead::kFailed;
                break;
            }
            if (n == 0)
                break; // the file shrank: what was read is the content
            done += size_t(n);
        }
        out.resize(done);
    }
    const int error = errno;
    close(fd);
    errno = error;
    if (result != StoreRead::kRead)
        out.clear();
    return result;
}

// Moves an unparsable store aside under the first free name of "<store>.corrupt",
// "<store>.corrupt.1", ...; never over an existing file. False when it could not be moved.
bool KeepCorruptStore(const std::string& path, std::string& kept)
{
    for (int number = 0; number < kMaxCorruptCopies; ++number)
    {
        kept = path + ".corrupt" + (number == 0 ? std::string() : "." + std::to_string(number));
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace rename: a new link fails when the name is taken.
        if (link(path.c_str(), kept.c_str()) == 0)
        {
            unlink(path.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// "<store name>.XXXXXX" as mkstemp makes it.
bool IsTemporaryOf(const std::string& storeName, const char* entry)
{
    const size_t length = strlen(entry);
    if (length != storeName.size() + 7 || strncmp(entry, storeName.c_str(), storeName.size()) != 0 || entry[storeName.size()] != '.')
        return false;
    for (size_t i = storeName.size() + 1; i < length; ++i)
        if (!isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    return true;
}

// Removes the store's temporaries that no writer holds: a writer locks its own until the
// rename, and a killed one's lock went with it.
void RemoveStaleTemporaries(const std::string& path)
{
    const std::string folder = ParentOf(path);
    const size_t slash = path.rfind('/');
    const std::string storeName = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir))
    {
        if (!IsTemporaryOf(storeName, entry->d_name))
            continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(dir), entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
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
        LoadDomain(m_StorePath, m_Application);
    else
        m_Application.values = PropertyList::MakeDictionary();
    if (!m_GlobalStorePath.empty())
        LoadDomain(m_GlobalStorePath, m_Global);
    PropertyList::Array languages;
    for (const std::string& language : PreferredLanguagesFromEnvironment())
        languages.push_back(PropertyList::String(language));
    m_Registration.Set("AppleLanguages", PropertyList::MakeArray(std::move(languages)));
}

void UserDefaults::StoredDomain::Set(const std::string& key, PropertyList value)
{
    values.Set(key, std::move(value));
    if (unread)
        changedWhileUnread.insert(key);
}

bool UserDefaults::StoredDomain::Remove(const std::string& key)
{
    if (unread)
        changedWhileUnread.insert(key);
    return values.Remove(key);
}

UserDefaults::LoadResult UserDefaults::LoadStore(const std::string& path, PropertyList& out)
{
    out = PropertyList::MakeDictionary();
    std::string bytes;
    switch (ReadStoreFile(path, bytes))
    {
    case StoreRead::kMissing:
        return LoadResult::kLoaded; // no store yet
    case StoreRead::kFailed:
        ErrorStringMsg("The preferences store %s could not be opened or read (errno=%d); it is left as it is and "
                       "preferences start empty",
                       path.c_str(), errno);
        return LoadResult::kUnreadable;
    case StoreRead::kTooLarge:
        break;
    case StoreRead::kRead:
    {
        PropertyList parsed;
        if (PropertyList::Parse(bytes.data(), bytes.size(), parsed) && parsed.Is(PropertyList::kDictionary))
        {
            out = std::move(parsed);
            return LoadResult::kLoaded;
        }
        break;
    }
    }
    std::string kept;
    if (!KeepCorruptStore(path, kept))
    {
        ErrorStringMsg("The preferences store %s could not be read and could not be kept aside (errno=%d); it is left "
                       "as it is and preferences start empty",
                       path.c_str(), errno);
        return LoadResult::kUnreadable;
    }
    ErrorStringMsg("The preferences store %s could not be read; it is kept as %s and preferences start empty",
                   path.c_str(), kept.c_str());
    return LoadResult::kCorrupt;
}

void UserDefaults::LoadDomain(const std::string& path, StoredDomain& domain)
{
    domain.unread = LoadStore(path, domain.values) == LoadResult::kUnreadable;
    domain.changedWhileUnread.clear();
}

bool UserDefaults::ReadBackBeforeWrite(const std::string& path, StoredDomain& domain)
{
    if (!domain.unread)
        return true;
    PropertyList stored;
    if (LoadStore(path, stored) == LoadResult::kUnreadable)
    {
        ErrorStringMsg("The preferences store %s still cannot be read; nothing is written over it", path.c_str());
        return false;
    }
    for (const auto& [key, value] : stored.AsDictionary())
        if (domain.changedWhileUnread.count(key) == 0)
            domain.values.Set(key, value);
    domain.unread = false;
    domain.changedWhileUnread.clear();
    return true;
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
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
    {
        ErrorStringMsg("Could not write the preferences store %s (errno=%d)", path.c_str(), errno);
        return false;
    }
    // Held until the rename: a temporary nobody holds belongs to a save that was killed.
    flock(fd, LOCK_EX | LOCK_NB);
    const bool written = WriteAll(fd, contents.ToXML()) && fsync(fd) == 0;
    int error = errno;
    if (written && gBeforeReplaceHook != nullptr)
        gBeforeReplaceHook();
    const bool replaced = written && rename(temporary.c_str(), path.c_str()) == 0;
    if (written && !replaced)
        error = errno;
    close(fd);
    if (!replaced)
    {
        ErrorStringMsg("Could not write the preferences store %s (errno=%d)", path.c_str(), error);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    RemoveStaleTemporaries(path);
    return true;
}

PropertyList UserDefaults::GetObject(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const PropertyList* domain : {&m_Application.values, &m_Global.values, &m_Registration})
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
    // Removing a key the unread store may hold is a change to keep.
    if (m_Application.Remove(key) || m_Application.unread)
        m_Dirty = true;
}

PropertyList::Dictionary UserDefaults::GetDictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PropertyList::Dictionary merged = m_Registration.AsDictionary();
    for (const PropertyList* domain : {&m_Global.values, &m_Application.values})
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
    if (!ReadBackBeforeWrite(m_StorePath, m_Application) || !WriteStore(m_StorePath, m_Application.values))
        return false;
    m_Dirty = false;
    return true;
}

PropertyList UserDefaults::GetGlobalObject(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PropertyList* value = m_Global.values.Find(key);
    return value != nullptr ? *value : PropertyList();
}

bool UserDefaults::SetGlobalObject(const std::string& key, PropertyList value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Global.Set(key, std::move(value));
    return !m_GlobalStorePath.empty() && ReadBackBeforeWrite(m_GlobalStorePath, m_Global) &&
           WriteStore(m_GlobalStorePath, m_Global.values);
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
