#pragma once
// The analytics client's notifications of scripts: AnalyticsSessionInfo.CallSessionStateChanged
// and RemoteSettings.CallOnUpdate, looked up in the connect module's assembly; exceptions
// are caught and dropped.
void InstallScriptingConnectCalls();
void RemoveScriptingConnectCalls();
