/*
 * Passes two notices from the text library into managed code: a font's rebuilt texture and the
 * canvases' pre-render event. Each notice looks its method up in a module's class table, does
 * nothing if the table or method is missing, then invokes it and logs any exception it raised. A
 * single file-level object serves both notices, and the text library reaches it only after the
 * install function has registered its address.
 */
#include "scripting/text/ScriptingTextCalls.h"

#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontServices.h"

namespace
{
class ScriptingTextCalls : public TextRendering::ITextScriptingCalls
{
public:
    // "InvokeTextureRebuilt_Internal" of the text rendering module's Font, with the font's
    // wrapper; nothing for a font scripts never saw or without the module.
    void InvokeFontTextureRebuilt(TextRendering::Font& font) override
    {
        // The wrapper it already has: a rebuild must not make one for a font no script holds.
        ScriptingObjectPtr wrapper = font.GetScriptingHandle().Resolve();
        if (wrapper == nullptr)
            return;
        const ModuleClassTable* table = GetTextRenderingModuleClassTable();
        ScriptingMethodPtr method =
            table != nullptr ? table->GetMethod(TextRenderingModuleClass::kFont_InvokeTextureRebuilt_Internal) : nullptr;
        if (method == nullptr)
            return;
        // Read before the managed call, so logging an exception afterwards does not touch the font
        // again.
        const int32_t instanceID = font.GetInstanceID();
        ScriptingMethodCall call(method);
        call.arguments.AddObject(wrapper);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        if (exception != nullptr)
            LogScriptingException(exception, instanceID, nullptr, true);
    }

    void SendWillRenderCanvases() override
    {
        const ModuleClassTable* table = GetUIModuleClassTable();
        ScriptingMethodPtr method = table != nullptr ? table->GetMethod(UIModuleClass::kCanvas_SendWillRenderCanvases) : nullptr;
        if (method == nullptr)
            return;
        ScriptingMethodCall call(method);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        // The notice concerns no particular object, so 0 is logged where the font notice passes an
        // instance ID.
        if (exception != nullptr)
            LogScriptingException(exception, 0, nullptr, true);
    }
};
ScriptingTextCalls gTextCalls;
} // namespace

void InstallScriptingTextCalls() { TextRendering::SetTextScriptingCalls(&gTextCalls); }

void RemoveScriptingTextCalls()
{
    // Clears the registration only while it still points here, so calls installed later by someone
    // else stay in place.
    if (&TextRendering::GetTextScriptingCalls() == &gTextCalls)
        TextRendering::SetTextScriptingCalls(nullptr);
}
