#pragma once
// The text library's calls into managed code: the managed Font's texture-rebuilt notice.
void InstallScriptingTextCalls();
void RemoveScriptingTextCalls();
