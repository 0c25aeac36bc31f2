#pragma once
// The defaults store: key-value preferences kept as XML property lists. Lookups search three
// domains in order: the application's own (read from and written to its store file), the
// device-wide one (values every application of the device shares, such as the vendor
// identifier; its own file), and the registration domain (computed at start, never
// written; it holds "AppleLanguages"). Writes and removals touch only the application domain.
//
// Synchronize writes a temporary file next to the store, forces it to disk and renames it
// over the store, so a crash at any moment leaves either the old or the new store whole. A
// store that cannot be read is reported, kept beside as "<store>.corrupt" and replaced by an
// empty one.
//
// Safe to use from any thread.
#include <mutex>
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
    static bool LoadStore(const std::string& path, PropertyList& out);
    static bool WriteStore(const std::string& path, const PropertyList& contents);

    std::string m_StorePath;
    std::string m_GlobalStorePath;
    mutable std::mutex m_Mutex;
    PropertyList m_Application;
    PropertyList m_Global;
    PropertyList m_Registration;
    bool m_Dirty = false;
};
