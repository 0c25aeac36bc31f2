/*
 * Produces log text by two separate routes. Live frames are formatted by
 * ExtractFormattedStackTrace, which ExtractStackTrace and ExtractStringFromExceptionInternal both
 * reach after CallerTrace has decided whether to leave out the top frame. Text that already is a
 * trace goes line by line through PostprocessStacktrace, which shares its system prefix test with
 * IsSystemStacktraceType. Both routes read projectFolder to shorten paths and compare it with text
 * whose separators are slashes, so SetProjectFolder has to run first and store the folder in that
 * form.
 */
#include "api/diagnostics/StackTraceUtility.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cilnat/System/Exception.h"
#include "cilnat/ThreadState.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// The pieces of a formatted frame: "Namespace.Class:Method(Int32, String) (at File:12)".
constexpr std::string_view kNamespaceSeparator = ".";
// Also stands between the file and the line number of a location, so a change here alters both
// places.
constexpr std::string_view kMethodSeparator = ":";
constexpr std::string_view kParametersOpen = "(";
// Closes the location part as well as the parameter list.
constexpr std::string_view kParametersClose = ")";
constexpr std::string_view kParameterSeparator = ", ";
constexpr std::string_view kFileLocationOpen = " (at ";
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kPathSeparator = "\\";
constexpr std::string_view kNormalizedSeparator = "/";

// Exception texts.
constexpr std::string_view kMessageSeparator = ": ";
constexpr std::string_view kRethrowPrefix = "Rethrow as ";

// Frames of the classes that write log entries get no file location: the entry names its
// own caller's.
struct LogWriterFrame
{
    std::string_view namespaze;
    std::string_view klass;
    std::string_view method;   // empty: any method of the class
};
constexpr LogWriterFrame kLogWriterFrames[] = {
    {"TolvaEngine", "Debug", {}},
    {"TolvaEngine", "ScriptLogger", {}},
    {"TolvaEngine", "DebugLogHandler", {}},
    {"TolvaEngine.Assertions", "Assert", {}},
    {"TolvaEngine", "Application", "CallLogCallback"},
};

// What PostprocessStacktrace recognises in the lines of a raw trace ("at Namespace.Class.Method (...)").
constexpr std::string_view kSkipPrefix = "at TolvaEngine.StackTraceUtility";
constexpr std::string_view kStopPrefix = "at TolvaEngine.SetupCoroutine";
constexpr std::string_view kSystemPrefixes[] = {"at System.",           "at Mono.",          "at TolvaEngineInternal.",
                                                "at TolvaEngine.Internal.", "at (wrapper", "at TolvaEngine.Bindings."};
// Same text as kAddressMarker but used differently: here the line ends at the match, there only
// the bracketed address is taken out.
constexpr std::string_view kSystemFrameCut = " [0x";
constexpr std::string_view kSkippedMarkers[] = {"(wrapper managed-to-native)", "(wrapper delegate-invoke)", "(wrapper runtime-invoke)"};
constexpr std::string_view kEngineFrameStart = "at TolvaEngine.Debug";
constexpr std::string_view kAddressEnd = "]";
constexpr std::string_view kFramePrefix = "at ";
constexpr std::string_view kAddressMarker = " [0x";
constexpr std::string_view kRemoved = "<filename unknown>";
constexpr std::string_view kLocationMarker = " in: ";

// substr clamps the length, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: the unsigned subtraction would wrap for a short text and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string Trim(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return std::string();
    // A non-space character exists here, so the second search cannot fail. For " ab " first is 1
    // and the last match is 2, which gives a length of 2.
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::string Utf8(Ref<System::String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string(); }

bool IsLogWriterFrame(const cilnat::ClassInfo* klass, std::string_view method)
{
    for (const LogWriterFrame& frame : kLogWriterFrames)
        if (klass->namespaze == frame.namespaze && klass->name == frame.klass && (frame.method.empty() || frame.method == method))
            return true;
    return false;
}

// The trace of the caller of the given method of this class: the method's own frame left out
// when the runtime pushed one for it (an invoke by the engine); a direct call from managed
// code pushes none.
Ref<System::Diagnostics::StackTrace> CallerTrace(const char* ownMethod)
{
    const cilnat::ThreadState& state = cilnat::CurrentThreadState();
    // The clamp keeps the index inside frames when depth exceeds kShadowCapacity. A depth of 0
    // gives -1, and then no frame is read.
    const int32_t top = std::min(state.depth, cilnat::ThreadState::kShadowCapacity) - 1;
    const cilnat::MethodInfo* method = top >= 0 ? state.frames[top] : nullptr;
    // Compares by name, so the literal each caller passes has to follow when that method is
    // renamed; otherwise its own frame stays in the trace.
    const bool ownFrame = method != nullptr && method->klass == cilnat::ClassOf<StackTraceUtility>() && method->name == ownMethod;
    // The second argument asks for file information, without which the formatter has no locations
    // to print.
    return cilnat::NewObject<System::Diagnostics::StackTrace>(ownFrame ? 1 : 0, true);
}

bool IsSystemFrame(std::string_view line)
{
    for (std::string_view prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}
} // namespace

void StackTraceUtility::ClassConstructor() { projectFolder = System::String::New(""); }

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    // A null or empty folder is stored unchanged. Utf8 turns null into an empty string, and both
    // readers take that as no folder to remove.
    if (System::String::IsNullOrEmpty(folder))
        projectFolder = folder;
    else
        projectFolder =
            folder->Replace(System::String::New(std::string(kPathSeparator)), System::String::New(std::string(kNormalizedSeparator)));
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    return ExtractFormattedStackTrace(CallerTrace("ExtractStackTrace"));
}

// Writes one line for each usable frame, such as "Game.Player:Move(Int32, String) (at
// Scripts/Player.cs:12)". Frames without a method or a declaring type are passed over, so the text
// can have fewer lines than the trace has frames.
Ref<System::String> StackTraceUtility::ExtractFormattedStackTrace(Ref<System::Diagnostics::StackTrace> stackTrace)
{
    std::string text;
    text.reserve(255);
    const std::string folder = Utf8(projectFolder.Get());
    const int32_t count = stackTrace->get_FrameCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Diagnostics::StackFrame> frame = stackTrace->GetFrame(i);
        Ref<System::Reflection::MethodInfo> method = frame->GetMethod();
        if (method.Get() == nullptr)
            continue;
        Ref<System::Type> type = method->get_DeclaringType();
        if (type.Get() == nullptr)
            continue;
        const cilnat::ClassInfo* klass = type->m_Impl;
        const std::string methodName = Utf8(method->get_Name());
        if (!klass->namespaze.empty())
            (text += klass->namespaze) += kNamespaceSeparator;
        (((text += klass->name) += kMethodSeparator) += methodName) += kParametersOpen;
        for (int32_t p = 0; p < method->ParameterCount(); ++p)
        {
            if (p != 0)
                text += kParameterSeparator;
            text += Utf8(method->ParameterTypeName(p));
        }
        text += kParametersClose;
        Ref<System::String> fileName = frame->GetFileName();
        if (fileName.Get() != nullptr)
        {
            // The line has to be ended here because continue bypasses the shared line end at the
            // bottom of the loop.
            if (IsLogWriterFrame(klass, methodName))
            {
                text += kLineEnd;
                continue;
            }
            std::string file = fileName->ToUtf8();
            std::string normalized = file;
            ReplaceAll(normalized, kPathSeparator, kNormalizedSeparator);
            // The test uses the normalised copy but the cut is made in the original. The offsets
            // agree because one character replaces one character: with folder "C:/proj/", the file
            // "C:\proj\A.cs" becomes "A.cs".
            if (!folder.empty() && StartsWith(normalized, folder))
                file = file.substr(folder.size());
            (((text += kFileLocationOpen) += file) += kMethodSeparator) += std::to_string(frame->GetFileLineNumber());
            text += kParametersClose;
        }
        text += kLineEnd;
    }
    return System::String::New(text);
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptiono, Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    // Both checks must precede the static_cast in the loop below, which does not verify the type
    // itself.
    if (exceptiono.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentException>("ExtractStringFromExceptionInternal called with null exception", nullptr);
    if (!cilnat::Is<System::Exception>(exceptiono))
        cilnat::RaiseArgument<System::ArgumentException>("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception", nullptr);
    std::string text;
    std::string trace;
    // Walks from the outermost exception inwards. Each round overwrites text, which therefore ends
    // as the innermost one, and puts its own trace in front of what is collected. For A wrapping
    // B, round one gives "Rethrow as A" above A's trace, and round two puts B's trace before both.
    for (System::Exception* e = static_cast<System::Exception*>(exceptiono.Get()); e != nullptr; e = e->_innerException.Get())
    {
        const std::string own = Utf8(e->get_StackTrace());
        trace = trace.empty() ? own : own + std::string(kLineEnd) + trace;
        text = e->GetClass()->name;
        const std::string errorMessage = Utf8(e->get_Message());
        // A message of nothing but white space leaves the class name alone, without the separator.
        // Otherwise the message is added untrimmed.
        if (!Trim(errorMessage).empty())
            (text += kMessageSeparator) += errorMessage;
        if (e->_innerException.Get() != nullptr)
            trace = std::string(kRethrowPrefix) + text + std::string(kLineEnd) + trace;
    }
    message = System::String::New(text);
    trace += kLineEnd;
    // The exceptions' own traces end where they were caught; the current stack adds how control
    // reached this report.
    trace += Utf8(ExtractFormattedStackTrace(CallerTrace("ExtractStringFromExceptionInternal")));
    stackTrace = System::String::New(trace);
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> oldString, bool stripEngineInternalInformation)
{
    if (oldString.Get() == nullptr)
        return System::String::New("");
    const std::string raw = oldString->ToUtf8();
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        const size_t end = raw.find('\n', start);
        // Trimming also takes off the "\r" of Windows line ends and the indentation, which the
        // prefix tests below depend on. The piece after the last line end is stored too, so lines
        // is never empty.
        lines.push_back(Trim(std::string_view(raw).substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = Utf8(projectFolder.Get());
    std::string result;
    result.reserve(raw.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        // Frames of this class go in both modes, with or without stripping.
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (stripEngineInternalInformation && StartsWith(line, kStopPrefix))
            break;
        // The bound protects the read of lines[i + 1], so the last entry is neither folded nor cut
        // here. For "at System.A [0x1]", "at Mono.B [0x2]", "at Game.C", the first is dropped, the
        // second becomes "at Mono.B" and the third is left to the steps below.
        if (stripEngineInternalInformation && i + 1 < lines.size() && IsSystemFrame(line))
        {
            // Stripped, a run of system frames shows as its last one, cut before its address;
            // unstripped the frames stay as they came.
            if (IsSystemFrame(lines[i + 1]))
                continue;
            const size_t cut = line.find(kSystemFrameCut);
            if (cut != std::string::npos)
                line.resize(cut);
        }
        bool skipped = false;
        for (std::string_view marker : kSkippedMarkers)
            skipped = skipped || line.find(marker) != std::string::npos;
        // Wrapper frames are dropped in both modes. Debug frames go only when stripping, and only
        // if nothing follows the closing bracket, so one with a source location stays.
        if (skipped || (stripEngineInternalInformation && StartsWith(line, kEngineFrameStart) && EndsWith(line, kAddressEnd)))
            continue;
        // Must come after the prefix tests above, whose constants all begin with "at ".
        if (StartsWith(line, kFramePrefix))
            line.erase(0, kFramePrefix.size());
        const size_t address = line.find(kAddressMarker);
        if (address != std::string::npos)
        {
            // Searching from the address on keeps an earlier "]", such as that of an array
            // parameter, from being taken as its end.
            const size_t end = line.find(kAddressEnd, address);
            if (end != std::string::npos)
                line.erase(address, end + kAddressEnd.size() - address);
        }
        ReplaceAll(line, kRemoved, "");
        // Has to precede the folder removal, because the stored folder has slashes and would not
        // match a path with backslashes.
        ReplaceAll(line, kPathSeparator, kNormalizedSeparator);
        if (!folder.empty())
            ReplaceAll(line, folder, "");
        // The last marker counts, so the same text earlier in the line is kept. "Game.C () in:
        // A.cs:7" becomes "Game.C () (at A.cs:7)"; the bracket is closed only where one was
        // opened.
        const size_t location = line.rfind(kLocationMarker);
        if (location != std::string::npos)
        {
            line.replace(location, kLocationMarker.size(), kFileLocationOpen);
            line += kParametersClose;
        }
        (result += line) += kLineEnd;
    }
    return System::String::New(result);
}

bool StackTraceUtility::IsSystemStacktraceType(Ref<System::Object> name)
{
    Ref<System::String> text = cilnat::Cast<System::String>(name);
    // The temporary string lives until the call returns, so the view of it stays valid. A null
    // text becomes empty and matches no prefix.
    return IsSystemFrame(Utf8(text));
}
} // namespace TolvaEngine
