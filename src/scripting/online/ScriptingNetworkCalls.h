#pragma once
// The multiplayer layer's calls into scripts, answered by the scripting runtime: RPC methods
// (declared with the RPC attribute) with their arguments, "OnNetworkInstantiate", and
// "OnSerializeNetworkView" with a managed BitStream over the engine's state packer.
// Installed at scripting start-up for every network manager, removed at its shut-down.
#include <string>

#include "netpeer/BitStream.h"
#include "scripting/runtime/ScriptingTypes.h"

void InstallScriptingNetworkCalls();
void RemoveScriptingNetworkCalls();

// Writes a script's RPC arguments (a managed object array) in the form an arriving call's
// method reads them back; false, with the reason, for an argument no RPC method can take.
bool WriteScriptRPCArguments(ScriptingArrayPtr arguments, netpeer::BitStream& out, std::string& error);
