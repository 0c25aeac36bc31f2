// The embedding entries: start-up and settings, class, method, field and type queries,
// objects, strings and arrays.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "core/logging/Log.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

using namespace cilnat;

namespace
{
// Process-wide state behind the start-up entries, kept in one instance that Settings() hands out.
// The strings and the domain record are members, so pointers given to callers point into this
// object.
struct RuntimeSettings
{
    std::string configDir;
    // Has to be set before RuntimeApiInit, which looks for the metadata file here. Empty when
    // unset or set from null.
    std::string dataDir;
    std::string config;
    std::vector<std::string> arguments;
    int unhandledExceptionPolicy = 0;
    // True from a successful RuntimeApiInit until RuntimeApiShutdown or the start of another init;
    // RuntimeApiUnloadDomain does nothing while it is false.
    bool initialized = false;
    // The one domain record; RuntimeApiDomainGet returns its address, so it has to stay in place.
    DomainInfo domain;
    // Filled on demand by RuntimeApiDomainAssemblyOpen, one record per image opened.
    std::vector<AssemblyInfo*> assemblies;
};

RuntimeSettings& Settings()
{
    // Allocated on first use and not destroyed, so code that runs during static destruction at
    // process exit can still read the settings.
    static RuntimeSettings* settings = new RuntimeSettings();
    return *settings;
}
} // namespace

namespace cilnat
{
namespace
{
// Atomic so that setting the hook and reading it need no lock. Null means that RegisterBuildImages
// registers just the class library.
std::atomic<void (*)()> gBuildImagesHook{nullptr};

// Created on first use, so a static initialiser in another source file can add a handler whatever
// order the initialisers run in.
std::vector<void (*)()>& DomainUnloadHandlers()
{
    static std::vector<void (*)()>* handlers = new std::vector<void (*)()>();
    return *handlers;
}

// Enough for chains of finalisable owners (a skin's styles' states) several links long.
constexpr int kUnloadCollections = 8;
} // namespace

// The order of the list is the order the handlers run in. Null is ignored, and adding a handler
// again keeps its first position: adding A, B, A leaves A, B.
void AddDomainUnloadHandler(void (*handler)())
{
    std::vector<void (*)()>& handlers = DomainUnloadHandlers();
    if (handler != nullptr && std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

// Replaces the earlier hook rather than chaining to it. A different hook set after a run is still
// run by the next RegisterBuildImages.
void SetBuildImagesHook(void (*registerImages)())
{
    gBuildImagesHook.store(registerImages);
}

void RegisterBuildImages()
{
    // Comes before the hook so that the hook's images can refer to classes of the class library.
    // It is called on every run, ahead of the once-only check below, which covers just the hook.
    RegisterCorlib();
    // Start-up runs this more than once (the metadata writer, then RuntimeApiInit). A hook
    // run again would register every class of its images again: the new records replace
    // the old in the registry while the records made in between still point at the old.
    // So each hook runs once, whether or not it guards itself.
    static std::vector<void (*)()>* ran = new std::vector<void (*)()>();
    void (*hook)() = gBuildImagesHook.load();
    if (hook == nullptr || std::find(ran->begin(), ran->end(), hook) != ran->end())
        return;
    // Recorded before the call, so a hook that itself leads back to RegisterBuildImages returns at
    // the check above instead of recursing.
    ran->push_back(hook);
    hook();
}
} // namespace cilnat

// Runs the start-up steps in a fixed order: collector, images, registry, metadata check, main
// thread. Settings that these steps read, the data folder and the images hook among them, must be
// in place before the call. On failure the classes already registered stay registered, and the
// call can be repeated.
bool RuntimeApiInit(const char* domainName)
{
    RuntimeSettings& settings = Settings();
    // Cleared first, so a repeated init that fails leaves the runtime marked as not initialised
    // even when an earlier one succeeded.
    settings.initialized = false;
    // The collector's settings are fixed from here on; SetCollectorSettings has to be called
    // earlier to have an effect.
    GcEnsureInitialized();
    RegisterBuildImages();
    if (!FinalizeRegistry())
    {
        ErrorStringMsg("The managed class registry is incomplete; the runtime cannot start.");
        return false;
    }
    // Follows FinalizeRegistry because the file is checked against the set of registered classes,
    // which has to be complete by then.
    if (!CheckMetadataFile(settings.dataDir.c_str()))
        return false;
    settings.domain.friendlyName = domainName ? domainName : "";
    settings.initialized = true;
    // The thread that calls init becomes the main thread, the one whose safe points run pending
    // finalizers.
    RegisterMainThread();
    return true;
}

void RuntimeApiUnloadDomain()
{
    if (!Settings().initialized)
        return;
    // Handlers run before the statics are cleared, so they can still reach their objects through
    // static fields. They stay in the list afterwards. A handler must not add another one, since
    // growing the list would invalidate this loop.
    for (void (*handler)() : cilnat::DomainUnloadHandlers())
        handler();
    // The domain's statics go with it: the run-long objects no handler lets go of (a held
    // scene load, the UI's registries of texts with their generators) are finalised too,
    // so the native records they own are freed.
    cilnat::ReleaseStatics();
    // Clearing the statics frees nothing by itself; these collections find the objects and run
    // their finalizers. The limit keeps finalizers that go on making new garbage from holding up
    // the shutdown for ever.
    cilnat::CollectUntilNoFinalizers(cilnat::kUnloadCollections);
}

// Just marks the runtime as stopped: settings, registry and objects stay as they are.
// RuntimeApiUnloadDomain has to come first, because after this it returns at once.
void RuntimeApiShutdown()
{
    Settings().initialized = false;
}

bool RuntimeApiIsInitialized() { return Settings().initialized; }
void RuntimeApiSetUnhandledExceptionPolicy(int policy) { Settings().unhandledExceptionPolicy = policy; }

// Replaces the earlier arguments. A null argv gives an empty list, while a null entry becomes an
// empty string so that later arguments keep their positions. The base directory is ignored.
void RuntimeApiSetCommandLineArguments(int argc, const char* const argv[], const char*)
{
    RuntimeSettings& settings = Settings();
    settings.arguments.clear();
    for (int i = 0; argv != nullptr && i < argc; ++i)
        settings.arguments.push_back(argv[i] ? argv[i] : "");
}

void RuntimeApiSetConfigDir(const char* path) { Settings().configDir = path ? path : ""; }
void RuntimeApiSetDataDir(const char* path) { Settings().dataDir = path ? path : ""; }
// The pointer belongs to the stored string and is good until the next RuntimeApiSetDataDir.
const char* RuntimeApiGetDataDir() { return Settings().dataDir.c_str(); }
void RuntimeApiSetConfig(const char* executablePath) { Settings().config = executablePath ? executablePath : ""; }

// ---- Classes ------------------------------------------------------------------------

RuntimeClass* RuntimeApiClassFromName(const RuntimeImage* image, const char* namespaze, const char* name)
{
    return FindClass(image, namespaze, name);
}

// The text belongs to the class record and must not be freed. Like most queries here it accepts a
// null class and answers null, zero or false.
const char* RuntimeApiClassGetName(const RuntimeClass* klass) { return klass ? klass->name.c_str() : nullptr; }
const char* RuntimeApiClassGetNamespace(const RuntimeClass* klass) { return klass ? klass->namespaze.c_str() : nullptr; }
RuntimeClass* RuntimeApiClassGetParent(const RuntimeClass* klass) { return klass ? klass->parent : nullptr; }
RuntimeClass* RuntimeApiClassGetDeclaringClass(const RuntimeClass* klass) { return klass ? klass->declaringClass : nullptr; }
const RuntimeImage* RuntimeApiClassGetImage(const RuntimeClass* klass) { return klass ? klass->image : nullptr; }

const char* RuntimeApiClassGetImageName(const RuntimeClass* klass)
{
    return klass && klass->image ? klass->image->name.c_str() : nullptr;
}

// Points into the class record itself, so asking the same class again gives the same address.
const RuntimeType* RuntimeApiClassGetType(const RuntimeClass* klass) { return klass ? &klass->byvalType : nullptr; }

// Gives one System.Type object per class, made on first request and kept alive by a strong handle,
// so managed code can compare type objects by reference. The object hangs on the class, so two
// type records that share a class share it too. Null when it cannot be created.
RuntimeObject* RuntimeApiGetTypeObject(const RuntimeType* type)
{
    if (type == nullptr || type->klass == nullptr)
        return nullptr;
    ClassInfo* klass = type->klass;
    // Holds the handle plus one, which leaves zero free to mean that no object exists yet: handle
    // 0 is stored as 1 and handle 4 as 5.
    uint32_t stored = klass->typeObjectHandle.load(std::memory_order_acquire);
    if (stored != 0)
        return HandleTarget(stored - 1);
    try
    {
        Ref<System::Type> object = NewObject<System::Type>();
        object->m_Impl = klass;
        uint32_t handle = NewStrongHandle(object.Get());
        uint32_t expected = 0;
        // Two threads can both get here with a new object. The exchange lets one of them publish;
        // for the other it fails and puts the stored value in expected. That thread drops its own
        // handle and returns the winner's object, so both callers see the same one.
        if (!klass->typeObjectHandle.compare_exchange_strong(expected, handle + 1))
        {
            FreeHandle(handle);
            return HandleTarget(expected - 1);
        }
        return object.Get();
    }
    catch (const CilnatExceptionWrapper&)
    {
        return nullptr;
    }
}

// The inverse of RuntimeApiGetTypeObject. The class must be exactly System.Type, since the cast
// below relies on that layout; any other object gives null.
RuntimeClass* RuntimeApiClassFromSystemType(RuntimeObject* systemType)
{
    if (systemType == nullptr || systemType->GetClass() != ClassSlot<System::Type>())
        return nullptr;
    return static_cast<System::Type*>(systemType)->m_Impl;
}

RuntimeClass* RuntimeApiClassFromType(const RuntimeType* type) { return type ? type->klass : nullptr; }

bool RuntimeApiClassIsSubclassOf(const RuntimeClass* klass, const RuntimeClass* base, bool checkInterfaces)
{
    if (klass == nullptr || base == nullptr)
        return false;
    // Covers the class itself as well as its ancestors. Interfaces are looked at only when this
    // fails and the caller asked for them.
    if (ClassHasParent(klass, base))
        return true;
    return checkInterfaces && ClassImplements(klass, base);
}

bool RuntimeApiClassHasParent(const RuntimeClass* klass, const RuntimeClass* parent)
{
    return klass != nullptr && ClassHasParent(klass, parent);
}

bool RuntimeApiClassIsValueType(const RuntimeClass* klass) { return klass && klass->isValueType; }
bool RuntimeApiClassIsEnum(const RuntimeClass* klass) { return klass && klass->isEnum; }
bool RuntimeApiClassIsAbstract(const RuntimeClass* klass) { return klass && (klass->flags & kTypeAttrAbstract) != 0; }

// A generic parameter counts as an interface here, even without the interface flag.
bool RuntimeApiClassIsInterface(const RuntimeClass* klass)
{
    return klass && ((klass->flags & kTypeAttrInterface) != 0 || klass->isGenericParameter);
}

bool RuntimeApiClassIsGenericTypeDefinition(const RuntimeClass* klass) { return klass && klass->isGenericTypeDefinition; }
// True for a class that refers to a generic definition, as an instance does; the definition itself
// is recognised by the query above.
bool RuntimeApiClassIsGeneric(const RuntimeClass* klass) { return klass && klass->genericDefinition != nullptr; }
uint32_t RuntimeApiClassGetFlags(const RuntimeClass* klass) { return klass ? klass->flags : 0; }
int32_t RuntimeApiClassInstanceSize(const RuntimeClass* klass) { return klass ? klass->instanceSize : 0; }

// Answers -1 for a null class, where RuntimeApiArrayElementSize answers 0 for input that is no
// array class.
int32_t RuntimeApiClassElementSize(const RuntimeClass* klass)
{
    if (klass == nullptr)
        return -1;
    return ElementSizeForTypeCode(klass->byvalType.typeCode, klass);
}

int32_t RuntimeApiElementSizeForTypeCode(int typeCode, const RuntimeClass* klass)
{
    return ElementSizeForTypeCode(typeCode, klass);
}

// An enum's elementClass is its underlying integer class, so an enum stored as Int32 gives Int32's
// type. Null for classes that are not enums.
const RuntimeType* RuntimeApiClassEnumBaseType(const RuntimeClass* klass)
{
    if (klass == nullptr || !klass->isEnum || klass->elementClass == nullptr)
        return nullptr;
    return &klass->elementClass->byvalType;
}

bool RuntimeApiClassHasAttribute(const RuntimeClass* klass, const RuntimeClass* attributeClass)
{
    return klass != nullptr && attributeClass != nullptr && AttributesContain(klass->attributes, attributeClass);
}

namespace
{
// Shared step of the three iterators below. The caller's pointer is no address: it carries the
// index of the next entry. With three items it goes null, 1, 2, 3, and a call that finds 3 returns
// null and leaves it there, so further calls return null too. Each iteration needs its own
// pointer, started at null and used with one list.
template<class T>
T* Iterate(const std::vector<T*>& items, void** iter)
{
    if (iter == nullptr)
        return nullptr;
    uintptr_t index = reinterpret_cast<uintptr_t>(*iter);
    if (index >= items.size())
        return nullptr;
    *iter = reinterpret_cast<void*>(index + 1);
    return items[index];
}
} // namespace

const RuntimeMethod* RuntimeApiClassGetMethods(const RuntimeClass* klass, void** iter)
{
    return klass ? Iterate(klass->methods, iter) : nullptr;
}

RuntimeField* RuntimeApiClassGetFields(const RuntimeClass* klass, void** iter)
{
    return klass ? Iterate(klass->fields, iter) : nullptr;
}

RuntimeClass* RuntimeApiClassGetNestedTypes(const RuntimeClass* klass, void** iter)
{
    return klass ? Iterate(klass->nestedTypes, iter) : nullptr;
}

// Searches the class and then its ancestors, so a field hides one of the same name in a base
// class. Static and instance fields are both found.
RuntimeField* RuntimeApiClassGetFieldFromName(const RuntimeClass* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
        for (FieldInfo* field : c->fields)
            if (field->name == name)
                return field;
    return nullptr;
}

const RuntimeImage* RuntimeApiGetCorlib()
{
    return FindImage("mscorlib.dll");
}

RuntimeDomain* RuntimeApiDomainGet()
{
    return &Settings().domain;
}

// Opening the same image again returns the same record, so callers can compare assemblies by
// pointer. The records are not freed. The domain argument is ignored, as there is a single domain.
const RuntimeAssembly* RuntimeApiDomainAssemblyOpen(RuntimeDomain*, const char* name)
{
    ImageInfo* image = FindImage(name);
    if (image == nullptr)
        return nullptr;
    RuntimeSettings& settings = Settings();
    for (AssemblyInfo* assembly : settings.assemblies)
        if (assembly->image == image)
            return assembly;
    AssemblyInfo* assembly = new AssemblyInfo();
    assembly->image = image;
    settings.assemblies.push_back(assembly);
    return assembly;
}

const RuntimeImage* RuntimeApiAssemblyGetImage(const RuntimeAssembly* assembly) { return assembly ? assembly->image : nullptr; }
const char* RuntimeApiImageGetName(const RuntimeImage* image) { return image ? image->name.c_str() : nullptr; }

// ---- Methods, fields, types ---------------------------------------------------------

const char* RuntimeApiMethodGetName(const RuntimeMethod* method) { return method ? method->name.c_str() : nullptr; }
uint32_t RuntimeApiMethodGetParamCount(const RuntimeMethod* method) { return method ? uint32_t(method->parameters.size()) : 0; }

// An index past the end gives null, so a caller can also walk the parameters until null.
const RuntimeType* RuntimeApiMethodGetParam(const RuntimeMethod* method, uint32_t index)
{
    if (method == nullptr || index >= method->parameters.size())
        return nullptr;
    return method->parameters[index];
}

const RuntimeType* RuntimeApiMethodGetReturnType(const RuntimeMethod* method) { return method ? method->returnType : nullptr; }
RuntimeClass* RuntimeApiMethodGetClass(const RuntimeMethod* method) { return method ? method->klass : nullptr; }
// False for a null method as well, so false alone does not prove that a method is static.
bool RuntimeApiMethodIsInstance(const RuntimeMethod* method) { return method && (method->flags & kMethodAttrStatic) == 0; }

bool RuntimeApiMethodHasAttribute(const RuntimeMethod* method, const RuntimeClass* attributeClass)
{
    return method != nullptr && attributeClass != nullptr && AttributesContain(method->attributes, attributeClass);
}

bool RuntimeApiMethodIsGeneric(const RuntimeMethod* method) { return method && method->isGeneric; }
bool RuntimeApiMethodIsInflated(const RuntimeMethod* method) { return method && method->isInflated; }
uint32_t RuntimeApiMethodGetFlags(const RuntimeMethod* method) { return method ? method->flags : 0; }

// Finds the method that a virtual call on this object would reach. Where there is nothing to
// resolve, or no match is found, the method passed in comes back, so the result is null only when
// that method is null.
const RuntimeMethod* RuntimeApiObjectGetVirtualMethod(RuntimeObject* object, const RuntimeMethod* method)
{
    if (object == nullptr || method == nullptr || (method->flags & kMethodAttrVirtual) == 0)
        return method;
    // An interface method is implemented by the class's method of the same signature (the
    // C++ override of the interface's); a virtual method by the nearest override.
    const bool ofInterface = method->klass != nullptr && (method->klass->flags & kTypeAttrInterface) != 0;
    if (ofInterface && !ClassImplements(object->GetClass(), method->klass))
        return method;
    // Goes from the object's own class upwards, so the most derived match wins. For an object of
    // class C, derived from B and then A, and a method of A overridden in B, C has no match and
    // B's is returned. The walk stops before the declaring class, whose own method is the
    // fallback. An interface is not on the parent chain, so for its methods the whole chain is
    // searched.
    for (const ClassInfo* c = object->GetClass(); c != nullptr && c != method->klass; c = c->parent)
    {
        for (const MethodInfo* candidate : c->methods)
        {
            // Overloads are told apart by their parameter lists. A class method that implements an
            // interface method need not be flagged virtual itself, so that flag is required only
            // when overriding a class's method.
            if (candidate->name != method->name || candidate->parameters != method->parameters ||
                (candidate->flags & kMethodAttrStatic) != 0 || (!ofInterface && (candidate->flags & kMethodAttrVirtual) == 0))
                continue;
            return candidate;
        }
    }
    // Not listed by the class: the interface's own record still calls the class's override.
    return method;
}

const char* RuntimeApiFieldGetName(const RuntimeField* field) { return field ? field->name.c_str() : nullptr; }
const RuntimeType* RuntimeApiFieldGetType(const RuntimeField* field) { return field ? field->type : nullptr; }
// Offsets of zero or below are reported as 0, the same answer as for a null field.
size_t RuntimeApiFieldGetOffset(const RuntimeField* field) { return field && field->offset > 0 ? size_t(field->offset) : 0; }
RuntimeClass* RuntimeApiFieldGetParent(const RuntimeField* field) { return field ? field->parent : nullptr; }
uint32_t RuntimeApiFieldGetFlags(const RuntimeField* field) { return field ? field->flags : 0; }

bool RuntimeApiFieldHasAttribute(const RuntimeField* field, const RuntimeClass* attributeClass)
{
    return field != nullptr && attributeClass != nullptr && AttributesContain(field->attributes, attributeClass);
}

// Attributes whose first argument is not a text, or is null, are passed over without using a slot.
// The count can therefore be lower than the number of matching attributes, and entries of texts
// beyond it are left untouched.
int32_t RuntimeApiFieldGetAttributeTexts(const RuntimeField* field, const RuntimeClass* attributeClass, const char** texts,
                                         int32_t capacity)
{
    int32_t count = 0;
    if (field == nullptr || attributeClass == nullptr)
        return 0;
    for (const cilnat::AttributeInfo& attribute : field->attributes)
    {
        if (count >= capacity || !cilnat::ClassHasParent(attribute.klass, attributeClass))
            continue;
        if (!attribute.arguments.empty() && attribute.arguments[0].kind == cilnat::AttributeArgument::kString &&
            attribute.arguments[0].text != nullptr)
            texts[count++] = attribute.arguments[0].text;
    }
    return count;
}

int RuntimeApiTypeGetTypeCode(const RuntimeType* type) { return type ? type->typeCode : 0; }

// Steps down one array level only: an array of int arrays gives the int array class, not int.
RuntimeClass* RuntimeApiTypeGetClassOrElementClass(const RuntimeType* type)
{
    if (type == nullptr || type->klass == nullptr)
        return nullptr;
    if (type->klass->isArray)
        return type->klass->elementClass;
    return type->klass;
}

// Copied with malloc so that the text outlives the local string; the extra byte is the terminator.
// Null when the allocation fails.
char* RuntimeApiTypeGetName(const RuntimeType* type)
{
    std::string name = TypeName(type);
    char* text = static_cast<char*>(std::malloc(name.size() + 1));
    if (text != nullptr)
        std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

// Releases what RuntimeApiTypeGetName allocated with malloc. Null is allowed.
void RuntimeApiFree(void* memory) { std::free(memory); }

// ---- Objects, strings, arrays ---------------------------------------------------------

RuntimeObject* RuntimeObjectNewOrNull(const RuntimeClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Managed exceptions stop here, since callers of these entries expect null rather than a C++
    // exception. The reason for the failure is not passed on.
    try
    {
        return AllocateObject(const_cast<ClassInfo*>(klass));
    }
    catch (const CilnatExceptionWrapper&)
    {
        return nullptr;
    }
}

RuntimeClass* RuntimeApiObjectGetClass(const RuntimeObject* object) { return object ? object->GetClass() : nullptr; }
// The pointer leads into the boxed object, not to a copy: writes through it change the box, and it
// is good only while the object is alive. The class is not checked, so the caller must know that
// the object is a boxed value.
void* RuntimeApiValueUnbox(RuntimeObject* object) { return object ? reinterpret_cast<char*>(object) + 16 : nullptr; }

RuntimeObject* RuntimeApiValueBox(const RuntimeClass* klass, const void* data)
{
    if (klass == nullptr)
        return nullptr;
    try
    {
        return BoxValue(const_cast<ClassInfo*>(klass), data);
    }
    catch (const CilnatExceptionWrapper&)
    {
        return nullptr;
    }
}

RuntimeString* RuntimeApiStringNewUtf8(const char* text)
{
    return RuntimeApiStringNewUtf8Len(text, text ? uint32_t(std::strlen(text)) : 0);
}

// The length counts UTF-8 bytes, not characters, and the text needs no terminator. A null text
// makes an empty string whatever length is given. A failure is logged and gives null.
RuntimeString* RuntimeApiStringNewUtf8Len(const char* text, uint32_t length)
{
    try
    {
        return System::String::New(std::string_view(text ? text : "", text ? length : 0)).Get();
    }
    catch (const CilnatExceptionWrapper&)
    {
        ErrorStringMsg("Could not create a managed string of %u bytes.", length);
        return nullptr;
    }
}

int32_t RuntimeApiStringLength(const RuntimeString* string) { return string ? string->Length() : 0; }
char16_t* RuntimeApiStringChars(RuntimeString* string) { return string ? string->Chars() : nullptr; }

RuntimeClass* RuntimeApiArrayClassGet(const RuntimeClass* elementClass, uint32_t rank)
{
    return GetArrayClass(const_cast<ClassInfo*>(elementClass), rank);
}

RuntimeArray* RuntimeApiArrayNew(const RuntimeClass* elementClass, uintptr_t length)
{
    if (elementClass == nullptr)
        return nullptr;
    // Checked while the length is still unsigned, before it is converted for AllocateArray:
    // 2147483647 goes on to the allocation, 2147483648 is refused here.
    if (length > uintptr_t(INT32_MAX))
    {
        ErrorStringMsg("Could not create an array of %llu elements of '%s'.", static_cast<unsigned long long>(length),
                       elementClass->fullName.c_str());
        return nullptr;
    }
    try
    {
        // Rank 1 makes this a one-dimensional array. The array class is looked up inside the try
        // as well, so an exception raised there also ends as a logged null.
        return AllocateArray(GetArrayClass(const_cast<ClassInfo*>(elementClass), 1), int64_t(length));
    }
    catch (const CilnatExceptionWrapper&)
    {
        ErrorStringMsg("Could not create an array of %llu elements of '%s'.", static_cast<unsigned long long>(length),
                       elementClass->fullName.c_str());
        return nullptr;
    }
}

uint32_t RuntimeApiArrayLength(const RuntimeArray* array) { return array ? uint32_t(array->Length()) : 0; }

int32_t RuntimeApiArrayElementSize(const RuntimeClass* arrayClass)
{
    if (arrayClass == nullptr || !arrayClass->isArray || arrayClass->elementClass == nullptr)
        return 0;
    // Takes the size from the element class, so a value type's elements are measured by that class
    // and not by the array's own type code.
    return ElementSizeForTypeCode(arrayClass->elementClass->byvalType.typeCode, arrayClass->elementClass);
}
