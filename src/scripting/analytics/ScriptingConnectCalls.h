#pragma once
// The analytics client's notifications of scripts: AnalyticsSessionInfo.CallSessionStateChanged
// and RemoteSettings.CallOnUpdate, the connect module's table methods. A managed exception
// raised by a script's handler is logged with its stack trace, and the client goes on.
void InstallScriptingConnectCalls();
void RemoveScriptingConnectCalls();
