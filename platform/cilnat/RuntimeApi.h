#pragma once
// The embedding entries of the managed-code runtime. The scripting bridge reaches managed
// classes, objects, strings and arrays only through these.
#include <cstddef>
#include <cstdint>

#include "cilnat/Metadata.h"

namespace System
{
class Object;
class String;
class Array;
class Exception;
}

typedef cilnat::ClassInfo RuntimeClass;
typedef cilnat::MethodInfo RuntimeMethod;
typedef cilnat::FieldInfo RuntimeField;
typedef cilnat::TypeInfo RuntimeType;
typedef cilnat::ImageInfo RuntimeImage;
typedef cilnat::AssemblyInfo RuntimeAssembly;
typedef cilnat::DomainInfo RuntimeDomain;
typedef cilnat::ThreadInfo RuntimeThread;
typedef System::Object RuntimeObject;
typedef System::String RuntimeString;
typedef System::Array RuntimeArray;
typedef System::Exception RuntimeException;

// ---- Start-up and settings ----------------------------------------------------------
// Finalises the class registry and checks the script metadata file "global-metadata.dat"
// in the data folder. False (with the reason logged) when it is missing, unreadable or
// written for a different set of classes.
bool RuntimeApiInit(const char* domainName);
// The domain's end, before the runtime stops: the unload handlers (AddDomainUnloadHandler)
// let go of what managed statics hold for the whole run, every static field is cleared, then
// the collector runs with the finalizers until none are waiting, so the native records of
// every object let go are freed.
// Main thread, outside any managed call.
void RuntimeApiUnloadDomain();
void RuntimeApiShutdown();
bool RuntimeApiIsInitialized();
void RuntimeApiSetUnhandledExceptionPolicy(int policy);
void RuntimeApiSetCommandLineArguments(int argc, const char* const argv[], const char* basedir);
void RuntimeApiSetConfigDir(const char* path);
void RuntimeApiSetDataDir(const char* path);
const char* RuntimeApiGetDataDir();
void RuntimeApiSetConfig(const char* executablePath);

// ---- Classes ------------------------------------------------------------------------
RuntimeClass* RuntimeApiClassFromName(const RuntimeImage* image, const char* namespaze, const char* name);
const char* RuntimeApiClassGetName(const RuntimeClass* klass);
const char* RuntimeApiClassGetNamespace(const RuntimeClass* klass);
RuntimeClass* RuntimeApiClassGetParent(const RuntimeClass* klass);
RuntimeClass* RuntimeApiClassGetDeclaringClass(const RuntimeClass* klass);
const RuntimeImage* RuntimeApiClassGetImage(const RuntimeClass* klass);
const char* RuntimeApiClassGetImageName(const RuntimeClass* klass);
const RuntimeType* RuntimeApiClassGetType(const RuntimeClass* klass);
RuntimeObject* RuntimeApiGetTypeObject(const RuntimeType* type);
RuntimeClass* RuntimeApiClassFromSystemType(RuntimeObject* systemType);
RuntimeClass* RuntimeApiClassFromType(const RuntimeType* type);
// True when klass is base, derives from it, or (with checkInterfaces) implements it.
bool RuntimeApiClassIsSubclassOf(const RuntimeClass* klass, const RuntimeClass* base, bool checkInterfaces);
bool RuntimeApiClassHasParent(const RuntimeClass* klass, const RuntimeClass* parent);
bool RuntimeApiClassIsValueType(const RuntimeClass* klass);
bool RuntimeApiClassIsEnum(const RuntimeClass* klass);
bool RuntimeApiClassIsAbstract(const RuntimeClass* klass);
bool RuntimeApiClassIsInterface(const RuntimeClass* klass);
bool RuntimeApiClassIsGenericTypeDefinition(const RuntimeClass* klass);
bool RuntimeApiClassIsGeneric(const RuntimeClass* klass);
uint32_t RuntimeApiClassGetFlags(const RuntimeClass* klass);
int32_t RuntimeApiClassInstanceSize(const RuntimeClass* klass);
int32_t RuntimeApiClassElementSize(const RuntimeClass* klass);
const RuntimeType* RuntimeApiClassEnumBaseType(const RuntimeClass* klass);
bool RuntimeApiClassHasAttribute(const RuntimeClass* klass, const RuntimeClass* attributeClass);
// Iterators: *iter starts null; each call gives the next entry, null at the end.
const RuntimeMethod* RuntimeApiClassGetMethods(const RuntimeClass* klass, void** iter);
RuntimeField* RuntimeApiClassGetFields(const RuntimeClass* klass, void** iter);
RuntimeClass* RuntimeApiClassGetNestedTypes(const RuntimeClass* klass, void** iter);
RuntimeField* RuntimeApiClassGetFieldFromName(const RuntimeClass* klass, const char* name);
const RuntimeImage* RuntimeApiGetCorlib();
RuntimeDomain* RuntimeApiDomainGet();
const RuntimeAssembly* RuntimeApiDomainAssemblyOpen(RuntimeDomain* domain, const char* name);
const RuntimeImage* RuntimeApiAssemblyGetImage(const RuntimeAssembly* assembly);
const char* RuntimeApiImageGetName(const RuntimeImage* image);

// Element size of an array of the given type code; klass supplies value types, enums and
// generic instances. -1 for codes that cannot be array elements.
int32_t RuntimeApiElementSizeForTypeCode(int typeCode, const RuntimeClass* klass);

// ---- Methods, fields, types ---------------------------------------------------------
const char* RuntimeApiMethodGetName(const RuntimeMethod* method);
uint32_t RuntimeApiMethodGetParamCount(const RuntimeMethod* method);
const RuntimeType* RuntimeApiMethodGetParam(const RuntimeMethod* method, uint32_t index);
const RuntimeType* RuntimeApiMethodGetReturnType(const RuntimeMethod* method);
RuntimeClass* RuntimeApiMethodGetClass(const RuntimeMethod* method);
bool RuntimeApiMethodIsInstance(const RuntimeMethod* method);
bool RuntimeApiMethodHasAttribute(const RuntimeMethod* method, const RuntimeClass* attributeClass);
bool RuntimeApiMethodIsGeneric(const RuntimeMethod* method);
bool RuntimeApiMethodIsInflated(const RuntimeMethod* method);
uint32_t RuntimeApiMethodGetFlags(const RuntimeMethod* method);
const RuntimeMethod* RuntimeApiObjectGetVirtualMethod(RuntimeObject* object, const RuntimeMethod* method);
const char* RuntimeApiFieldGetName(const RuntimeField* field);
const RuntimeType* RuntimeApiFieldGetType(const RuntimeField* field);
size_t RuntimeApiFieldGetOffset(const RuntimeField* field);
RuntimeClass* RuntimeApiFieldGetParent(const RuntimeField* field);
uint32_t RuntimeApiFieldGetFlags(const RuntimeField* field);
bool RuntimeApiFieldHasAttribute(const RuntimeField* field, const RuntimeClass* attributeClass);
// The text constructor argument of each attribute of the class (or derived) on the field, in
// order, up to capacity; texts live as long as the process. Returns how many were written.
int32_t RuntimeApiFieldGetAttributeTexts(const RuntimeField* field, const RuntimeClass* attributeClass, const char** texts,
                                         int32_t capacity);
int RuntimeApiTypeGetTypeCode(const RuntimeType* type);
RuntimeClass* RuntimeApiTypeGetClassOrElementClass(const RuntimeType* type);
// Newly allocated text; free it with RuntimeApiFree.
char* RuntimeApiTypeGetName(const RuntimeType* type);
void RuntimeApiFree(void* memory);

// ---- Objects, strings, arrays ---------------------------------------------------------
// Zeroed object with its header set; no constructor runs. Null when the class cannot be
// instantiated (abstract, interface, or its class constructor raised).
RuntimeObject* RuntimeObjectNewOrNull(const RuntimeClass* klass);
RuntimeClass* RuntimeApiObjectGetClass(const RuntimeObject* object);
void* RuntimeApiValueUnbox(RuntimeObject* object);
RuntimeObject* RuntimeApiValueBox(const RuntimeClass* klass, const void* data);
RuntimeString* RuntimeApiStringNewUtf8(const char* text);
RuntimeString* RuntimeApiStringNewUtf8Len(const char* text, uint32_t length);
int32_t RuntimeApiStringLength(const RuntimeString* string);
char16_t* RuntimeApiStringChars(RuntimeString* string);
RuntimeClass* RuntimeApiArrayClassGet(const RuntimeClass* elementClass, uint32_t rank);
RuntimeArray* RuntimeApiArrayNew(const RuntimeClass* elementClass, uintptr_t length);
uint32_t RuntimeApiArrayLength(const RuntimeArray* array);
int32_t RuntimeApiArrayElementSize(const RuntimeClass* arrayClass);

// ---- GC handles, collection, threads --------------------------------------------------
uint32_t RuntimeApiGcHandleNew(RuntimeObject* object, bool pinned);
uint32_t RuntimeApiGcHandleNewWeak(RuntimeObject* object, bool trackResurrection);
RuntimeObject* RuntimeApiGcHandleGetTarget(uint32_t handle);
void RuntimeApiGcHandleFree(uint32_t handle);
void RuntimeApiGcCollect(int maxGeneration);
// A safe point: runs pending finalizers when called on the main thread outside any invoke.
void RuntimeApiRunFinalizers();
RuntimeThread* RuntimeApiThreadCurrent();
RuntimeThread* RuntimeApiThreadAttach(RuntimeDomain* domain);
void RuntimeApiThreadDetach(RuntimeThread* thread);

// ---- Reachability walk --------------------------------------------------------------
typedef void (*RuntimeLivenessReport)(RuntimeObject** objects, int count, void* userData);
typedef void (*RuntimeLivenessWorld)();
struct RuntimeLivenessState;
RuntimeLivenessState* RuntimeApiLivenessBegin(const RuntimeClass* filter, int maxObjectCount,
                                              RuntimeLivenessReport report, void* userData,
                                              RuntimeLivenessWorld onWorldStop, RuntimeLivenessWorld onWorldStart);
void RuntimeApiLivenessFromRoot(RuntimeObject* root, RuntimeLivenessState* state);
void RuntimeApiLivenessFromStatics(RuntimeLivenessState* state);
void RuntimeApiLivenessEnd(RuntimeLivenessState* state);

// ---- Invoke, exceptions, internal calls ---------------------------------------------
// Value arguments through their address, reference arguments as the object; the result
// boxed. A raised exception is stored in *exception (which is cleared first) and the
// result is null; nothing escapes.
RuntimeObject* RuntimeApiInvoke(const RuntimeMethod* method, void* target, void** args, RuntimeException** exception);
// As above, with value arguments given as boxed objects.
RuntimeObject* RuntimeApiInvokeConvertArgs(const RuntimeMethod* method, void* target, RuntimeObject** args,
                                           int count, RuntimeException** exception);
// Runs the class's parameterless constructor on the object; a raised exception goes to
// *exception.
void RuntimeApiRunDefaultConstructor(RuntimeObject* object, RuntimeException** exception);
[[noreturn]] void RuntimeApiRaiseException(RuntimeException* exception);
RuntimeException* RuntimeApiExceptionFromName(const RuntimeImage* image, const char* namespaze, const char* name,
                                              const char* message);
RuntimeException* RuntimeApiArgumentNullException(const char* parameterName);
void RuntimeApiRegisterInternalCall(const char* name, void* function);
void* RuntimeResolveInternalCall(const char* signature);
