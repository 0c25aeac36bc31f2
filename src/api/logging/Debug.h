/*
 * A static front for logging and debug drawing. The log methods share the logger held in s_Logger,
 * so a change to that logger's state affects later calls from any script. The shorter drawing
 * overloads fill in defaults and end in the full DrawLine, which makes the engine call.
 */
#pragma once
// TolvaEngine.Debug: the scripts' way into the engine log, through one default logger, and
// line drawing for debugging (no effect in the player).
#include "api/logging/ScriptLogger.h"
#include "api/math/Color.h"

namespace TolvaEngine
{
class Debug : public System::Object
{
    CIL_CLASS(Debug, System::Object)
    CIL_STATIC_FIELD(private, cilnat::Ref<IScriptLogger>, s_Logger);
    // Fills s_Logger, which the log methods use without a null check.
    CIL_CLASS_CONSTRUCTOR();

public:
    CIL_STATIC_METHOD(public, cilnat::Ref<IScriptLogger>, get_defaultLogger, ()) { return s_Logger.Get(); }
    // Has no setter: callers can use the shared logger but cannot replace it through this
    // property.
    CIL_PROPERTY(logger, get_defaultLogger, );

    CIL_STATIC_METHOD(public, void, Log, (cilnat::Ref<System::Object> message));
    CIL_STATIC_METHOD(public, void, LogError, (cilnat::Ref<System::Object> message));
    // The context goes to the handler beside the message; the overload without one sends null.
    CIL_STATIC_METHOD(public, void, LogError, (cilnat::Ref<System::Object> message, cilnat::Ref<TolvaEngine::Object> context));
    // The context comes first here, unlike in LogError, and may be null. args must not be null
    // when the default handler receives it.
    CIL_STATIC_METHOD(public, void, LogErrorFormat,
                      (cilnat::Ref<TolvaEngine::Object> context, cilnat::Ref<System::String> format,
                       cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));
    CIL_STATIC_METHOD(public, void, LogException, (cilnat::Ref<System::Exception> exception));
    CIL_STATIC_METHOD(public, void, LogException, (cilnat::Ref<System::Exception> exception, cilnat::Ref<TolvaEngine::Object> context));
    CIL_STATIC_METHOD(public, void, LogWarning, (cilnat::Ref<System::Object> message));
    CIL_STATIC_METHOD(public, void, LogWarning, (cilnat::Ref<System::Object> message, cilnat::Ref<TolvaEngine::Object> context));
    CIL_STATIC_METHOD(public, void, LogWarningFormat,
                      (cilnat::Ref<TolvaEngine::Object> context, cilnat::Ref<System::String> format,
                       cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));

    // Defaults to a duration of 0 with depth testing on.
    CIL_STATIC_METHOD(public, void, DrawLine, (Vector3 start, Vector3 end, Color color)) { DrawLine(start, end, color, 0.0f, true); }
    CIL_STATIC_METHOD(public, void, DrawLine, (Vector3 start, Vector3 end, Color color, float duration))
    {
        DrawLine(start, end, color, duration, true);
    }
    CIL_STATIC_METHOD(public, void, DrawLine, (Vector3 start, Vector3 end, Color color, float duration, bool depthTest));
    CIL_STATIC_METHOD(public, void, DrawRay, (Vector3 start, Vector3 dir, Color color)) { DrawRay(start, dir, color, 0.0f, true); }
    // A ray given a duration must also be given depthTest, since no overload takes the duration
    // alone.
    CIL_STATIC_METHOD(public, void, DrawRay, (Vector3 start, Vector3 dir, Color color, float duration, bool depthTest));
    CIL_STATIC_METHOD(public, bool, get_isDebugBuild, ());
    CIL_PROPERTY(isDebugBuild, get_isDebugBuild, );

private:
    // Private because the class has static members only.
    Debug() {}
};
} // namespace TolvaEngine
