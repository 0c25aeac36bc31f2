#pragma once
// The runtime's own services for managed C++ code: the exception wrapper thrown through
// native frames, the per-thread shadow stack of managed frames, internal-call slots, the
// collector's settings, and the registry set-up the runtime's start-up uses.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "cilnat/Class.h"
#include "cilnat/Metadata.h"

namespace System
{
class Exception;
}

namespace cilnat
{
class ImageBuilder;

// The C++ exception a managed exception travels in. Keeps its exception alive through a
// strong GC handle, since the C++ runtime stores thrown objects where the collector does
// not look.
class CilnatExceptionWrapper
{
public:
    explicit CilnatExceptionWrapper(System::Exception* exception);
    CilnatExceptionWrapper(const CilnatExceptionWrapper& other);
    CilnatExceptionWrapper& operator=(const CilnatExceptionWrapper& other) = delete;
    ~CilnatExceptionWrapper();
    System::Exception* GetException() const;

private:
    uint32_t m_Handle;
};

// One managed frame on the calling thread's shadow stack, for managed stack traces.
class ShadowFrame
{
public:
    explicit ShadowFrame(const MethodInfo* method);
    ~ShadowFrame();
    ShadowFrame(const ShadowFrame&) = delete;
    ShadowFrame& operator=(const ShadowFrame&) = delete;
};
// "  at Namespace.Class.Method (ParamType,...)" lines, innermost frame first.
std::string CurrentManagedStackTrace();
size_t ShadowStackDepth();
// Number of runtime invokes active on the calling thread.
int InvokeDepth();
// Turns whatever is being caught into a managed exception (null when none could be made).
// Called inside a catch block.
System::Exception* CaughtExceptionAsManaged();
// The log line of an exception no managed caller receives.
void LogUnhandledException(System::Exception* raised);

// Stores value in *location when it still holds comparand; returns what it held before (the
// store happened exactly when that equals comparand). Full barrier, as managed code expects.
inline void* RuntimeInterlockedCompareExchangePointer(void** location, void* value, void* comparand)
{
    __atomic_compare_exchange_n(location, &comparand, value, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return comparand;
}

// The slot of a managed wrapper of an internal call: resolves its signature on first use
// and raises System.MissingMethodException with the signature while it stays unresolved.
void* ResolveInternalCallOrRaise(void** slot, const char* signature);

// Registry set-up (Registry.cpp).
void RegisterCorlib();
// The class library beyond the runtime's own classes, into the corlib image.
void RegisterClassLibrary(ImageBuilder& image);
bool FinalizeRegistry();
uint64_t RegistryFingerprint();
uint32_t RegisteredClassCount();
const std::vector<ClassInfo*>& AllClasses();
// Whether p is a class record this process made (registered, array or generic instance).
bool IsClassRecord(const void* p);
const std::vector<ImageInfo*>& AllImages();
ImageInfo* FindImage(const char* name);
ClassInfo* FindClass(const ImageInfo* image, const char* namespaze, const char* name);
ClassInfo* CorlibClass(const char* namespaze, const char* name);
// The registered class of a qualified C++ type name ("Game::Collectible"), or null.
ClassInfo* FindClassByCppName(std::string_view cppName);
ClassInfo* GetArrayClass(ClassInfo* elementClass, uint32_t rank);
int32_t ElementSizeForTypeCode(int typeCode, const ClassInfo* klass);
std::string TypeName(const TypeInfo* type);
bool ClassImplements(const ClassInfo* klass, const ClassInfo* interfaceClass);
bool AttributesContain(const std::vector<AttributeInfo>& attributes, const ClassInfo* attributeClass);

// The collector. Its settings take effect when it starts, which registering the first image
// does; later calls change nothing and return false.
struct CollectorSettings
{
    size_t initialHeapBytes = size_t(32) << 20;   // the heap the first collections happen in
    unsigned markerThreads = 2;                   // threads marking in parallel, the caller included
};
bool SetCollectorSettings(const CollectorSettings& settings);
void GcEnsureInitialized();
bool GcStressEnabled();
void SetGcStress(bool enabled);
// Collector memory the collector does not scan (no references), not zeroed; the twin of
// AllocateScanned (Class.h). Raises OutOfMemoryException.
void* AllocateAtomic(size_t bytes);
// Set by the collector when objects wait for their finalizers; the next safe point on the
// main thread runs them.
extern std::atomic<bool> gFinalizersPending;
void RunFinalizersAtSafePoint();
// Zeroes the calling thread's stack below the caller's frame. Earlier calls leave object
// addresses in those dead slots, and a collection run in frames that reuse them without
// writing them all would find the old copies and keep their objects alive.
void ClearDeadStack();
// Collections, each over a cleared dead stack and followed by the finalizers it found, until
// one finds none (at most maxRounds): a finalizer that lets go of more objects makes them
// collectable in the next.
void CollectUntilNoFinalizers(int maxRounds);
// Run by RuntimeApiUnloadDomain in the order added (a handler added twice runs once): a
// managed module clears the statics that hold its run-long objects.
void AddDomainUnloadHandler(void (*handler)());
// Sets every reference a static field holds (nested values' included) to null and marks the
// classes with class constructors as not set up, so that what only statics kept alive can be
// finalised (RuntimeApiUnloadDomain, after the handlers).
void ReleaseStatics();
System::String* AllocateString(int32_t length);   // raises on failure
System::Array* AllocateArray(ClassInfo* arrayClass, int64_t length);  // raises on failure
uint32_t NewStrongHandle(System::Object* object);
// A handle that does not keep its target alive: the collector clears it when the target
// becomes unreachable (before finalisation). UINT32_MAX when no handle could be made.
uint32_t NewWeakHandle(System::Object* object);
// Points a weak handle at another object (or null); does nothing for other handles.
void SetWeakHandleTarget(uint32_t handle, System::Object* object);
void FreeHandle(uint32_t handle);
System::Object* HandleTarget(uint32_t handle);
// A shallow copy of the object: same class, every field copied as it is (references
// shared), with a finalizer of its own when the class has one. Strings and arrays are
// copied whole.
System::Object* CloneObject(const System::Object* source);
void RegisterMainThread();
bool OnMainThread();

// Metadata file (MetadataFile.cpp).
extern const char* const kMetadataFileName;   // "global-metadata.dat"
struct MetadataHeader
{
    uint32_t version = 0;
    uint32_t classCount = 0;
    uint64_t fingerprint = 0;
};
// Parses the bytes of a metadata file; false for anything malformed.
bool ParseMetadataFile(const uint8_t* data, size_t size, MetadataHeader* out);
bool WriteMetadataFile(const char* path);
bool CheckMetadataFile(const char* dataDir);

// The images a build registers: the class library's, then those of the registration hook
// (the engine script API's modules, the game's assemblies), which start-up sets before
// RuntimeApiInit because this layer cannot name them. Running it again registers nothing new:
// each hook runs once per process.
void RegisterBuildImages();
void SetBuildImagesHook(void (*registerImages)());
} // namespace cilnat
