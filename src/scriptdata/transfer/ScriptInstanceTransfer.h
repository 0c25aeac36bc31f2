#pragma once
// The entries through which a transfer back end moves the serialized fields of one managed
// instance (a script component's, a script asset's), and the installation of the script
// field serialization into the scripting layer: the tables the MonoManager registers after
// load, the script components' field transfers and the freeing of per-class caches.
#include "scripting/runtime/ScriptingTypes.h"

struct MonoScriptCache;
class TransferStreamReader;
class TransferStreamWriter;
class TransferTypeTreeBuilder;
class TransferConvertingReader;
class TransferPPtrRemapper;

// Runs the class's command list of the back end's kind over the instance. The script cache
// may be null (a temporary list is built for the call).
void TransferScriptFields(TransferStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(TransferStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(TransferTypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(TransferConvertingReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(TransferPPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);

// Hooks the script field serialization into the scripting layer; Remove takes it out again
// and frees the tables.
void InstallScriptFieldSerialization();
void RemoveScriptFieldSerialization();

