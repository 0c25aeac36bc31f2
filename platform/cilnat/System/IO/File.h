#pragma once
// System.IO.File, Directory and DirectoryInfo: the file and folder operations of the class
// library over the system's calls, with its exceptions. Paths are this system's paths: '/'
// separates folders and a NUL character is illegal.
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace System::IO
{
class File : public Object
{
    CIL_CLASS(File, Object)
public:
    // A regular file (or a link to one) exists at the path; false for null, empty or bad paths.
    CIL_STATIC_METHOD(public, bool, Exists, (cilnat::Ref<String> path));
    // Nothing happens when the file is missing; a missing folder raises DirectoryNotFoundException.
    CIL_STATIC_METHOD(public, void, Delete, (cilnat::Ref<String> path));
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, ReadAllBytes, (cilnat::Ref<String> path));
    // Moves or renames a file; IOException when the destination exists.
    CIL_STATIC_METHOD(public, void, Move, (cilnat::Ref<String> sourceFileName, cilnat::Ref<String> destFileName));
    // With overwrite, an existing destination file is replaced in one step (rename).
    CIL_STATIC_METHOD(public, void, Move, (cilnat::Ref<String> sourceFileName, cilnat::Ref<String> destFileName, bool overwrite));
};

class DirectoryInfo : public Object
{
    CIL_CLASS(DirectoryInfo, Object)
public:
    DirectoryInfo() {}
    static cilnat::Ref<DirectoryInfo> New(cilnat::Ref<String> path);
    CIL_METHOD(public, cilnat::Ref<String>, get_FullName, ()) { return _fullPath; }
    // The last part of the path.
    CIL_METHOD(public, cilnat::Ref<String>, get_Name, ());
    CIL_METHOD(public, bool, get_Exists, ());
    CIL_PROPERTY(FullName, get_FullName, );
    CIL_PROPERTY(Name, get_Name, );
    CIL_PROPERTY(Exists, get_Exists, );

private:
    CIL_FIELD(private, cilnat::Ref<String>, _fullPath);
};

class Directory : public Object
{
    CIL_CLASS(Directory, Object)
public:
    // Makes the folder and every missing parent; an existing folder is fine.
    CIL_STATIC_METHOD(public, cilnat::Ref<DirectoryInfo>, CreateDirectory, (cilnat::Ref<String> path));
    // A folder exists at the path; false for null, empty or bad paths.
    CIL_STATIC_METHOD(public, bool, Exists, (cilnat::Ref<String> path));
    // An empty folder only; IOException otherwise.
    CIL_STATIC_METHOD(public, void, Delete, (cilnat::Ref<String> path));
    // With recursive, the folder's whole contents first.
    CIL_STATIC_METHOD(public, void, Delete, (cilnat::Ref<String> path, bool recursive));
    // Moves or renames a folder; IOException when both paths are equal or the destination exists.
    CIL_STATIC_METHOD(public, void, Move, (cilnat::Ref<String> sourceDirName, cilnat::Ref<String> destDirName));
    // The sub-folders' paths (the folder's path, '/', the name), sorted by name.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<String>>>, GetDirectories, (cilnat::Ref<String> path));
    // The paths of the files whose names match the pattern ('*' any run, '?' one character),
    // sorted by name.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<String>>>, GetFiles,
                      (cilnat::Ref<String> path, cilnat::Ref<String> searchPattern));
};
} // namespace System::IO

namespace cilnat
{
// The path as the system takes it: ArgumentNullException for null, ArgumentException for an
// empty path or one holding a NUL character.
std::string NativePath(Ref<System::String> path, const char* paramName);
// Raises the class library's exception for a failed call on the path (errno value).
[[noreturn]] void RaiseFileError(int error, const std::string& path);
} // namespace cilnat
