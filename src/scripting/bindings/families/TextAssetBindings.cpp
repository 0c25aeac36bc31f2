// TolvaEngine.TextAsset: the asset's content as text (up to its first zero byte, as a
// zero-terminated text reads) or as all of its bytes.
#include <cstring>

#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/textasset/TextAsset.h"

namespace
{
TextAsset& GetNativeTextAssetOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<TextAsset>(self); }

ScriptingObjectPtr GetText(ScriptingObjectPtr self) { return ScriptingStringNew(GetNativeTextAssetOrThrow(self).GetScript().c_str()); }

ScriptingArrayPtr GetBytes(ScriptingObjectPtr self)
{
    const core::string& script = GetNativeTextAssetOrThrow(self).GetScript();
    ScriptingClassPtr byteClass = GetCommonScriptingClasses().sByte;
    if (byteClass == nullptr)
        return nullptr;
    ScriptingArrayPtr bytes = ScriptingArrayNew(byteClass, 1, script.size());
    if (bytes != nullptr && !script.empty())
        memcpy(ScriptingArrayElementPtr(bytes, 0, 1), script.c_str(), script.size());
    return bytes;
}
} // namespace

void RegisterTextAssetBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.TextAsset::get_text", &GetText);
    registrar.Add("TolvaEngine.TextAsset::get_bytes", &GetBytes);
}
