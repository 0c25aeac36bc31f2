/*
 * Prints a serialized file's header and the fields of its objects, as plain text or as one JSON
 * object per line. The file is loaded through the persistent manager, and each loaded object is
 * then written back to memory and listed along a type tree generated from that object. The values
 * shown are thus what the object holds after loading, not the file's raw bytes. An object that
 * fails gets a note and the listing goes on, so the output can be useful even when the result is
 * false.
 */
#include "datatools/FileInspector.h"

#include <filesystem>

#include "datatools/DataToolsEngine.h"
#include "files/persistent/PersistentManager.h"
#include "files/serialized/SerializedFile.h"
#include "files/vfs/FileSystem.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/TransferFlags.h"

namespace
{
std::string ClassName(const RuntimeTypeInfo* type)
{
    // An empty name stands for a missing type, so callers can add the result to text without a
    // check.
    return type != nullptr && type->className != nullptr ? type->className : "";
}

std::string Guid(const uint32_t guid[4])
{
    char buffer[40];
    // Four words of 8 digits give 32 characters plus the terminator, which fits the 40-byte
    // buffer.
    snprintf(buffer, sizeof(buffer), "%08x%08x%08x%08x", guid[0], guid[1], guid[2], guid[3]);
    return buffer;
}

void PrintHeader(const SerializedFile& file, const std::string& name, bool json, std::string& out)
{
    const auto& types = file.GetTypes();
    if (json)
    {
        out += "{\"file\":" + QuoteJsonString(name) + ",\"formatVersion\":" + std::to_string(file.GetFormatVersion()) +
               ",\"engineVersion\":" + QuoteJsonString(file.GetEngineVersion().c_str()) +
               ",\"targetPlatform\":" + std::to_string(file.GetTargetPlatform()) +
               ",\"typeTrees\":" + (file.HasTypeTrees() ? "true" : "false") + ",\"types\":[";
        // The comma goes before every entry but the first, so an empty list still gives valid
        // JSON.
        for (size_t i = 0; i < types.size(); ++i)
            out += std::string(i ? "," : "") + "{\"classID\":" + std::to_string(types[i].GetClassID()) +
                   ",\"class\":" + QuoteJsonString(ClassName(types[i].m_Type)) + "}";
        out += "],\"externals\":[";
        for (size_t i = 0; i < file.GetExternalCount(); ++i)
        {
            const FileIdentifier& e = file.GetExternal(i);
            out += std::string(i ? "," : "") + "{\"path\":" + QuoteJsonString(e.pathName.c_str()) +
                   ",\"type\":" + std::to_string(e.type) + ",\"guid\":\"" + Guid(e.guid) + "\"}";
        }
        out += "],\"objects\":" + std::to_string(file.GetObjects().size()) + "}\n";
        return;
    }
    out += "file: " + name + "\n";
    out += "format version: " + std::to_string(file.GetFormatVersion()) + "\n";
    out += std::string("engine version: ") + file.GetEngineVersion().c_str() + "\n";
    out += "target platform: " + std::to_string(file.GetTargetPlatform()) + "\n";
    out += std::string("type trees: ") + (file.HasTypeTrees() ? "yes" : "no") + "\n";
    out += "types: " + std::to_string(types.size()) + "\n";
    for (size_t i = 0; i < types.size(); ++i)
        out += "  [" + std::to_string(i) + "] class " + std::to_string(types[i].GetClassID()) + " " +
               ClassName(types[i].m_Type) + "\n";
    out += "externals: " + std::to_string(file.GetExternalCount()) + "\n";
    // The text form numbers externals from 1, while the types above are numbered from 0.
    for (size_t i = 0; i < file.GetExternalCount(); ++i)
    {
        const FileIdentifier& e = file.GetExternal(i);
        out += "  [" + std::to_string(i + 1) + "] " + e.pathName.c_str() + " type " + std::to_string(e.type) + " guid " +
               Guid(e.guid) + "\n";
    }
    out += "objects: " + std::to_string(file.GetObjects().size()) + "\n";
}
} // namespace

bool PrintObjectFields(const TypeTree& tree, const uint8_t* data, size_t size, bool json, std::string& output,
                       std::string& error)
{
    std::vector<FieldEntry> fields;
    const bool ok = ListSerializedFields(tree, data, size, fields, error);
    // Entries collected before a failure are printed too. In JSON they come out separated by
    // commas but without brackets, which the caller must add.
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const FieldEntry& f = fields[i];
        if (json)
            output += std::string(i ? "," : "") + "{\"path\":" + QuoteJsonString(f.path) + ",\"type\":" +
                      QuoteJsonString(f.type) + ",\"value\":" + FieldValueToJson(f.value) + "}";
        else
            output += "  " + f.path + " " + f.type + " = " + FormatFieldValue(f.value) + "\n";
    }
    return ok;
}

bool InspectSerializedFile(const std::string& path, bool json, std::string& output, std::string& error)
{
    namespace fs = std::filesystem;
    // The engine has to be started before its file system and persistent manager are used below.
    StartDataToolsEngine();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        error = "cannot open " + path;
        return false;
    }
    // From the file's folder, as the player loads the files of its Data folder: externals
    // ("sharedassets0.assets") resolve next to it.
    const fs::path absolute = fs::absolute(path, ec);
    const std::string name = absolute.filename().string();
    // The absolute path is worked out before this change of directory, since a relative one would
    // then resolve differently. From here on the file goes by its bare name.
    GetFileSystem()->SetCurrentDirectory(absolute.parent_path().string().c_str());

    PathNamePersistentManager& pm = GetPersistentManager();
    pm.LoadFileCompletely(name.c_str());
    SerializedFile* file = pm.GetSerializedFile(name.c_str());
    if (file == nullptr)
    {
        // The manager's own message is preferred; the general text covers a load that left none.
        error = pm.GetLoadError(name.c_str()).c_str();
        if (error.empty())
            error = "Unknown error occurred while loading '" + name + "'.";
        return false;
    }
    // The header before any object is written back: writing may add externals.
    PrintHeader(*file, name, json, output);
    // The table is copied, and the types are gathered before any write, so the loop works from the
    // file as it was loaded. The two lists run in parallel: fileTypes[i] belongs to objects[i].
    const SerializedFile::ObjectTable objects = file->GetObjects();
    std::vector<const RuntimeTypeInfo*> fileTypes;
    for (const auto& entry : objects)
        fileTypes.push_back(file->GetRuntimeType(entry.first));

    // This file stays the active writing file for the whole loop. The loop must not return early,
    // or the reset after it would be skipped.
    pm.SetActiveWritingFile(pm.InsertPathName(name.c_str(), false));
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const int64_t pathID = objects[i].first;
        const RuntimeTypeInfo* type = fileTypes[i];
        Object* object = PPtrToObject(pm.GetInstanceIDFromPathAndLocalID(name.c_str(), pathID));
        const int32_t classID = type != nullptr ? type->persistentTypeID : -1;
        std::string fields;
        std::string note;
        if (object == nullptr)
            note = "not loaded";
        else
        {
            TypeTree tree;
            // The tree and the bytes must be made with the same transfer flag, or the fields would
            // be read at the wrong offsets.
            GenerateObjectTypeTree(*object, tree, kTransferFileReferences);
            std::vector<uint8_t> bytes;
            std::string fault;
            if (!WriteObjectToMemory(*object, bytes, kTransferFileReferences))
                note = "could not be written back";
            else if (!PrintObjectFields(tree, bytes.data(), bytes.size(), json, fields, fault))
                note = fault;
        }
        // Once one object has a note the overall result stays false, but the remaining objects are
        // still printed.
        ok = ok && note.empty();
        if (json)
        {
            // Each object gets its own line after the header line, so a reader can parse the
            // output line by line. The "error" key appears only when there is a note, possibly
            // beside the fields listed before the fault.
            output += "{\"pathID\":" + std::to_string(pathID) + ",\"classID\":" + std::to_string(classID) +
                      ",\"class\":" + QuoteJsonString(ClassName(type)) + ",\"fields\":[" + fields + "]";
            if (!note.empty())
                output += ",\"error\":" + QuoteJsonString(note);
            output += "}\n";
        }
        else
        {
            output += "object " + std::to_string(pathID) + ": " + ClassName(type) + " (class " + std::to_string(classID) + ")" +
                      (note.empty() ? "" : " " + note) + "\n" + fields;
        }
    }
    pm.SetActiveWritingFile(-1);
    // This is only a summary; the cause for each object is in the output.
    if (!ok)
        error = name + ": some objects could not be read";
    return ok;
}
