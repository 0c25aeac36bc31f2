#pragma once
// Prints a serialized file as the engine reads it: the file is loaded through the
// persistent manager as the player loads it; the header, types and externals come from the
// reader, and each loaded object is written back with its own transfer and walked along its
// own type tree. The output depends only on the file: no instance IDs, no addresses.
#include <string>

#include "datatools/SerializedFields.h"

// Text: a header block, then "object <path ID>: <class> (class <ID>)" and one
// "  <field path> <type> = <value>" line per field. json: the header as one JSON record,
// then one record per object, one per line.
// False with an error (the reader's own, when it refused the file).
bool InspectSerializedFile(const std::string& path, bool json, std::string& output, std::string& error);

// The field lines of one object, in either form (the inspector's printer; tools and fuzz
// targets call it over any bytes with any tree). False with an error when the data does not
// fit the tree; the lines before the fault are still given.
bool PrintObjectFields(const TypeTree& tree, const uint8_t* data, size_t size, bool json, std::string& output,
                       std::string& error);
