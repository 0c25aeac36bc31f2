// Files, folders and paths over the system's calls, with the class library's exceptions.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cilnat/System/Exception.h"
#include "cilnat/System/IO/File.h"
#include "cilnat/System/IO/FileStream.h"
#include "cilnat/System/IO/Path.h"

namespace cilnat
{
// Turns a managed path into the UTF-8 text the system calls take, raising for null, for empty text
// and for an embedded NUL. Delete, Move, CreateDirectory and the listings convert their paths
// here, while the Exists queries use TryNativePath, which answers false for the same three inputs.
// paramName goes into the null exception, so callers pass the name of their own parameter.
std::string NativePath(Ref<System::String> path, const char* paramName)
{
    if (path.Get() == nullptr)
        RaiseArgument<System::ArgumentNullException>(nullptr, paramName);
    if (path->Length() == 0)
        RaiseNew<System::ArgumentException>("Empty path name is not legal.");
    // The system reads a path up to its first NUL, so a longer text with a NUL inside would
    // silently name a different file.
    if (path->View().find(u'\0') != std::u16string_view::npos)
        RaiseNew<System::ArgumentException>("Illegal characters in path.");
    return path->ToUtf8();
}

// Turns an errno value into the matching exception. The value comes in as an argument, so the stat
// below cannot overwrite it, and callers can pick an outcome: File::Delete passes EACCES for a
// folder. No case ends in a break; each relies on its raise not returning.
void RaiseFileError(int error, const std::string& path)
{
    const char* p = path.c_str();
    switch (error)
    {
    case ENOENT:
    {
        // A missing file in an existing folder, or a missing folder on the way.
        const size_t slash = path.find_last_of('/');
        // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x". The root needs its own
        // case because cutting at position 0 would leave empty text, which stat refuses.
        const std::string parent = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat info;
        // If the parent is a folder, only the last name is missing. For "/x/y/" the parent is
        // "/x/y" itself, so a missing y is reported as a missing folder.
        if (::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            RaiseFormat<System::IO::FileNotFoundException>("Could not find file '%s'.", p);
        RaiseFormat<System::IO::DirectoryNotFoundException>("Could not find a part of the path '%s'.", p);
    }
    case ENOTDIR:
        RaiseFormat<System::IO::DirectoryNotFoundException>("Could not find a part of the path '%s'.", p);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        RaiseFormat<System::UnauthorizedAccessException>("Access to the path '%s' is denied.", p);
    case EEXIST:
        RaiseFormat<System::IO::IOException>("The file '%s' already exists.", p);
    case ENAMETOOLONG:
        RaiseFormat<System::IO::IOException>(
            "The specified path, file name, or both are too long. The fully qualified file name must be less than 260 "
            "characters, and the directory name must be less than 248 characters. : '%s'",
            p);
    // Codes without a case above, such as ENOSPC, keep the system's own wording.
    default:
        RaiseFormat<System::IO::IOException>("%s : '%s'", std::strerror(error), p);
    }
}
} // namespace cilnat

namespace System::IO
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;
using Strings = cilnat::Array<Ref<String>>;

namespace
{
// The path as the system takes it, or false for what no file can be at.
bool TryNativePath(Ref<String> path, std::string& native)
{
    // The null test has to come first because the other two read through path. On false, native is
    // left as it was, so callers look at the result before using it.
    if (path.Get() == nullptr || path->Length() == 0 || path->View().find(u'\0') != std::u16string_view::npos)
        return false;
    native = path->ToUtf8();
    return true;
}

// True if path leads to something of the given kind; a failing stat of any sort counts as false.
// stat follows links, so a link to a folder is a folder here.
bool IsKind(const std::string& path, mode_t kind)
{
    struct stat info;
    // The file type is a number inside the mode, not a set of separate flags, so it is masked out
    // and compared whole. Testing the S_IFDIR bit alone would also accept a socket.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// lstat looks at the name itself, so a link whose target is gone still counts as existing: the
// name is taken.
bool PathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The names in a folder (not "." and ".."), sorted, each with whether it is a folder.
std::vector<std::pair<std::string, bool>> ListFolder(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    // A missing folder is passed on as ENOTDIR, because ENOENT would be reported as a missing file
    // whenever the parent exists.
    if (dir == nullptr)
        cilnat::RaiseFileError(errno == ENOENT ? ENOTDIR : errno, path);
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = ::readdir(dir))
    {
        // The name is copied because a later readdir may overwrite the entry.
        const std::string name = entry->d_name;
        // Without this skip, DeleteTree would descend into the same folder again and then climb
        // into its parent.
        if (name == "." || name == "..")
            continue;
        // A name that vanished since readdir, or a link without a target, fails the stat and is
        // listed as no folder.
        entries.emplace_back(name, IsKind(path + "/" + name, S_IFDIR));
    }
    ::closedir(dir);
    // readdir promises no order. Pairs compare by name first, byte by byte, so "B" comes before
    // "a".
    std::sort(entries.begin(), entries.end());
    return entries;
}

Ref<Strings> ToStrings(const std::vector<std::string>& texts)
{
    Ref<Strings> result = Strings::New(int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*result)[int32_t(i)] = String::New(texts[i]);
    return result;
}

// "dir" and "dir/" both give "dir/a", and "/" gives "/a" without doubling the separator.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Empties the folder depth first, then removes it. ListFolder has read all names and closed its
// handle before the first removal, so the listing isn't disturbed and nested calls keep no folder
// handles open. The first failure raises and stops; what was removed by then stays removed.
void DeleteTree(const std::string& path)
{
    for (const auto& [name, isFolder] : ListFolder(path))
    {
        const std::string child = JoinPath(path, name);
        if (isFolder && !IsKind(child, S_IFLNK))
            DeleteTree(child);
        else if (::unlink(child.c_str()) != 0)
            cilnat::RaiseFileError(errno, child);
    }
    // rmdir takes only an empty folder, so this has to follow the loop.
    if (::rmdir(path.c_str()) != 0)
        cilnat::RaiseFileError(errno, path);
}

// True only for a real folder: lstat does not follow links, so a link to a folder gives false and
// File::Delete goes on to unlink the link itself.
bool IsFolderLinkOrFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

// ---- File ----------------------------------------------------------------------------------

bool File::Exists(Ref<String> path)
{
    std::string native;
    // Only regular files count, directly or through a link; a folder or a device gives false.
    // native is filled by the left side before the right side reads it.
    return TryNativePath(path, native) && IsKind(native, S_IFREG);
}

void File::Delete(Ref<String> path)
{
    const std::string native = cilnat::NativePath(path, "path");
    // Systems differ in the code unlink gives for a folder, so folders are refused beforehand with
    // one fixed outcome.
    if (IsFolderLinkOrFolder(native))
        cilnat::RaiseFileError(EACCES, native);
    if (::unlink(native.c_str()) == 0)
        return;
    if (errno != ENOENT)
        cilnat::RaiseFileError(errno, native);
    // A missing file is fine; a missing folder is not.
    const size_t slash = native.find_last_of('/');
    // For "/x/a.txt" the folder "/x" must exist. "a.txt" and "/a.txt" skip the check, since their
    // folder is the working folder or the root.
    if (slash != std::string::npos && slash > 0 && !IsKind(native.substr(0, slash), S_IFDIR))
        cilnat::RaiseFileError(ENOTDIR, native);
}

Ref<Bytes> File::ReadAllBytes(Ref<String> path)
{
    Ref<FileStream> stream = FileStream::New(path, FileMode::Open, FileAccess::Read, FileShare::Read, 4096);
    // Closes the stream on a normal return and when an exception leaves the method. It is declared
    // after stream and so destroyed before it, which keeps the plain pointer valid.
    struct Closer
    {
        FileStream* stream;
        ~Closer() { stream->Close(); }   // a reading stream has nothing to write out, so this cannot raise
    } closer{stream.Get()};
    const int64_t length = stream->get_Length();
    // Array lengths are int32_t, so this check must come before the narrowing cast below.
    if (length > INT32_MAX)
        cilnat::RaiseNew<IOException>("The file is too long. This operation is currently limited to supporting files less than 2 gigabytes in size.");
    Ref<Bytes> bytes = Bytes::New(int32_t(length));
    int32_t done = 0;
    // Read may deliver less than asked for, so it is repeated until the array is full. An empty
    // file skips the loop and gives an empty array.
    while (done < bytes->Length())
    {
        const int32_t n = stream->Read(bytes, done, bytes->Length() - done);
        // The length was taken once, at the start. If the file shrinks meanwhile, Read gives 0
        // early, and without this check the loop would never end.
        if (n == 0)
            cilnat::RaiseNew<EndOfStreamException>("Unable to read beyond the end of the stream.");
        done += n;
    }
    return bytes;
}

void File::Move(Ref<String> sourceFileName, Ref<String> destFileName) { Move(sourceFileName, destFileName, false); }

void File::Move(Ref<String> sourceFileName, Ref<String> destFileName, bool overwrite)
{
    const std::string from = cilnat::NativePath(sourceFileName, "sourceFileName");
    const std::string to = cilnat::NativePath(destFileName, "destFileName");
    // Only regular files move here; a folder as the source is reported as a file not found.
    if (!IsKind(from, S_IFREG))
        cilnat::RaiseFormat<FileNotFoundException>("Could not find file '%s'.", from.c_str());
    struct stat target;
    // rename would silently replace an existing file, so that is refused unless overwrite is set.
    // A folder at the destination is refused either way.
    if (::lstat(to.c_str(), &target) == 0 && (!overwrite || S_ISDIR(target.st_mode)))
        cilnat::RaiseNew<IOException>("Cannot create a file when that file already exists.");
    if (::rename(from.c_str(), to.c_str()) != 0)
        cilnat::RaiseFileError(errno, to);
}

// ---- Directory -----------------------------------------------------------------------------

Ref<DirectoryInfo> DirectoryInfo::New(Ref<String> path)
{
    // Called only for its checks; the converted text is dropped. The path is stored as given and
    // not made absolute.
    cilnat::NativePath(path, "path");
    Ref<DirectoryInfo> info = cilnat::NewObject<DirectoryInfo>();
    info->_fullPath = path;
    return info;
}

// The last name in the path, ignoring separators at the end: "/a/b//" gives "b". A path of
// separators alone shrinks to "/" and is returned as that.
Ref<String> DirectoryInfo::get_Name()
{
    std::string path = _fullPath->ToUtf8();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    return String::New(slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

bool DirectoryInfo::get_Exists() { return Directory::Exists(_fullPath); }

Ref<DirectoryInfo> Directory::CreateDirectory(Ref<String> path)
{
    const std::string native = cilnat::NativePath(path, "path");
    // Each missing folder from the top down; one that appears meanwhile is fine.
    for (size_t end = native.find('/', 1);; end = native.find('/', end + 1))
    {
        // For "/a/b" the parts are "/a" and then "/a/b". The search starts at index 1, so a
        // leading separator never yields an empty part.
        const std::string part = end == std::string::npos ? native : native.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            cilnat::RaiseFileError(errno, native);
        // EEXIST also comes back when a file holds the name, so the part is checked to really be a
        // folder before going deeper.
        if (!part.empty() && !IsKind(part, S_IFDIR))
            cilnat::RaiseFormat<IOException>("Cannot create '%s' because a file or directory with the same name already exists.",
                                             part.c_str());
        if (end == std::string::npos)
            break;
    }
    return DirectoryInfo::New(path);
}

bool Directory::Exists(Ref<String> path)
{
    std::string native;
    return TryNativePath(path, native) && IsKind(native, S_IFDIR);
}

void Directory::Delete(Ref<String> path) { Delete(path, false); }

void Directory::Delete(Ref<String> path, bool recursive)
{
    const std::string native = cilnat::NativePath(path, "path");
    if (!IsKind(native, S_IFDIR))
        cilnat::RaiseFormat<DirectoryNotFoundException>("Could not find a part of the path '%s'.", native.c_str());
    if (recursive && !IsKind(native, S_IFLNK))
    {
        DeleteTree(native);
        return;
    }
    if (::rmdir(native.c_str()) != 0)
    {
        // Systems may use either code for a folder that still has entries.
        if (errno == ENOTEMPTY || errno == EEXIST)
            cilnat::RaiseFormat<IOException>("The directory is not empty. : '%s'", native.c_str());
        cilnat::RaiseFileError(errno, native);
    }
}

void Directory::Move(Ref<String> sourceDirName, Ref<String> destDirName)
{
    const std::string from = cilnat::NativePath(sourceDirName, "sourceDirName");
    const std::string to = cilnat::NativePath(destDirName, "destDirName");
    // Compares the texts only, so "a" and "a/" count as different here.
    if (from == to)
        cilnat::RaiseNew<IOException>("Source and destination path must be different.");
    if (!PathExists(from))
        cilnat::RaiseFormat<DirectoryNotFoundException>("Could not find a part of the path '%s'.", from.c_str());
    // rename may replace an empty folder at the destination, so any existing name is refused
    // first.
    if (PathExists(to))
        cilnat::RaiseFormat<IOException>("Cannot create '%s' because a file or directory with the same name already exists.",
                                         to.c_str());
    if (::rename(from.c_str(), to.c_str()) != 0)
        cilnat::RaiseFileError(errno, to);
}

Ref<Strings> Directory::GetDirectories(Ref<String> path)
{
    const std::string native = cilnat::NativePath(path, "path");
    std::vector<std::string> found;
    for (const auto& [name, isFolder] : ListFolder(native))
        if (isFolder)
            found.push_back(JoinPath(native, name));
    return ToStrings(found);
}

// Lists the names directly in the folder that are not folders and match the pattern, sorted by
// ListFolder. Each result starts with path as the caller gave it, so a relative path gives
// relative results.
Ref<Strings> Directory::GetFiles(Ref<String> path, Ref<String> searchPattern)
{
    const std::string native = cilnat::NativePath(path, "path");
    if (searchPattern.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "searchPattern");
    if (searchPattern->View().find(u'\0') != std::u16string_view::npos)
        cilnat::RaiseNew<ArgumentException>("Illegal characters in path.");
    const std::string pattern = searchPattern->ToUtf8();
    // Refuses ".." anywhere in the pattern, even inside a name such as "a..b", and any separator,
    // since the pattern is matched against single names.
    if (pattern.find("..") != std::string::npos || pattern.find('/') != std::string::npos)
        cilnat::RaiseNew<ArgumentException>("Second path fragment must not be a drive or UNC name.");
    std::vector<std::string> found;
    // FNM_NOESCAPE makes a backslash an ordinary character. As FNM_PERIOD is not set, "*" also
    // matches names that start with a dot.
    for (const auto& [name, isFolder] : ListFolder(native))
        if (!isFolder && ::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0)
            found.push_back(JoinPath(native, name));
    return ToStrings(found);
}

// ---- Path ----------------------------------------------------------------------------------

namespace
{
// Lets null through, because the callers each treat null in their own way.
void CheckPathCharacters(Ref<String> path)
{
    if (path.Get() != nullptr && path->View().find(u'\0') != std::u16string_view::npos)
        cilnat::RaiseNew<ArgumentException>("Illegal characters in path.");
}

int32_t LastSeparator(Ref<String> path) { return path->LastIndexOf(u'/'); }
} // namespace

// The text before the last run of separators: "a//b" gives "a" and "/a/" gives "/a". Null, empty
// text and a bare root give null, while a name without a separator gives empty text.
Ref<String> Path::GetDirectoryName(Ref<String> path)
{
    CheckPathCharacters(path);
    if (path.Get() == nullptr || path->Length() == 0)
        return nullptr;
    int32_t end = LastSeparator(path);
    if (end < 0)
        return String::Empty();
    // Separators in a row count as one; a root has no folder above it.
    int32_t start = end;
    while (start > 0 && path->CharAt(start - 1) == u'/')
        --start;
    // The run of separators reaches the start of the text. "/" and "//" are roots and give null;
    // "/a" and "//a" have the root above them and give "/".
    if (start == 0)
        return end == path->Length() - 1 && path->View().find_first_not_of(u'/') == std::u16string_view::npos ? Ref<String>()
                                                                                                           : String::New("/");
    return path->Substring(0, start);
}

Ref<String> Path::GetFileName(Ref<String> path)
{
    CheckPathCharacters(path);
    if (path.Get() == nullptr)
        return nullptr;
    // Without a separator the index is -1, so the cut starts at 0 and keeps the whole text. "a/"
    // gives empty text.
    return path->Substring(LastSeparator(path) + 1);
}

Ref<String> Path::GetFileNameWithoutExtension(Ref<String> path)
{
    Ref<String> name = GetFileName(path);
    if (name.Get() == nullptr)
        return nullptr;
    // The dot is searched in the file name alone, so one in a folder name, as in "a.b/c", doesn't
    // count.
    const int32_t dot = name->LastIndexOf(u'.');
    return dot < 0 ? name : name->Substring(0, dot);
}

Ref<String> Path::GetExtension(Ref<String> path)
{
    Ref<String> name = GetFileName(path);
    if (name.Get() == nullptr)
        return nullptr;
    const int32_t dot = name->LastIndexOf(u'.');
    // The extension keeps its dot: "a.tar.gz" gives ".gz". "a." and "a" both give empty text.
    return dot < 0 || dot == name->Length() - 1 ? String::Empty() : name->Substring(dot);
}

Ref<String> Path::Combine(Ref<String> path1, Ref<String> path2)
{
    if (path1.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "path1");
    if (path2.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "path2");
    CheckPathCharacters(path1);
    CheckPathCharacters(path2);
    if (path2->Length() == 0)
        return path1;
    // A second path that starts at the root replaces the first: "a" with "/b" gives "/b". The
    // empty case for path2 has already returned, so reading its character 0 is valid.
    if (path1->Length() == 0 || path2->CharAt(0) == u'/')
        return path2;
    if (path1->CharAt(path1->Length() - 1) == u'/')
        return Concat(path1, path2);
    return Concat(Concat(path1, String::New("/")), path2);
}
} // namespace System::IO
