/*
 * Forwards log calls to one shared logger, each with a fixed LogType, and sends line drawing and
 * the build query to the engine through internal calls. The class constructor must run before a
 * log call because it creates that logger.
 */
#include "api/logging/Debug.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;
using ObjectArray = cilnat::Array<Ref<System::Object>>;

void Debug::ClassConstructor()
{
    // The logger filters first and its handler formats afterwards. A new ScriptLogger is enabled
    // with filter Log, so no type is dropped until its settings change.
    s_Logger = Ref<IScriptLogger>(cilnat::NewObject<ScriptLogger>(Ref<ILogHandler>(cilnat::NewObject<DebugLogHandler>())));
}

void Debug::Log(Ref<System::Object> message) { get_defaultLogger()->Log(LogType::Log, message); }
void Debug::LogError(Ref<System::Object> message) { get_defaultLogger()->Log(LogType::Error, message); }
void Debug::LogError(Ref<System::Object> message, Ref<TolvaEngine::Object> context) { get_defaultLogger()->Log(LogType::Error, message, context); }
void Debug::LogErrorFormat(Ref<TolvaEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    // Format and arguments travel separately, so a message the filter drops is never formatted.
    get_defaultLogger()->LogFormat(LogType::Error, context, format, args);
}
void Debug::LogException(Ref<System::Exception> exception) { get_defaultLogger()->LogException(exception, nullptr); }
void Debug::LogException(Ref<System::Exception> exception, Ref<TolvaEngine::Object> context)
{
    get_defaultLogger()->LogException(exception, context);
}
void Debug::LogWarning(Ref<System::Object> message) { get_defaultLogger()->Log(LogType::Warning, message); }
void Debug::LogWarning(Ref<System::Object> message, Ref<TolvaEngine::Object> context)
{
    get_defaultLogger()->Log(LogType::Warning, message, context);
}
void Debug::LogWarningFormat(Ref<TolvaEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    get_defaultLogger()->LogFormat(LogType::Warning, context, format, args);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    static constinit api::InternalCall<void(Vector3*, Vector3*, Color*, float, bool)> drawLine(
        "TolvaEngine.Debug::INTERNAL_CALL_DrawLine(TolvaEngine.Vector3&,TolvaEngine.Vector3&,TolvaEngine.Color&,System.Single,"
        "System.Boolean)");
    // The vectors and the colour cross by address, as the signature's & marks require; they point
    // at this call's own parameters, valid until it returns.
    drawLine(&start, &end, &color, duration, depthTest);
}

void Debug::DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
{
    // dir is an offset, and its length sets the line's length: start (1, 0, 0) with dir (0, 2, 0)
    // ends at (1, 2, 0).
    DrawLine(start, start + dir, color, duration, depthTest);
}

bool Debug::get_isDebugBuild()
{
    static constinit api::InternalCall<bool()> isDebugBuild("TolvaEngine.Debug::get_isDebugBuild()");
    return isDebugBuild();
}
} // namespace TolvaEngine
