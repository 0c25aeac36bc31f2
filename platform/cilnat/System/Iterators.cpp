// Iterator methods: the enumerator of one iterator call, which steps its coroutine frame,
// and the method record each step's stack-trace frame names.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cilnat/Coroutine.h"
#include "cilnat/Liveness.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
void* AllocateCoroutineFrame(size_t size)
{
    return AllocateScanned(size);
}

namespace
{
// The qualified name in a C++ signature: "cilnat::Ref<...> Game::Door::Open(float)" gives
// "Game::Door::Open".
std::string_view QualifiedName(std::string_view signature)
{
    // Spaces and parentheses inside template brackets do not count, so "Ref<Map<A, B>>
    // Game::Door::Open(float)" is not cut at "B". Each outer space moves the start, leaving the
    // last word before the parenthesis. The result is a view into the signature.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < signature.size(); ++i)
    {
        char c = signature[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ' ')
            start = i + 1;
        else if (depth == 0 && c == '(')
            return signature.substr(start, i - start);
    }
    return signature.substr(start);
}

// Splits at the last "::", so "Game::Door::Open" is looked up as class "Game::Door" and method
// "Open". Only names are compared, so among overloads the first one listed is returned.
const MethodInfo* FindIteratorMethod(std::string_view signature)
{
    std::string_view qualified = QualifiedName(signature);
    size_t split = qualified.rfind("::");
    std::string_view className = split == std::string_view::npos ? std::string_view() : qualified.substr(0, split);
    std::string_view methodName = split == std::string_view::npos ? qualified : qualified.substr(split + 2);
    ClassInfo* klass = className.empty() ? nullptr : FindClassByCppName(className);
    if (klass != nullptr)
        for (const MethodInfo* method : klass->methods)
            if (method->name == methodName)
                return method;
    // Not registered: a record of its own that carries the whole dotted name.
    MethodInfo* method = new MethodInfo();
    // The class may be known although it lists no such method; the record then keeps the class and
    // the bare method name.
    method->klass = klass;
    if (klass == nullptr)
    {
        std::string dotted(qualified);
        for (size_t at = dotted.find("::"); at != std::string::npos; at = dotted.find("::", at))
            dotted.replace(at, 2, ".");
        method->name = dotted;
    }
    else
        method->name = std::string(methodName);
    return method;
}
} // namespace

const MethodInfo* IteratorMethod(const char* function)
{
    // Each iterator method has one signature text for the whole run: the records are kept by it.
    static std::mutex mutex;
    // Keyed by the pointer, not the characters. The map is allocated and never freed, so it
    // outlives static destruction and the records it hands out stay valid.
    static std::unordered_map<const char*, const MethodInfo*>* methods =
        new std::unordered_map<const char*, const MethodInfo*>();
    std::lock_guard<std::mutex> lock(mutex);
    // A reference into the map, so the assignment below stores the record, and later calls with
    // the same pointer skip the search.
    const MethodInfo*& method = (*methods)[function];
    if (method == nullptr)
        method = FindIteratorMethod(function ? function : "");
    return method;
}

// Ties the new enumerator to the frame this promise lives in, stored as a plain address that
// MoveNext and Finalize turn back into a handle.
Ref<System::Collections::IEnumerator> CoroutinePromise::get_return_object()
{
    Ref<CoroutineIterator> iterator = NewObject<CoroutineIterator>();
    iterator->m_Frame = std::coroutine_handle<CoroutinePromise>::from_promise(*this).address();
    iterator->m_Function = function;
    return iterator;
}

bool CoroutineIterator::MoveNext()
{
    if (m_State == kFinished || m_Frame == nullptr)
        return false;
    if (m_State == kRunning)
        RaiseNew<System::InvalidOperationException>("The enumerator is already running.");
    auto handle = std::coroutine_handle<CoroutinePromise>::from_address(m_Frame);
    if (m_Method == nullptr)
        m_Method = IteratorMethod(m_Function);
    // Set before resuming, so a body that calls MoveNext on its own enumerator gets the exception
    // above instead of resuming a coroutine that is not suspended.
    m_State = kRunning;
    ShadowFrame frame(m_Method);
    handle.resume();
    CoroutinePromise& promise = handle.promise();
    // Must come before the done() test: a body that threw also stands at its final suspension, and
    // done() alone would report a normal end. Marking the enumerator finished first makes later
    // calls return false.
    if (promise.exception)
    {
        std::exception_ptr raised = promise.exception;
        promise.exception = nullptr;
        m_State = kFinished;
        m_Current = nullptr;
        std::rethrow_exception(raised);
    }
    if (handle.done())
    {
        // The frame itself is kept until Finalize; dropping m_Current releases the last element
        // now.
        m_State = kFinished;
        m_Current = nullptr;
        return false;
    }
    m_Current = Ref<System::Object>::FromObject(promise.current);
    m_State = kSuspended;
    return true;
}

void CoroutineIterator::Reset()
{
    RaiseNew<System::NotSupportedException>();
}

void CoroutineIterator::CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
{
    const CoroutineIterator* iterator = static_cast<const CoroutineIterator*>(self);
    if (iterator->m_Frame == nullptr || iterator->m_State == kFinished)
        return;
    // The frame is collector memory; its layout is the compiler's, so every word is looked at.
    void* base = GC_base(iterator->m_Frame);
    // GC_base finds the start of the block and gives null for a pointer outside the collector's
    // heap, in which case nothing is visited.
    if (base != nullptr)
        LivenessVisitWords(walk, base, GC_size(base));
}

void CoroutineIterator::Finalize()
{
    void* frame = m_Frame;
    // Cleared first so that a second call finds nothing to destroy. A running frame is left alone,
    // because destroying a coroutine that is not suspended is undefined.
    m_Frame = nullptr;
    if (frame != nullptr && m_State != kRunning)
        std::coroutine_handle<CoroutinePromise>::from_address(frame).destroy();
}
} // namespace cilnat
