/*
 * Makes a list of handlers act as one: most calls walk the list backwards and stop at the first
 * useful answer, so a handler added later shadows the earlier ones. Queries where false or zero is
 * a real answer, such as IsDirectory or Size, first pick one handler through FirstExisting and
 * trust it alone. Enumerate instead gathers from the whole list. A handler must not call Add on
 * the chain from inside such a walk, because growing the vector invalidates the iterators.
 */
#include "files/vfs/HandlerChain.h"

#include <cstring>

// Stores the bare pointer without taking ownership. Null is dropped here because the walks
// dereference each element unchecked.
void HandlerChain::Add(FileSystemHandler* handler)
{
    if (handler)
        m_Handlers.push_back(handler);
}

// Asks each handler from the last added to the first; the first true answer wins.
#define CHAIN_FIRST_TRUE(call)                                                   \
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)           \
    {                                                                            \
        if ((*it)->call)                                                         \
            return true;                                                         \
    }                                                                            \
    return false

// With A added before B and the path present in both, B is returned. Null means that no handler
// has the path or that the chain is empty, so callers test it.
FileSystemHandler* HandlerChain::FirstExisting(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->Exists(path))
            return *it;
    }
    return nullptr;
}

// A refusal is not final: if the newest handler has the file but cannot open it in this mode, an
// older handler may still open its own.
bool HandlerChain::Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags)
{
    // A handler that opens the entry attaches it to itself, so later calls go straight there.
    CHAIN_FIRST_TRUE(Open(entry, mode, flags));
}

uint64_t HandlerChain::Size(FileSystemEntry& entry)
{
    // The handler is chosen by the entry's path, not by an open file. A result of 0 can mean an
    // empty file or a path nobody has.
    FileSystemHandler* h = FirstExisting(entry.path);
    return h ? h->Size(entry) : 0;
}

bool HandlerChain::HandlesPath(const char* path) { CHAIN_FIRST_TRUE(HandlesPath(path)); }
bool HandlerChain::IsAbsolutePath(const char* path) { CHAIN_FIRST_TRUE(IsAbsolutePath(path)); }
bool HandlerChain::GetParentPath(const char* path, PathString& out) { CHAIN_FIRST_TRUE(GetParentPath(path, out)); }
// A true from any handler counts, even from one that FirstExisting would not pick for this path.
bool HandlerChain::IsLocked(const char* path) { CHAIN_FIRST_TRUE(IsLocked(path)); }
bool HandlerChain::Reserved26(const char* path) { CHAIN_FIRST_TRUE(Reserved26(path)); }
bool HandlerChain::SetAttributes(const char* path, uint32_t mask, uint32_t value) { CHAIN_FIRST_TRUE(SetAttributes(path, mask, value)); }
bool HandlerChain::CreateAsFile(const char* path) { CHAIN_FIRST_TRUE(CreateAsFile(path)); }
bool HandlerChain::CreateAsDirectory(const char* path) { CHAIN_FIRST_TRUE(CreateAsDirectory(path)); }
// Stops after one successful delete, so an older handler's file at the same path survives and
// becomes the one that Exists and FirstExisting find.
bool HandlerChain::Delete(const char* path, bool recursive) { CHAIN_FIRST_TRUE(Delete(path, recursive)); }
bool HandlerChain::GetRealPath(const char* path, FileSystemEntry& out) { CHAIN_FIRST_TRUE(GetRealPath(path, out)); }
bool HandlerChain::Lock(FileSystemEntry& entry, int32_t operation) { CHAIN_FIRST_TRUE(Lock(entry, operation)); }
// Both paths go to the same handler, so the copy succeeds only if a single handler accepts source
// and target together.
bool HandlerChain::Copy(const char* from, const char* to) { CHAIN_FIRST_TRUE(Copy(from, to)); }
bool HandlerChain::Move(FileSystemEntry& from, FileSystemEntry& to) { CHAIN_FIRST_TRUE(Move(from, to)); }
bool HandlerChain::ExistsWhenFlagClear(const char* path, uint32_t flag) { CHAIN_FIRST_TRUE(ExistsWhenFlagClear(path, flag)); }
bool HandlerChain::Exists(const char* path) { CHAIN_FIRST_TRUE(Exists(path)); }

#undef CHAIN_FIRST_TRUE

PathString HandlerChain::ToAbsolutePath(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        PathString result = (*it)->ToAbsolutePath(path);
        // An unchanged path means this handler had nothing to translate, so the next one is asked.
        // If none changes it, the caller gets its own path back.
        if (result != path)
            return result;
    }
    return PathString(path);
}

// Points both handler fields at the chain, so that the first Open on the entry comes here and can
// be offered to each handler.
void HandlerChain::AttachEntry(FileSystemEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

const char* HandlerChain::GetLastPathComponent(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if (const char* result = (*it)->GetLastPathComponent(path))
            return result;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(const char* path)
{
    FileSystemHandler* h = FirstExisting(path);
    // The picked handler's false is final: a plain file in a newer handler hides a directory of
    // the same path in an older one.
    return h && h->IsDirectory(path);
}

bool HandlerChain::HasAttribute4(const char* path)
{
    FileSystemHandler* h = FirstExisting(path);
    return h && h->HasAttribute4(path);
}

bool HandlerChain::IsSymbolicLink(const char* path)
{
    FileSystemHandler* h = FirstExisting(path);
    return h && h->IsSymbolicLink(path);
}

int64_t HandlerChain::GetModificationTime(const char* path)
{
    FileSystemHandler* h = FirstExisting(path);
    return h ? h->GetModificationTime(path) : 0;
}

int64_t HandlerChain::Reserved37(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        // Zero stands for no answer here, so a handler cannot report zero and end the walk.
        if (int64_t r = (*it)->Reserved37(path))
            return r;
    }
    return 0;
}

bool HandlerChain::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    bool any = false;
    // The call stands left of the || so that it runs for each handler; the other way round, the
    // first success would skip the rest. Nothing here removes duplicates, so a path held by two
    // handlers can be listed twice.
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
        any = (*it)->Enumerate(path, list, recursive, flags) || any;
    return any;
}
