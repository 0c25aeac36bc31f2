#pragma once
// The rect transform's call into managed code: "SendReapplyDrivenProperties" of the core
// module's "TolvaEngine.RectTransform", which tells the scripts that drive a rect transform's
// layout to apply it again. Installed with the scripting services.
class RectTransform;

// Calls the managed method with the transform's wrapper while the scripting manager is
// loaded; nothing otherwise.
void SendManagedReapplyDrivenProperties(RectTransform& rect);

void InstallScriptingRectTransformCalls();
void RemoveScriptingRectTransformCalls();
