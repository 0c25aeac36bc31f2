#pragma once
// The JSON back ends of script field serialization: kind 9 reads a script object's fields
// from a JSONRead, kind 8 writes them to a JSONWrite, each through its own transfer function
// table, in the JSON forms of the engine value types.
//
// The JSON serialization module registers the tables when the script manager wakes after
// loading and adds both kinds to every class's command lists; no engine path starts a JSON
// transfer of a script object, so the lists are built and otherwise left alone.
#include "scriptdata/commands/SerializationCommand.h"

struct ModuleCallbacks;
struct TransferFunctionTable;
class JSONRead;
class JSONWrite;

inline constexpr ScriptTransferKind kScriptTransferJSONWrite = 8;
inline constexpr ScriptTransferKind kScriptTransferJSONRead = 9;

// The tables' callbacks.
void FillJSONReadTransferFunctions(TransferFunctionTable& table);
void FillJSONWriteTransferFunctions(TransferFunctionTable& table);

// Makes and registers both tables (a table registered again replaces, and frees, the old one).
void BuildJSONScriptTransferTables();

// The module's registration: an empty second callback, the initialise callback (the table
// builder joins the script manager's wake-up list, the per-class builder the command list
// builders) and the clean-up callback (both leave again).
void RegisterJSONSerializationModule(ModuleCallbacks& callbacks);

// Installs the module's registration in the build's module list; Remove takes it out.
void InstallJSONSerializationModule();
void RemoveJSONSerializationModule();

// Runs the class's JSON list over the instance: its fields from the reader's current node, or
// into the writer's current value.
void TransferScriptObjectJSON(JSONRead& reader, ScriptingObjectPtr instance, ScriptingClassPtr klass);
void TransferScriptObjectJSON(JSONWrite& writer, ScriptingObjectPtr instance, ScriptingClassPtr klass);
