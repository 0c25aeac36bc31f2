#pragma once
// The defaults store: key-value preferences kept as XML property lists. Lookups search three
// domains in order: the application's own (read from and written to its store file), the
// device-wide one (values every application of the device shares, such as the vendor
// identifier; its own file), and the registration domain (computed at start, never
// written; it holds "AppleLanguages"). Writes and removals touch only the application domain.
//
// Synchronize writes a temporary file next to the store ("<store>.XXXXXX"), forces it to
// disk and renames it over the store, so a crash at any moment leaves either the old or the
// new store whole. The writer holds a lock on its temporary file until the rename; a
// successful write removes the temporaries of the same store that nobody holds (those of
// saves killed midway). One process keeps a store; should another write the same store at
// the instant between making its temporary and locking it, that write fails and is reported.
//
// A store whose content was read and does not parse (or is far too large to be a store) is
// reported, kept beside as "<store>.corrupt" (".corrupt.1", ".corrupt.2", ... when that name
// is taken: a kept copy is never replaced) and the domain starts empty. A store that could
// not be opened or read (no descriptors left, a permission refused) is reported and left as
// it is: the domain starts empty in memory, and nothing is written over the file until a
// write reads it back; the values read then are kept under the ones set or removed since.
//
// Safe to use from any thread.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "apple/PropertyList.h"

class UserDefaults
{
public:
    // globalStorePath may be empty: no device-wide domain then.
    UserDefaults(std::string storePath, std::string globalStorePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The value of the first domain that has the key; kind none when none has it.
    PropertyList GetObject(const std::string& key) const;
    void SetObject(const std::string& key, PropertyList value);
    void RemoveObject(const std::string& key);
    // Every key of every domain, with the value a lookup would answer.
    PropertyList::Dictionary GetDictionaryRepresentation() const;
    // Writes the application domain when it changed since it was last written. False (and
    // reported) when the store could not be written.
    bool Synchronize();

    // The device-wide domain: written through at once.
    PropertyList GetGlobalObject(const std::string& key) const;
    bool SetGlobalObject(const std::string& key, PropertyList value);

    const std::string& GetStorePath() const { return m_StorePath; }

    // The preferred languages the environment's locale names: the first of LC_ALL,
    // LC_MESSAGES and LANG that is set and not empty, "pt_BR.UTF-8" becoming "pt-BR";
    // Chinese regions gain their script ("zh_TW" → "zh-Hant-TW"); "C", "POSIX" or nothing
    // gives "en".
    static std::vector<std::string> PreferredLanguagesFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
    static std::vector<std::string> PreferredLanguagesFromEnvironment();

    // Called by Synchronize after the temporary file is on disk and before it replaces the
    // store (tests stop the process there).
    static void SetBeforeReplaceHookForTests(void (*hook)());

private:
    // A domain kept in a store file.
    struct StoredDomain
    {
        PropertyList values;
        // The file exists but could not be read: it must be read back before it is written.
        bool unread = false;
        // Keys set or removed while the file was unread; they win over what it holds.
        std::set<std::string> changedWhileUnread;

        void Set(const std::string& key, PropertyList value);
        bool Remove(const std::string& key);
    };
    enum class LoadResult
    {
        kLoaded,     // read and parsed, or no store yet
        kCorrupt,    // unparsable content, kept aside; the domain is empty
        kUnreadable, // left untouched; the domain is empty
    };
    static LoadResult LoadStore(const std::string& path, PropertyList& out);
    static void LoadDomain(const std::string& path, StoredDomain& domain);
    // Reads an unread domain's file back and merges it in; false (reported) while it still
    // cannot be read, when nothing may be written over it.
    static bool ReadBackBeforeWrite(const std::string& path, StoredDomain& domain);
    static bool WriteStore(const std::string& path, const PropertyList& contents);

    std::string m_StorePath;
    std::string m_GlobalStorePath;
    mutable std::mutex m_Mutex;
    StoredDomain m_Application;
    StoredDomain m_Global;
    PropertyList m_Registration;
    bool m_Dirty = false;
};
