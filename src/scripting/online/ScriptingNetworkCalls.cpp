/*
 * Connects network messages to script methods in both directions. For an arriving call,
 * FindNetworkMethod decides whether a name may be called, GetParameterKinds tells the network
 * layer how to decode the method's parameters, and Invoke turns the decoded values into managed
 * arguments and runs the method. For a departing call, WriteScriptRPCArguments judges each managed
 * object by its class and writes only the values, not their kinds, so the bytes make sense only to
 * a reader that knows the method's parameter list. Both directions share the class comparisons and
 * the array kinds, and a new kind has to be added to both. One stateless global object is
 * registered on installation and withdrawn on removal.
 */
#include "scripting/online/ScriptingNetworkCalls.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/logging/Log.h"
#include "objects/base/Object.h"
#include "online/netmanager/NetworkManager.h"
#include "online/netmanager/NetworkScriptCalls.h"
#include "scripting/behaviour/MethodByNameCache.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/services/ObjectServices.h"
#include "scripting/tables/ModuleClassTables.h"

// The managed NetworkMessageInfo and NetworkViewID have the native records' layout, so
// both cross as they are.
static_assert(sizeof(NetworkViewID) == 12 && sizeof(NetworkMessageInfo) == 24, "managed network records are 12 and 24 bytes");
// The size alone would not catch two fields changing places. The sender has 4 bytes at offset 8
// and the view ID 12 bytes at offset 12, which ends at the 24 asserted above.
static_assert(offsetof(NetworkMessageInfo, sender) == 8 && offsetof(NetworkMessageInfo, viewID) == 12,
              "managed NetworkMessageInfo fields sit at 0, 8 and 12");

namespace
{
// ECMA-335 element types of the parameters an RPC method may declare.
enum : int
{
    kNetParamBoolean = 0x02,
    kNetParamI4 = 0x08,
    kNetParamR4 = 0x0c,
    kNetParamString = 0x0e,
    kNetParamValueType = 0x11,
    kNetParamSzArray = 0x1d,
};

// Null means that the component is not a script. The cast comes only after the type test, so
// callers may pass a component of any type and need to check just the result.
MonoBehaviour* NetScriptOf(Tolva::Component& component)
{
    return component.Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

// The method a network message may call: the two message slots by their names, any other
// name only when the script declares it an RPC, so a peer cannot call whatever it names.
ScriptingMethodPtr FindNetworkMethod(const MonoBehaviour& script, const char* name)
{
    ScriptingClassPtr klass = script.GetClass();
    // A script without a class or a managed instance answers as if it had no methods. Because of
    // this, Invoke and SerializeNetworkView can use GetInstance() without a check of their own
    // once they hold a method.
    if (klass == nullptr || script.GetInstance() == nullptr)
        return nullptr;
    const std::string_view wanted(name);
    if (wanted == "OnSerializeNetworkView")
        return script.GetMethod(kScriptMessageSerializeNetworkView);
    if (wanted == "OnNetworkInstantiate")
        return script.GetMethod(kScriptMessageNetworkInstantiate);
    ScriptingMethodPtr method = FindMethodCached(klass, name);
    ScriptingClassPtr rpc = FindScriptingClass("TolvaEngine.CoreModule.dll", "TolvaEngine", "RPC");
    // If the RPC attribute class itself cannot be found, all names that reach this point are
    // refused, rather than let through unchecked.
    return method != nullptr && rpc != nullptr && ScriptingMethodHasAttribute(method, rpc) ? method : nullptr;
}

// The kind of one value (a parameter's type, or an array's element type) that is a class.
RPCParameterKind NetValueKindOfClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return RPCParameterKind::kUnsupported;
    if (klass == GetCoreModuleClass(CoreModuleClass::kNetworkPlayer))
        return RPCParameterKind::kNetworkPlayer;
    if (klass == GetCoreModuleClass(CoreModuleClass::kNetworkViewID))
        return RPCParameterKind::kViewID;
    if (klass == GetCoreModuleClass(CoreModuleClass::kVector3))
        return RPCParameterKind::kVector3;
    if (klass == GetCoreModuleClass(CoreModuleClass::kQuaternion))
        return RPCParameterKind::kQuaternion;
    // Only a declared parameter can be of this kind. NetArrayKindOfElement lets it fall to its
    // default, and NetKindOfClass refuses it for arguments being sent.
    if (klass == GetCoreModuleClass(CoreModuleClass::kNetworkMessageInfo))
        return RPCParameterKind::kMessageInfo;
    return RPCParameterKind::kUnsupported;
}

// Byte is carried only as an array element; a lone Byte has no kind and comes out unsupported, and
// so does an array of strings. Struct elements are first judged as single values and then mapped
// to the array kind, so a Vector3[] goes through kVector3 to kVector3Array.
RPCParameterKind NetArrayKindOfElement(ScriptingClassPtr element)
{
    if (element == nullptr)
        return RPCParameterKind::kUnsupported;
    if (element == FindCorlibClass("System", "Boolean"))
        return RPCParameterKind::kBoolArray;
    if (element == FindCorlibClass("System", "Byte"))
        return RPCParameterKind::kByteArray;
    if (element == FindCorlibClass("System", "Int32"))
        return RPCParameterKind::kIntArray;
    if (element == FindCorlibClass("System", "Single"))
        return RPCParameterKind::kFloatArray;
    switch (NetValueKindOfClass(element))
    {
    case RPCParameterKind::kNetworkPlayer: return RPCParameterKind::kNetworkPlayerArray;
    case RPCParameterKind::kViewID: return RPCParameterKind::kViewIDArray;
    case RPCParameterKind::kVector3: return RPCParameterKind::kVector3Array;
    case RPCParameterKind::kQuaternion: return RPCParameterKind::kQuaternionArray;
    default: return RPCParameterKind::kUnsupported;
    }
}

// Judges a parameter by its declared type. The type code settles the primitives and strings, and a
// class is needed only for value types and arrays. An enum has the value type code but matches
// none of the known classes, so it is unsupported, as are long and object.
RPCParameterKind NetParameterKind(ScriptingTypePtr type)
{
    if (type == nullptr)
        return RPCParameterKind::kUnsupported;
    switch (ScriptingTypeGetTypeCode(type))
    {
    case kNetParamBoolean: return RPCParameterKind::kBool;
    case kNetParamI4: return RPCParameterKind::kInt;
    case kNetParamR4: return RPCParameterKind::kFloat;
    case kNetParamString: return RPCParameterKind::kString;
    case kNetParamValueType: return NetValueKindOfClass(ScriptingClassFromType(type));
    case kNetParamSzArray: return NetArrayKindOfElement(ScriptingTypeGetClassOrElementClass(type));
    default: return RPCParameterKind::kUnsupported;
    }
}

// Boolean, Int32, Single and String by their corlib classes, the rest as above.
RPCParameterKind NetKindOfClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return RPCParameterKind::kUnsupported;
    ScriptingTypePtr type = ScriptingClassGetType(klass);
    // An array's class equals none of the classes compared below, so arrays have to be recognised
    // by type code first and are then judged by their element.
    if (type != nullptr && ScriptingTypeGetTypeCode(type) == kNetParamSzArray)
        return NetArrayKindOfElement(ScriptingTypeGetClassOrElementClass(type));
    if (klass == FindCorlibClass("System", "Boolean"))
        return RPCParameterKind::kBool;
    if (klass == FindCorlibClass("System", "Int32"))
        return RPCParameterKind::kInt;
    if (klass == FindCorlibClass("System", "Single"))
        return RPCParameterKind::kFloat;
    if (klass == FindCorlibClass("System", "String"))
        return RPCParameterKind::kString;
    const RPCParameterKind kind = NetValueKindOfClass(klass);
    // The message info is filled by the receiver, never sent.
    return kind == RPCParameterKind::kMessageInfo ? RPCParameterKind::kUnsupported : kind;
}

// Relies on the array kinds standing together in the enum, from kBoolArray to kQuaternionArray. An
// array kind added outside that range would be handled as a single value by Invoke and
// WriteScriptRPCArguments.
bool IsNetArrayKind(RPCParameterKind kind)
{
    return kind >= RPCParameterKind::kBoolArray && kind <= RPCParameterKind::kQuaternionArray;
}

// A new managed array of the parameter's element class holding the argument's elements.
ScriptingArrayPtr NewNetArgumentArray(ScriptingTypePtr type, RPCArgument& argument)
{
    ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(type);
    // The element size is worked out from the data received: 24 bytes with a count of 2 give 12,
    // the size of a Vector3. With a count of 0 the fallback of 1 avoids a division by zero, and
    // the size comparison below is skipped.
    const int32_t size = argument.count > 0 ? static_cast<int32_t>(argument.elements.size() / argument.count) : 1;
    ScriptingArrayPtr array = ScriptingArrayNew(element, size, static_cast<uintptr_t>(argument.count));
    if (array == nullptr)
        return nullptr;
    // The copy below relies on the managed elements having the size the call carries.
    if (argument.count > 0 && ScriptingArrayClassElementSize(ScriptingObjectGetClass(array)) != size)
    {
        ErrorStringMsg("An RPC array parameter has elements of %d bytes; the call carries %d", ScriptingArrayClassElementSize(ScriptingObjectGetClass(array)),
                       size);
        return nullptr;
    }
    // A managed bool is 0 or 1, whatever byte the peer sent.
    if (argument.kind == RPCParameterKind::kBoolArray)
        for (uint8_t& b : argument.elements)
            b = b != 0;
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes, and an empty managed array has no element 0 to point at.
    if (!argument.elements.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, size), argument.elements.data(), argument.elements.size());
    return array;
}

// The overrides that take a component accept one of any type and answer false, empty or nothing
// when it is not a script, so IsScript need not be asked first. No managed object is kept between
// calls; the method is looked up again each time.
class ScriptingNetworkCalls final : public NetworkScriptCalls
{
public:
    bool IsScript(Tolva::Component& component) override { return NetScriptOf(component) != nullptr; }

    bool HasScriptInstance(Tolva::Component& component) override
    {
        MonoBehaviour* script = NetScriptOf(component);
        return script != nullptr && script->GetInstance() != nullptr;
    }

    std::string GetScriptClassName(Tolva::Component& component) override
    {
        MonoBehaviour* script = NetScriptOf(component);
        return script != nullptr ? std::string(script->GetScriptClassName().c_str()) : std::string();
    }

    bool HasMethod(Tolva::Component& component, const char* method) override
    {
        MonoBehaviour* script = NetScriptOf(component);
        return script != nullptr && FindNetworkMethod(*script, method) != nullptr;
    }

    // A parameter that cannot be carried keeps its place as kUnsupported, so the entries stay in
    // step with the method's parameters: (int, object, Vector3) gives kInt, kUnsupported,
    // kVector3. When false is returned, out is left as it was.
    bool GetParameterKinds(Tolva::Component& component, const char* name, std::vector<RPCParameterKind>& out) override
    {
        MonoBehaviour* script = NetScriptOf(component);
        ScriptingMethodPtr method = script != nullptr ? FindNetworkMethod(*script, name) : nullptr;
        if (method == nullptr)
            return false;
        out.clear();
        const int count = ScriptingMethodGetParamCount(method);
        for (int i = 0; i < count; ++i)
            out.push_back(NetParameterKind(ScriptingMethodGetParamType(method, i)));
        return true;
    }

    // Expects arguments decoded by the kinds GetParameterKinds gave for the same method, because
    // only their number is compared here and each value is passed on by its own kind. True means
    // that the method ran and threw nothing.
    bool Invoke(Tolva::Component& component, const char* name, std::vector<RPCArgument>& arguments) override
    {
        MonoBehaviour* script = NetScriptOf(component);
        ScriptingMethodPtr method = script != nullptr ? FindNetworkMethod(*script, name) : nullptr;
        if (method == nullptr || ScriptingMethodGetParamCount(method) != static_cast<int>(arguments.size()))
            return false;
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(script->GetInstance(), method);
        call.contextInstanceID = script->GetInstanceID();
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            RPCArgument& argument = arguments[i];
            if (IsNetArrayKind(argument.kind))
            {
                ScriptingArrayPtr array = NewNetArgumentArray(ScriptingMethodGetParamType(method, static_cast<int>(i)), argument);
                // Giving up here happens before the method is called, so a script never runs with
                // part of its arguments.
                if (array == nullptr)
                    return false;
                call.arguments.AddArray(array);
                continue;
            }
            switch (argument.kind)
            {
            case RPCParameterKind::kBool: call.arguments.AddBoolean(argument.boolValue); break;
            case RPCParameterKind::kInt: call.arguments.AddInt(argument.intValue); break;
            case RPCParameterKind::kFloat: call.arguments.AddFloat(argument.floats[0]); break;
            case RPCParameterKind::kString:
                // A script can tell null from empty: textIsNull passes a null reference, while
                // empty text becomes a managed string of length 0.
                call.arguments.AddManagedString(argument.textIsNull ? nullptr
                                                                    : ScriptingStringNewWithLength(argument.text.data(),
                                                                                                   static_cast<uint32_t>(argument.text.size())));
                break;
            // A network player is a single int inside its own managed struct, so it is decoded
            // into intValue but passed as a struct, not as an Int32.
            case RPCParameterKind::kNetworkPlayer: call.arguments.AddStruct(&argument.intValue); break;
            case RPCParameterKind::kViewID: call.arguments.AddStruct(&argument.viewID); break;
            case RPCParameterKind::kVector3:
            case RPCParameterKind::kQuaternion: call.arguments.AddStruct(argument.floats); break;
            case RPCParameterKind::kMessageInfo: call.arguments.AddStruct(&argument.info); break;
            default: return false;
            }
        }
        // Taken while the script certainly exists. After the call the pointer may refer to a
        // destroyed component, so the check below needs an ID that was read beforehand.
        const int32_t id = script->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        // A method written as an iterator runs none of its body here; the call only returns the
        // enumerator. Its code starts once the returned object is handed to
        // StartCoroutineFromMethod, so dropping that object would make such an RPC do nothing.
        ScriptingObjectPtr returned = call.Invoke(&exception);
        if (exception != nullptr)
            return false;
        // The method may have destroyed its own component.
        if (returned != nullptr && IsObjectAlive(id, script))
            script->StartCoroutineFromMethod(method, returned);
        return true;
    }

    // Lends the packer to a managed BitStream for the length of one call. The stream's cached
    // pointer field is set to the packer, the script works through it, and the field is cleared
    // before the packer's owner gets control back. Without the method or the stream class nothing
    // is called.
    void SerializeNetworkView(Tolva::Component& component, StatePacker& packer, const NetworkMessageInfo& info) override
    {
        MonoBehaviour* script = NetScriptOf(component);
        ScriptingMethodPtr method = script != nullptr ? FindNetworkMethod(*script, "OnSerializeNetworkView") : nullptr;
        ScriptingClassPtr streamClass = GetCoreModuleClass(CoreModuleClass::kBitStream);
        if (method == nullptr || streamClass == nullptr)
            return;
        ScriptingObjectPtr stream = ScriptingObjectNew(streamClass);
        if (stream == nullptr)
            return;
        // A reference to the field inside the managed object, not a copy of its value, so that the
        // same name sets the pointer now and clears it after the call.
        void*& handle = *reinterpret_cast<void**>(ScriptingObjectBytes(stream) + kScriptingCachedPtrOffset);
        handle = &packer;
        // The call gets the address of a copy, which keeps the caller's const record out of its
        // reach.
        NetworkMessageInfo infoCopy = info;
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(script->GetInstance(), method);
        call.contextInstanceID = script->GetInstanceID();
        call.arguments.AddObject(stream);
        // The message info is optional for scripts: a method that declares only the stream gets
        // just that, and one with two parameters gets both.
        if (ScriptingMethodGetParamCount(method) == 2)
            call.arguments.AddStruct(&infoCopy);
        ScriptingExceptionPtr exception = nullptr;
        // Taking the exception through the out parameter brings control back here when the script
        // throws, so the handle is cleared in that case too.
        call.Invoke(&exception);
        // A stream the script kept now raises instead of reaching a packer that is gone.
        handle = nullptr;
    }

    void DestroyObject(int32_t instanceID, float delay) override { DestroyDelayed(instanceID, delay); }

    // Network views are the manager's own records, not components of game objects, so a game
    // object carries none the scripts could list.
};

ScriptingNetworkCalls gScriptingNetworkCalls;

// Bytes of one array element of each array kind, as the receiver copies them.
size_t NetArrayElementSize(RPCParameterKind kind)
{
    switch (kind)
    {
    case RPCParameterKind::kBoolArray:
    case RPCParameterKind::kByteArray: return 1;
    case RPCParameterKind::kViewIDArray:
    case RPCParameterKind::kVector3Array: return 12;
    case RPCParameterKind::kQuaternionArray: return 16;
    // Covers the int, float and network player arrays. An array kind with elements of another size
    // needs its own case, or the size check in WriteScriptRPCArguments turns it down.
    default: return 4;
    }
}
} // namespace

// Works through the arguments in order and stops at the first one it cannot carry. Those before it
// are already in the stream by then, so after false the stream holds an incomplete call.
bool WriteScriptRPCArguments(ScriptingArrayPtr arguments, netpeer::BitStream& out, std::string& error)
{
    // Single values go through the packer, arrays and texts straight to the stream; both write to
    // the same stream, so the values follow one another in argument order.
    StatePacker packer(out, false);
    const uint32_t count = ScriptingArrayLength(arguments);
    for (uint32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr argument = *ScriptingArrayRefElementPtr(arguments, i);
        // A null argument has no class to judge and is refused, even where the method's parameter
        // is a string that could be null.
        const RPCParameterKind kind = NetKindOfClass(argument != nullptr ? ScriptingObjectGetClass(argument) : nullptr);
        if (kind == RPCParameterKind::kUnsupported)
        {
            error = "argument " + std::to_string(i) + " is null or of a type an RPC cannot carry";
            return false;
        }
        // A boxed value sits where an engine object wrapper keeps its pointer.
        const char* value = ScriptingObjectBytes(argument) + kScriptingCachedPtrOffset;
        if (IsNetArrayKind(kind))
        {
            const uint32_t length = ScriptingArrayLength(argument);
            const size_t size = NetArrayElementSize(kind);
            // The raw copy below reads size * length bytes from the managed array, so elements of
            // a different size would make it read too much or too little.
            if (static_cast<size_t>(ScriptingArrayClassElementSize(ScriptingObjectGetClass(argument))) != size)
            {
                error = "argument " + std::to_string(i) + " is an array whose elements an RPC cannot carry";
                return false;
            }
            // The element count comes first, then the bytes: three Vector3 values go out as the
            // number 3 and 36 bytes, and an empty array as the number 0 alone.
            out.WriteI32(static_cast<int32_t>(length));
            if (length != 0)
                out.WriteRaw(ScriptingArrayElementPtr(argument, 0, static_cast<int32_t>(size)), size * length);
            continue;
        }
        switch (kind)
        {
        case RPCParameterKind::kBool:
        {
            bool flag = *value != 0;
            packer.Serialize(flag);
            break;
        }
        case RPCParameterKind::kInt:
        case RPCParameterKind::kNetworkPlayer:
        {
            int32_t number = 0;
            // Copying the bytes avoids reading an int through a char pointer, with its alignment
            // and aliasing rules. For a NetworkPlayer this is the int at the start of the boxed
            // struct.
            std::memcpy(&number, value, sizeof number);
            packer.Serialize(number);
            break;
        }
        case RPCParameterKind::kFloat:
        case RPCParameterKind::kVector3:
        case RPCParameterKind::kQuaternion:
        {
            // Four floats are room for the largest of the three kinds. A Vector3 copies 12 bytes
            // and packs three values, and the fourth is not sent.
            float floats[4] = {};
            const int n = kind == RPCParameterKind::kFloat ? 1 : kind == RPCParameterKind::kVector3 ? 3 : 4;
            std::memcpy(floats, value, sizeof(float) * n);
            for (int k = 0; k < n; ++k)
                packer.Serialize(floats[k], 0.0f);
            break;
        }
        case RPCParameterKind::kViewID:
        {
            NetworkViewID viewID;
            std::memcpy(&viewID, value, sizeof viewID);
            packer.Serialize(viewID);
            break;
        }
        case RPCParameterKind::kString:
        {
            const core::string text = ScriptingStringToUtf8(argument);
            // The limit counts UTF-8 bytes, not characters, so text outside ASCII reaches it
            // sooner: an accented letter such as é takes two. A text of exactly the limit is still
            // sent.
            if (text.size() > NetworkManager::kMaxRPCText)
            {
                error = "argument " + std::to_string(i) + " is a text longer than " + std::to_string(NetworkManager::kMaxRPCText) + " bytes";
                return false;
            }
            out.WriteText(std::string(text.c_str(), text.size()));
            break;
        }
        // Not reached by the remaining kinds: arrays and unsupported arguments were handled above,
        // and NetKindOfClass reports the message info as unsupported.
        default: break;
        }
    }
    return true;
}

void InstallScriptingNetworkCalls()
{
    SetInstalledNetworkScriptCalls(&gScriptingNetworkCalls);
}

void RemoveScriptingNetworkCalls()
{
    // Withdraws only its own object, so calls that something else has installed since then stay in
    // place.
    if (&GetInstalledNetworkScriptCalls() == &gScriptingNetworkCalls)
        SetInstalledNetworkScriptCalls(nullptr);
}
