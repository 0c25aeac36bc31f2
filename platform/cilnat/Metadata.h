#pragma once
// Records the runtime keeps for every managed class, field, method, type descriptor and
// image. The engine only sees them as opaque handles through RuntimeApi.h; managed C++ code
// and the registry fill them in.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace System
{
class Object;
}

// The state of one precise liveness walk (Liveness.cpp).
struct RuntimeLivenessState;

namespace cilnat
{
struct ClassInfo;
struct MethodInfo;
struct ImageInfo;

// ECMA-335 element type codes (the code byte of a type descriptor).
enum TypeCode : uint8_t
{
    kTypeEnd = 0x00,
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeByRef = 0x10,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeVar = 0x13,
    kTypeArray = 0x14,
    kTypeGenericInst = 0x15,
    kTypeTypedByRef = 0x16,
    kTypeI = 0x18,
    kTypeU = 0x19,
    kTypeFnPtr = 0x1b,
    kTypeObject = 0x1c,
    kTypeSzArray = 0x1d,
    kTypeMVar = 0x1e,
};

// ECMA-335 TypeAttributes.
enum TypeAttributes : uint32_t
{
    kTypeAttrNotPublic = 0x0,
    kTypeAttrPublic = 0x1,
    kTypeAttrNestedPublic = 0x2,
    kTypeAttrNestedPrivate = 0x3,
    kTypeAttrSequentialLayout = 0x8,
    kTypeAttrInterface = 0x20,
    kTypeAttrAbstract = 0x80,
    kTypeAttrSealed = 0x100,
    kTypeAttrSerializable = 0x2000,
    kTypeAttrBeforeFieldInit = 0x100000,
};

// ECMA-335 FieldAttributes.
enum FieldAttributes : uint32_t
{
    kFieldAttrPrivate = 0x1,
    kFieldAttrFamily = 0x4,
    kFieldAttrPublic = 0x6,
    kFieldAttrStatic = 0x10,
    kFieldAttrInitOnly = 0x20,
    kFieldAttrLiteral = 0x40,
    kFieldAttrNotSerialized = 0x80,
};

// ECMA-335 MethodAttributes.
enum MethodAttributes : uint32_t
{
    kMethodAttrPrivate = 0x1,
    kMethodAttrFamily = 0x4,
    kMethodAttrPublic = 0x6,
    kMethodAttrStatic = 0x10,
    kMethodAttrFinal = 0x20,
    kMethodAttrVirtual = 0x40,
    kMethodAttrHideBySig = 0x80,
    kMethodAttrNewSlot = 0x100,
    kMethodAttrAbstract = 0x400,
    kMethodAttrSpecialName = 0x800,
    kMethodAttrRTSpecialName = 0x1000,
};

// A type descriptor: a class plus its by-reference and array shape.
struct TypeInfo
{
    ClassInfo* klass = nullptr;     // the class; for arrays the array class
    uint8_t typeCode = kTypeEnd;
    bool byRef = false;
};

// One constructor argument of an applied attribute, as the metadata keeps it: the attribute
// object itself is built only when reflection asks for it.
struct AttributeArgument
{
    enum Kind : uint8_t
    {
        kNull,      // a null reference (string, Type or object parameter)
        kBoolean,
        kInteger,   // an int32; also given to a float parameter, as a compiler converts a constant
        kNumber,    // a float or double constant
        kString,
        kType,      // typeof(T): resolve gives the class
        kEnum,      // an enumeration member: integer is its value, resolve its enum class
    };
    Kind kind = kNull;
    int64_t integer = 0;
    double number = 0;
    const char* text = nullptr;          // kString: text the registration keeps for the process's life
    ClassInfo* (*resolve)() = nullptr;
};

// A custom attribute applied to a class, field or method: its class (what the engine's
// queries look at) and the arguments its constructor is called with.
struct AttributeInfo
{
    ClassInfo* klass = nullptr;
    ClassInfo* (*resolve)() = nullptr;   // the attribute's class slot, read again at finalisation
    std::vector<AttributeArgument> arguments;
};

// One uniform entry point per method: target is the object for reference classes, the
// value's address for value types and null for static methods; args holds the address of
// each value argument and the object of each reference argument. The result is boxed for
// value types, the object for references, null for void. Raises CilnatExceptionWrapper.
typedef System::Object* (*MethodInvoker)(const MethodInfo* method, void* target, void** args);
typedef const TypeInfo* (*TypeResolver)();

// Shows the liveness walk the references an object keeps outside its registered fields
// (collection entry buffers, delegate closures, iterator frames), through the visits of
// cilnat/Liveness.h.
typedef void (*StorageWalker)(const System::Object* object, RuntimeLivenessState* walk);

struct FieldInfo
{
    std::string name;
    const TypeInfo* type = nullptr;
    TypeResolver typeResolver = nullptr;  // resolved into type when the registry is finalised
    int32_t offset = 0;                    // from the object start, header included; -1 for statics
    int32_t size = 0;                      // bytes of the C++ member, and its alignment: the
    int32_t alignment = 1;                 // layout check finds members no field describes
    uint32_t flags = 0;
    void* staticAddress = nullptr;         // statics only
    ClassInfo* parent = nullptr;
    std::vector<AttributeInfo> attributes;
};

struct MethodInfo
{
    std::string name;
    ClassInfo* klass = nullptr;
    uint32_t flags = 0;
    MethodInvoker invoker = nullptr;
    std::vector<const TypeInfo*> parameters;
    std::vector<TypeResolver> parameterResolvers;
    const TypeInfo* returnType = nullptr;
    TypeResolver returnResolver = nullptr;
    std::vector<AttributeInfo> attributes;
    bool isGeneric = false;    // has generic parameters of its own
    bool isInflated = false;   // an instantiation of a generic method
};

struct PropertyInfo
{
    std::string name;
    const MethodInfo* getter = nullptr;
    const MethodInfo* setter = nullptr;
    std::string getterName;   // resolved into getter and setter at finalisation
    std::string setterName;
};

struct EventInfo
{
    std::string name;
    const MethodInfo* add = nullptr;
    const MethodInfo* remove = nullptr;
};

// Where an interface sits inside objects of a class, and the vtable pointers an object
// needs besides word 0 (one per interface part with virtual methods).
struct InterfaceOffset
{
    ClassInfo* klass = nullptr;
    ClassInfo* (*resolve)() = nullptr;   // the interface's class slot, read again at finalisation
    int32_t offset = 0;
    bool declared = false;               // listed by the class itself (not inherited or extended)
};
struct VTableWord
{
    int32_t offset = 0;
    const void* vtable = nullptr;
};

enum ClassInitState : int32_t
{
    kClassInitNotRun = 0,
    kClassInitRunning = 1,
    kClassInitDone = 2,
    kClassInitFailed = 3,
};

struct ClassInfo
{
    std::string name;
    std::string namespaze;
    std::string fullName;            // namespace.name, or Outer+Inner for nested classes
    ImageInfo* image = nullptr;
    ClassInfo* parent = nullptr;
    ClassInfo* (*parentResolver)() = nullptr;   // the base's class slot, read at finalisation
    ClassInfo* declaringClass = nullptr;
    ClassInfo* (*declaringResolver)() = nullptr;   // the enclosing class's slot, read at finalisation
    std::string cppName;             // the C++ type's qualified name (iterator frames name their method by it)
    uint32_t flags = 0;
    int32_t instanceSize = 0;        // header included; for value types 16 + the value's size
    int32_t valueSize = 0;           // value types: size of the value itself
    int32_t alignment = 8;           // of the C++ type
    bool isValueType = false;
    bool instantiable = false;       // objects can be made of it (not abstract, interface, array or string)
    bool runtimeLayout = false;      // String and Array: the runtime lays them out, not their fields
    bool layoutChecked = false;
    bool hasReferences = true;       // value types: the value holds references (boxes are scanned)
    bool isEnum = false;
    bool isGenericTypeDefinition = false;
    bool isGenericParameter = false;
    int32_t genericParameterPosition = -1;
    bool hasFinalizer = false;
    bool isArray = false;
    int32_t rank = 0;
    ClassInfo* elementClass = nullptr;   // arrays: element class; enums: underlying class
    ClassInfo* genericDefinition = nullptr;
    std::vector<ClassInfo*> genericArguments;
    std::vector<ClassInfo*> genericParameters;   // definitions: T, TKey, ...
    TypeInfo byvalType;
    TypeInfo byrefType;
    const void* vtable = nullptr;        // copied into word 0 of every new object
    // Classes registered from C++: the vtable of cilnat::Array<E> for their C++ type E (Ref<T>
    // for classes and interfaces), so the one-dimensional arrays of the class are objects of
    // the type C++ code reaches them through. Null for classes only metadata knows.
    const void* szArrayVTable = nullptr;
    std::vector<VTableWord> extraVTables;           // interface parts: their vtable words
    std::vector<InterfaceOffset> interfaceOffsets;  // every interface, inherited ones included
    std::vector<FieldInfo*> fields;      // declaration order
    std::vector<MethodInfo*> methods;    // declaration order
    std::vector<PropertyInfo*> properties;
    std::vector<EventInfo*> events;
    std::vector<ClassInfo*> nestedTypes;
    std::vector<ClassInfo*> interfaces;             // the ones the class declares
    std::vector<AttributeInfo> attributes;
    void (*classConstructor)() = nullptr;
    std::atomic<int32_t> initState{kClassInitNotRun};
    std::atomic<uint32_t> initExceptionHandle{0};    // handle + 1 of what a failed class constructor raised
    std::vector<std::string> registrationErrors;     // reported when the registry is finalised
    std::atomic<ClassInfo*> arrayClasses[4] = {};   // rank 1..4, made on demand
    std::atomic<uint32_t> typeObjectHandle{0};       // handle + 1 of the System.Type object
    // Storage the registered fields do not describe; also inherited by derived classes.
    std::atomic<StorageWalker> storageWalker{nullptr};
    // Value types with an Equals, GetHashCode or ToString of their own: what a boxed value of
    // the class runs in place of System.ValueType's (value is the address of the value).
    bool (*valueEquals)(const void* value, System::Object* other) = nullptr;
    int32_t (*valueHashCode)(const void* value) = nullptr;
    System::Object* (*valueToString)(const void* value) = nullptr;   // a System.String
};

struct ImageInfo
{
    std::string name;          // assembly file name, e.g. "mscorlib.dll"
    std::string assemblyName;  // the name without ".dll"
    std::vector<ClassInfo*> classes;
};

struct AssemblyInfo
{
    ImageInfo* image = nullptr;
};

struct DomainInfo
{
    std::string friendlyName;
};

// Per-thread record of a thread the runtime knows.
struct ThreadInfo
{
    DomainInfo* domain = nullptr;
    bool registeredWithCollector = false;
};
} // namespace cilnat
