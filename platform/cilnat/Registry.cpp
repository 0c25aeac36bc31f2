// The class registry: images, class records and their lookups, array classes, and the
// finalisation step that resolves the types of fields and methods once every class of
// the build has registered.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>

#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
namespace
{
// The images, classes and byName members are used without a lock; the two mutexes cover only array
// classes and closed generic classes, which can be made at run time. Registration and finalisation
// therefore must not overlap with lookups on other threads.
struct Registry
{
    std::vector<ImageInfo*> images;
    std::vector<ClassInfo*> classes;
    // Keyed by image as well as name, so two images can each have a class of the same name. The
    // key keeps the namespace given at registration, even after ResolveNesting clears the one in a
    // nested class's record.
    std::map<std::tuple<const ImageInfo*, std::string, std::string>, ClassInfo*> byName;
    // Kept apart from genericMutex because GenericInstance calls GetArrayClass while it holds that
    // one, and std::mutex can't be locked twice by one thread. The order is genericMutex first,
    // then arrayMutex; taking them the other way round could deadlock.
    std::mutex arrayMutex;
    std::mutex genericMutex;
    // The closed classes of generic definitions, made on first use (under genericMutex).
    std::map<std::pair<ClassInfo*, std::vector<ClassInfo*>>, ClassInfo*> genericInstances;
};

// Built on the first call, so classes that register during static initialisation find it ready
// whatever the order of the translation units.
Registry& GetRegistry()
{
    static Registry* registry = new Registry();   // lives for the process: records are never freed
    return *registry;
}

// What a closed generic class takes from its definition's records that finalisation
// resolves: a class closed during registration takes them again once they are final.
void CopyDefinitionRecords(ClassInfo* closed, const ClassInfo* definition)
{
    closed->parent = definition->parent;
    closed->interfaceOffsets = definition->interfaceOffsets;
    closed->interfaces = definition->interfaces;
    closed->attributes = definition->attributes;
}

// Points both type records back at their class. The byref record copies the type code, so
// byvalType.typeCode has to be set before this runs; a later change would leave the two different.
void SetTypes(ClassInfo* klass)
{
    klass->byvalType.klass = klass;
    klass->byrefType.klass = klass;
    klass->byrefType.byRef = true;
    klass->byrefType.typeCode = klass->byvalType.typeCode;
}
} // namespace

// Registering a name that is already known returns the existing record: after "Game.dll", both
// "Game.dll" and "Game" give the same image. The name must not be null, since it is copied into
// strings.
ImageInfo* RegisterImage(const char* fileName)
{
    GcEnsureInitialized();
    if (ImageInfo* existing = FindImage(fileName))
        return existing;
    ImageInfo* image = new ImageInfo();
    image->name = fileName;
    image->assemblyName = fileName;
    // "mscorlib.dll" becomes "mscorlib". The length test keeps a bare ".dll" from turning into an
    // empty assembly name.
    if (image->assemblyName.size() > 4 && image->assemblyName.compare(image->assemblyName.size() - 4, 4, ".dll") == 0)
        image->assemblyName.resize(image->assemblyName.size() - 4);
    GetRegistry().images.push_back(image);
    return image;
}

// Matches the file name or the assembly name exactly, case included, and returns the first match
// in registration order.
ImageInfo* FindImage(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ImageInfo* image : GetRegistry().images)
        if (image->name == name || image->assemblyName == name)
            return image;
    return nullptr;
}

// This and AllClasses return the live vectors, so registering an image or a class while iterating
// over them can invalidate the iteration.
const std::vector<ImageInfo*>& AllImages() { return GetRegistry().images; }
const std::vector<ClassInfo*>& AllClasses() { return GetRegistry().classes; }

namespace
{
// Every class record ever made, so memory without a layout can be told apart from objects.
struct ClassRecordSet
{
    // Needed because GetArrayClass and GenericInstance add records at run time, while other
    // threads may be asking IsClassRecord.
    std::mutex mutex;
    std::unordered_set<const void*> records;
};
ClassRecordSet& ClassRecords()
{
    static ClassRecordSet* set = new ClassRecordSet();   // records are never freed either
    return *set;
}
} // namespace

// Only compares the address and never reads through it, so it can be asked about a pointer to
// anything. It also knows array classes, generic parameters and closed generic classes, which the
// registry's class list leaves out.
bool IsClassRecord(const void* p)
{
    if (p == nullptr)
        return false;
    ClassRecordSet& set = ClassRecords();
    std::lock_guard<std::mutex> lock(set.mutex);
    return set.records.count(p) != 0;
}
// Counts only what AddClassRecord listed; a second registration replaces the first and leaves the
// count as it was.
uint32_t RegisteredClassCount() { return uint32_t(GetRegistry().classes.size()); }

// Makes a record and notes its address, but does not make it findable by name; AddClassRecord does
// that. A null namespace or name becomes an empty string, and the full name gets its dot only when
// there is a namespace: "System" and "Array" give "System.Array".
ClassInfo* NewClassRecord(ImageInfo* image, const char* namespaze, const char* name, uint32_t flags)
{
    ClassInfo* klass = new ClassInfo();
    {
        ClassRecordSet& set = ClassRecords();
        std::lock_guard<std::mutex> lock(set.mutex);
        set.records.insert(klass);
    }
    klass->image = image;
    klass->namespaze = namespaze ? namespaze : "";
    klass->name = name ? name : "";
    klass->fullName = klass->namespaze.empty() ? klass->name : klass->namespaze + "." + klass->name;
    klass->flags = flags;
    return klass;
}

// The record's image, namespace, name and type code must be set before this call, because the
// lookup key and the type records are taken from them here.
void AddClassRecord(ClassInfo* klass)
{
    SetTypes(klass);
    Registry& registry = GetRegistry();
    auto key = std::make_tuple(static_cast<const ImageInfo*>(klass->image), klass->namespaze, klass->name);
    if (registry.byName.count(key) != 0)
    {
        ErrorStringMsg("Class '%s' is registered twice in '%s'; the second registration replaces the first.",
                       klass->fullName.c_str(), klass->image->name.c_str());
        // The new record takes the old one's place in both lists instead of going to the end,
        // which keeps the registration order that RegistryFingerprint hashes. The old record stays
        // allocated, so pointers read earlier still point at memory, but at the replaced class
        // until FinalizeRegistry resolves them again.
        ClassInfo* old = registry.byName[key];
        for (auto& c : registry.classes)
            if (c == old)
                c = klass;
        for (auto& c : klass->image->classes)
            if (c == old)
                c = klass;
    }
    else
    {
        registry.classes.push_back(klass);
        klass->image->classes.push_back(klass);
    }
    registry.byName[key] = klass;
}

// The resolver runs at once and is also kept, because it may give null while the field's class is
// still unregistered; FinalizeRegistry then calls it again. The field's size and alignment are not
// set here, and CheckLayout passes over a field whose size is 0.
FieldInfo* NewFieldRecord(ClassInfo* klass, const char* name, TypeResolver type, int32_t offset, uint32_t flags,
                          void* staticAddress)
{
    FieldInfo* field = new FieldInfo();
    field->name = name;
    field->typeResolver = type;
    field->type = type();
    field->offset = offset;
    field->flags = flags;
    field->staticAddress = staticAddress;
    field->parent = klass;
    klass->fields.push_back(field);
    return field;
}

// Parameter and return resolvers are not set here. A method that still has no return type when
// FinalizeRegistry runs makes it fail, so even a method that returns nothing needs a type there.
MethodInfo* NewMethodRecord(ClassInfo* klass, const char* name, uint32_t flags, MethodInvoker invoker)
{
    MethodInfo* method = new MethodInfo();
    method->name = name;
    method->klass = klass;
    method->flags = flags;
    method->invoker = invoker;
    klass->methods.push_back(method);
    return method;
}

// Returns zeroed memory aligned to at least 16 bytes: a request for 8 gets 16, a request for 32
// keeps 32. Release it with FreePrototype, which uses the same memory label.
void* AllocatePrototype(size_t size, size_t align)
{
    void* memory = TOLVA_MALLOC_ALIGNED(kMemMono, size, align < 16 ? 16 : align);
    std::memset(memory, 0, size);
    return memory;
}

void FreePrototype(void* memory)
{
    TOLVA_FREE(kMemMono, memory);
}

// A null namespace means the empty one. Nested classes are recognised by declaringClass, which
// ResolveNesting sets, so they are hidden only once the registry has been finalised.
ClassInfo* FindClass(const ImageInfo* image, const char* namespaze, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    Registry& registry = GetRegistry();
    auto it = registry.byName.find(std::make_tuple(image, std::string(namespaze ? namespaze : ""), std::string(name)));
    if (it == registry.byName.end())
        return nullptr;
    // Nested classes are reached through their enclosing class only.
    return it->second->declaringClass != nullptr ? nullptr : it->second;
}

// Gives null when the image is not registered yet, because FindClass accepts the null image.
ClassInfo* CorlibClass(const char* namespaze, const char* name)
{
    return FindClass(FindImage("mscorlib.dll"), namespaze, name);
}

// A linear search over the registered classes. Closed generic classes carry their definition's C++
// name but are not in this list, so such a name finds the definition.
ClassInfo* FindClassByCppName(std::string_view cppName)
{
    for (ClassInfo* klass : GetRegistry().classes)
        if (klass->cppName == cppName)
            return klass;
    return nullptr;
}

ClassInfo* NewGenericParameter(ClassInfo* definition, const char* name, int32_t position)
{
    ClassInfo* parameter = NewClassRecord(definition->image, "", name, 0);
    parameter->isGenericParameter = true;
    parameter->genericParameterPosition = position;
    parameter->byvalType.typeCode = kTypeVar;
    parameter->initState.store(kClassInitDone);
    SetTypes(parameter);
    return parameter;
}

namespace
{
// The parts of a class's objects that its records describe: fields (own and inherited) and
// the vtable words of its interface parts. Bytes outside them that are more than padding
// belong to a member declared without CIL_FIELD (or an interface left out of CIL_CLASS):
// the liveness walk and the engine's serialization would never see it.
void CheckLayout(ClassInfo* klass)
{
    if (klass->runtimeLayout || klass->isArray || klass->isGenericParameter || klass->isEnum ||
        klass->genericDefinition != nullptr || (klass->flags & kTypeAttrInterface) != 0)
        return;
    if (klass->isValueType && klass->byvalType.typeCode != kTypeValueType)
        return;   // the primitive types
    struct Span
    {
        int32_t start, end, alignment;
    };
    std::vector<Span> spans;
    // Inherited fields lie in the same object, so the whole base chain is collected; without it,
    // every base field would look like a hole. Static fields live elsewhere and are left out.
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
        for (const FieldInfo* field : c->fields)
            if ((field->flags & kFieldAttrStatic) == 0 && field->size > 0)
                spans.push_back(Span{field->offset, field->offset + field->size, field->alignment});
    for (const VTableWord& word : klass->extraVTables)
        spans.push_back(Span{word.offset, word.offset + int32_t(sizeof(void*)), int32_t(alignof(void*))});
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    const int32_t end = klass->isValueType ? 16 + klass->valueSize : klass->instanceSize;
    // The check starts at offset 16. Offsets in value types count those 16 bytes too, so 16 is
    // added to their size here and taken off again in the message: a hole at 20 is reported as
    // offset 4.
    int32_t position = 16;
    auto hole = [&](int32_t from, int32_t to) {
        char text[256];
        snprintf(text, sizeof(text),
                 "%d bytes at offset %d that no registered field describes: declare every data member with "
                 "CIL_FIELD and list every interface in CIL_CLASS",
                 int(to - from), int(from - (klass->isValueType ? 16 : 0)));
        klass->registrationErrors.push_back(text);
    };
    for (const Span& span : spans)
    {
        // A gap is padding if it is smaller than the next span's alignment and that span starts on
        // an aligned offset. With position 20 and an 8-aligned field at 24, the 4 bytes pass; with
        // the field at 32, the 12 bytes are reported. A span without a known alignment counts as
        // 1, so any gap before it is a hole.
        if (span.start > position)
        {
            const int32_t alignment = span.alignment > 0 ? span.alignment : 1;
            bool padding = span.start - position < alignment && span.start % alignment == 0;
            if (!padding)
                hole(position, span.start);
        }
        // Spans may overlap, so a short one inside a longer one must not move the position back.
        position = std::max(position, span.end);
    }
    // A value type without fields still takes the one byte every value has.
    const bool fieldlessValue = klass->isValueType && spans.empty() && klass->valueSize == 1;
    // At the end, fewer bytes than the class's alignment count as tail padding: with alignment 8
    // and size 32, a last field ending at 28 passes and one ending at 24 does not. An empty value
    // type ends at 17 with the position at 16, and would be reported without its exception.
    if (end > position && end - position >= klass->alignment && !fieldlessValue)
        hole(position, end);
}

// Tells whether a value of this type can hold object references, by descending into the fields of
// nested value types. Reference types answer true, enums and primitives false. Beyond 32 levels it
// answers true, which ends a runaway recursion on the cautious side.
bool HasReferences(ClassInfo* klass, int depth)
{
    if (!klass->isValueType)
        return true;
    if (klass->isEnum || klass->byvalType.typeCode != kTypeValueType)
        return false;
    if (depth > 32)
        return true;
    for (const FieldInfo* field : klass->fields)
    {
        // Fields whose type is unresolved are passed over, so the answer is complete only after
        // FinalizeRegistry has resolved the field types of every class.
        if ((field->flags & kFieldAttrStatic) != 0 || field->type == nullptr || field->type->klass == nullptr)
            continue;
        ClassInfo* type = field->type->klass;
        if (type->isValueType ? HasReferences(type, depth + 1) : type->byvalType.typeCode != kTypeI)
            return true;
    }
    return false;
}

// An attribute without a resolver keeps the class it has. One whose resolver finds nothing gets a
// null class, which AttributesContain treats as no match.
void ResolveAttributes(std::vector<AttributeInfo>& attributes)
{
    for (AttributeInfo& attribute : attributes)
        if (attribute.resolve != nullptr)
            attribute.klass = attribute.resolve();
}

// The records a class's registration points at (its base, interfaces, attribute classes)
// are read again from their class slots, whatever the registration read then: the slot
// was empty for a class registered later, in this image or another, and held the replaced
// record for a class registered again.
void ResolveLateRecords(ClassInfo* klass)
{
    if (klass->parentResolver != nullptr)
    {
        klass->parent = klass->parentResolver();
        if (klass->parent == nullptr)
            klass->registrationErrors.push_back("its base class is not registered");
    }
    ResolveAttributes(klass->attributes);
    // Rebuilt from the offsets table each time, so finalising again does not list an interface
    // twice. Entries that are not marked as declared stay in the table, where ClassImplements sees
    // them, but are left out of this list.
    klass->interfaces.clear();
    for (InterfaceOffset& entry : klass->interfaceOffsets)
    {
        if (entry.resolve != nullptr)
            entry.klass = entry.resolve();
        if (entry.klass == nullptr)
            klass->registrationErrors.push_back("one of its interfaces is not registered");
        else if (entry.declared)
            klass->interfaces.push_back(entry.klass);
    }
    for (PropertyInfo* property : klass->properties)
    {
        // Accessors are matched by name among the class's own methods, not its bases'. An empty
        // accessor name means the property has none, which is not an error.
        for (MethodInfo* method : klass->methods)
        {
            if (!property->getterName.empty() && method->name == property->getterName)
                property->getter = method;
            if (!property->setterName.empty() && method->name == property->setterName)
                property->setter = method;
        }
        if ((!property->getterName.empty() && property->getter == nullptr) ||
            (!property->setterName.empty() && property->setter == nullptr))
            klass->registrationErrors.push_back("property '" + property->name + "' names a method it does not declare");
        for (const MethodInfo* accessor : {property->getter, property->setter})
            if (accessor != nullptr)
                const_cast<MethodInfo*>(accessor)->flags |= kMethodAttrSpecialName;
    }
}
// Nested classes are linked into their enclosing classes from the enclosing classes' slots,
// each time the registry is finalised: an enclosing class may register after its nested
// classes, or again. A nested class has no namespace of its own; its full name goes through
// every enclosing class (Outer+Inner+Innermost), and so do the names of its arrays.
void ResolveNesting(const std::vector<ClassInfo*>& classes)
{
    // All lists are emptied before any is filled, or a second finalisation would add every nested
    // class again.
    for (ClassInfo* klass : classes)
        klass->nestedTypes.clear();
    for (ClassInfo* klass : classes)
    {
        if (klass->declaringResolver == nullptr)
            continue;
        klass->declaringClass = klass->declaringResolver();
        if (klass->declaringClass == nullptr)
        {
            klass->registrationErrors.push_back("its enclosing class is not registered");
            continue;
        }
        klass->declaringClass->nestedTypes.push_back(klass);
        klass->namespaze = "";
    }
    // A separate pass, because a name is built by walking outwards through declaringClass, and
    // those links must all be set first.
    for (ClassInfo* klass : classes)
    {
        if (klass->declaringClass == nullptr)
            continue;
        std::string fullName = klass->name;
        int depth = 0;
        const ClassInfo* outer = klass->declaringClass;
        // Prepends each enclosing class that is itself nested and stops at the outermost, whose
        // namespace is added afterwards: for Innermost the loop gives "Inner+Innermost", and the
        // result is "Ns.Outer+Inner+Innermost". The limit of 64 ends the walk when classes enclose
        // each other in a circle.
        for (; outer->declaringClass != nullptr && depth < 64; outer = outer->declaringClass, ++depth)
            fullName = outer->name + "+" + fullName;
        if (depth == 64)
        {
            klass->registrationErrors.push_back("its enclosing classes enclose each other");
            continue;
        }
        fullName = (outer->namespaze.empty() ? outer->name : outer->namespaze + "." + outer->name) + "+" + fullName;
        klass->fullName = fullName;
        for (std::atomic<ClassInfo*>& slot : klass->arrayClasses)
            if (ClassInfo* array = slot.load(std::memory_order_acquire))
            {
                array->namespaze = "";
                // The array's short name is the element's name plus its brackets, so cutting off
                // the element's length leaves the suffix: "Inner[]" minus "Inner" gives "[]".
                array->fullName = fullName + array->name.substr(klass->name.size());
            }
    }
}
} // namespace

// Runs in passes because each needs the one before to be done for every class: nesting and full
// names, then bases, interfaces and attributes, then closed generic classes, then field and method
// types, and last the checks that read those types. An error doesn't stop it; it logs them all and
// returns false at the end.
bool FinalizeRegistry()
{
    bool ok = true;
    ResolveNesting(GetRegistry().classes);
    for (ClassInfo* klass : GetRegistry().classes)
    {
        ResolveLateRecords(klass);
        for (FieldInfo* field : klass->fields)
            ResolveAttributes(field->attributes);
        for (MethodInfo* method : klass->methods)
            ResolveAttributes(method->attributes);
    }
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> lock(registry.genericMutex);
        // Has to follow the loop above, which gives the definitions their final bases, interfaces
        // and attributes.
        for (const auto& [key, closed] : registry.genericInstances)
            CopyDefinitionRecords(closed, key.first);
    }
    for (ClassInfo* klass : GetRegistry().classes)
    {
        // A class finalizes when any class on its base chain does.
        for (ClassInfo* c = klass; c != nullptr && !klass->hasFinalizer; c = c->parent)
            klass->hasFinalizer = c->hasFinalizer;
        for (FieldInfo* field : klass->fields)
        {
            if (field->typeResolver != nullptr)
                field->type = field->typeResolver();
            if (field->type == nullptr)
            {
                ErrorStringMsg("The type of field '%s' of class '%s' is not a registered class.", field->name.c_str(),
                               klass->fullName.c_str());
                ok = false;
            }
        }
        for (MethodInfo* method : klass->methods)
        {
            method->parameters.resize(method->parameterResolvers.size());
            for (size_t i = 0; i < method->parameterResolvers.size(); ++i)
            {
                method->parameters[i] = method->parameterResolvers[i]();
                if (method->parameters[i] == nullptr)
                {
                    ErrorStringMsg("Parameter %d of method '%s' of class '%s' has a type that is not a registered class.",
                                   int(i), method->name.c_str(), klass->fullName.c_str());
                    ok = false;
                }
            }
            if (method->returnResolver != nullptr)
                method->returnType = method->returnResolver();
            if (method->returnType == nullptr)
            {
                ErrorStringMsg("The return type of method '%s' of class '%s' is not a registered class.",
                               method->name.c_str(), klass->fullName.c_str());
                ok = false;
            }
        }
    }
    for (ClassInfo* klass : GetRegistry().classes)
    {
        // In a loop of its own because HasReferences looks into the fields of other classes, whose
        // types the loop above may resolve later than this class's.
        if (klass->isValueType)
            klass->hasReferences = HasReferences(klass, 0);
        // Checked once per record, so that finalising again does not add the same layout errors a
        // second time.
        if (!klass->layoutChecked)
        {
            CheckLayout(klass);
            klass->layoutChecked = true;
        }
        for (const std::string& error : klass->registrationErrors)
        {
            ErrorStringMsg("The managed class '%s' is registered wrongly: %s.", klass->fullName.c_str(), error.c_str());
            ok = false;
        }
    }
    return ok;
}

namespace
{
// Updates the hash in place, so consecutive calls act as one run over all the bytes. Integers are
// hashed as they lie in memory, which makes the result depend on the byte order of the machine.
void HashBytes(uint64_t& h, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
}
// The length goes in first, so that "ab" followed by "c" differs from "a" followed by "bc".
void HashText(uint64_t& h, const std::string& text)
{
    uint32_t n = uint32_t(text.size());
    HashBytes(h, &n, 4);
    HashBytes(h, text.data(), text.size());
}
void HashU32(uint64_t& h, uint32_t v) { HashBytes(h, &v, 4); }
} // namespace

// Call it after FinalizeRegistry: it reads full names, parents and field types, and hashes "?" for
// a type still unresolved. Methods and attributes do not affect it, nor do array and closed
// generic classes made at run time, as they are not in the class list.
uint64_t RegistryFingerprint()
{
    // FNV-1a over each class's identity and serialized field layout, in registration order.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const ClassInfo* klass : GetRegistry().classes)
    {
        HashText(h, klass->image->name);
        HashText(h, klass->fullName);
        HashText(h, klass->parent ? klass->parent->fullName : std::string());
        HashU32(h, klass->flags);
        HashU32(h, uint32_t(klass->instanceSize));
        HashU32(h, uint32_t(klass->fields.size()));
        for (const FieldInfo* field : klass->fields)
        {
            HashText(h, field->name);
            HashText(h, field->type ? TypeName(field->type) : std::string("?"));
            HashU32(h, uint32_t(field->offset));
            HashU32(h, field->flags);
        }
    }
    return h;
}

// A class counts as its own parent here, so this is also the test for equality. A null class gives
// false.
bool ClassHasParent(const ClassInfo* klass, const ClassInfo* parent)
{
    if (parent == nullptr)
        return false;
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
        if (c == parent)
            return true;
    return false;
}

// Walking the bases also serves array classes: GetArrayClass gives them no table of their own, so
// their interfaces are found through System::Array.
bool ClassImplements(const ClassInfo* klass, const ClassInfo* interfaceClass)
{
    if (interfaceClass == nullptr)
        return false;
    // A class's table lists its inherited interfaces and the ones they extend.
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
        for (const InterfaceOffset& entry : c->interfaceOffsets)
            if (entry.klass == interfaceClass)
                return true;
    return false;
}

// Adds the offset that the object's own class lists for the interface, which is where that part's
// vtable word lies. The object must not be null.
void* InterfaceAddress(const System::Object* object, const ClassInfo* interfaceClass)
{
    const ClassInfo* klass = object->GetClass();
    for (const InterfaceOffset& entry : klass->interfaceOffsets)
        if (entry.klass == interfaceClass)
            return const_cast<char*>(reinterpret_cast<const char*>(object)) + entry.offset;
    return nullptr;
}

void* InterfaceAddressOrRaise(System::Object* object, const ClassInfo* interfaceClass)
{
    // Tested first because InterfaceAddress calls GetClass on the object.
    if (object == nullptr)
        RaiseNullReferenceException();
    void* address = InterfaceAddress(object, interfaceClass);
    if (address == nullptr)
        RaiseInvalidCast(object->GetClass(), const_cast<ClassInfo*>(interfaceClass));
    return address;
}

// True when a source object can be held in a target variable. For arrays of equal rank the element
// classes are compared the same way: string[] fits object[], but int[] does not, because its
// elements are values and not references. Arrays of arrays recurse level by level.
bool ClassIsAssignableFrom(const ClassInfo* target, const ClassInfo* source)
{
    if (target == nullptr || source == nullptr)
        return false;
    if (ClassHasParent(source, target))
        return true;
    if ((target->flags & kTypeAttrInterface) != 0 && ClassImplements(source, target))
        return true;
    // Arrays of reference types are covariant.
    if (target->isArray && source->isArray && target->rank == source->rank && source->elementClass != nullptr &&
        !source->elementClass->isValueType)
        return ClassIsAssignableFrom(target->elementClass, source->elementClass);
    return false;
}

// Also matches attributes derived from the class asked for.
bool AttributesContain(const std::vector<AttributeInfo>& attributes, const ClassInfo* attributeClass)
{
    for (const AttributeInfo& a : attributes)
        if (ClassHasParent(a.klass, attributeClass))
            return true;
    return false;
}

// Gives the bytes one array element or field of the type takes, or -1 where there is no such size.
int32_t ElementSizeForTypeCode(int typeCode, const ClassInfo* klass)
{
    switch (typeCode)
    {
        case kTypeVoid:
            return 0;
        case kTypeBoolean:
        case kTypeI1:
        case kTypeU1:
            return 1;
        case kTypeChar:
        case kTypeI2:
        case kTypeU2:
            return 2;
        case kTypeI4:
        case kTypeU4:
        case kTypeR4:
            return 4;
        case kTypeValueType:
            if (klass == nullptr)
                return -1;
            // An enum is as large as its underlying type, which is held in elementClass.
            if (klass->isEnum && klass->elementClass != nullptr)
                return ElementSizeForTypeCode(klass->elementClass->byvalType.typeCode, klass->elementClass);
            // The instance size counts the 16 bytes ahead of the value: 24 means a value of 8
            // bytes.
            return klass->instanceSize - 16;
        case kTypeGenericInst:
            if (klass == nullptr || klass->genericDefinition == nullptr)
                return -1;
            // A closed generic class is sized by its definition's type code, so a generic struct
            // gives its value size and a generic class the 8 bytes of a reference.
            return ElementSizeForTypeCode(klass->genericDefinition->byvalType.typeCode, klass->genericDefinition);
        case kTypeEnd:
        case kTypeByRef:
        case kTypeTypedByRef:
        case 0x17:
        case 0x1a:
        case kTypeFnPtr:
            return -1;
        default:
            // The codes below 0x1f not listed above take 8 bytes.
            return typeCode >= 0x1f || typeCode < 0 ? -1 : 8;
    }
}

// Ranks 1 to 4 use slots 0 to 3 of the element class. Once made, an array class is found without a
// lock, and there is only one per element and rank, so callers can compare pointers.
ClassInfo* GetArrayClass(ClassInfo* elementClass, uint32_t rank)
{
    if (elementClass == nullptr || rank < 1 || rank > 4)
        return nullptr;
    ClassInfo* existing = elementClass->arrayClasses[rank - 1].load(std::memory_order_acquire);
    if (existing != nullptr)
        return existing;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.arrayMutex);
    // Looked up again under the lock, since another thread may have made the class while this one
    // waited.
    existing = elementClass->arrayClasses[rank - 1].load(std::memory_order_acquire);
    if (existing != nullptr)
        return existing;
    std::string suffix = "[";
    // One comma fewer than the rank: rank 1 gives "[]", rank 3 gives "[,,]".
    for (uint32_t i = 1; i < rank; ++i)
        suffix += ",";
    suffix += "]";
    ClassInfo* arrayClass = NewClassRecord(elementClass->image, elementClass->namespaze.c_str(),
                                           (elementClass->name + suffix).c_str(),
                                           kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    // Built from the element's full name, because the one NewClassRecord puts together would lack
    // the enclosing classes of a nested element.
    arrayClass->fullName = elementClass->fullName + suffix;
    arrayClass->parent = ClassSlot<System::Array>();
    arrayClass->isArray = true;
    arrayClass->rank = int32_t(rank);
    arrayClass->elementClass = elementClass;
    arrayClass->instanceSize = int32_t(sizeof(System::Array));
    // Arrays of a class registered from C++ are objects of their typed facade.
    if (rank == 1 && elementClass->szArrayVTable != nullptr)
        arrayClass->vtable = elementClass->szArrayVTable;
    else
        arrayClass->vtable = ClassSlot<System::Array>() ? ClassSlot<System::Array>()->vtable : nullptr;
    arrayClass->runtimeLayout = true;
    arrayClass->byvalType.typeCode = rank == 1 ? kTypeSzArray : kTypeArray;
    SetTypes(arrayClass);
    arrayClass->initState.store(kClassInitDone);
    // Stored last and with release order, so a thread that reads the slot without the lock sees a
    // completely filled record.
    elementClass->arrayClasses[rank - 1].store(arrayClass, std::memory_order_release);
    return arrayClass;
}

// Returns the one record for this definition and these arguments, making it on first use. A null
// argument, such as a class not registered yet, gives null and stores nothing.
ClassInfo* GenericInstance(ClassInfo* definition, std::initializer_list<ClassInfo*> arguments)
{
    if (definition == nullptr || !definition->isGenericTypeDefinition)
        return nullptr;
    for (ClassInfo* a : arguments)
        if (a == nullptr)
            return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.genericMutex);
    auto key = std::make_pair(definition, std::vector<ClassInfo*>(arguments));
    auto it = registry.genericInstances.find(key);
    if (it != registry.genericInstances.end())
        return it->second;
    ClassInfo* klass = NewClassRecord(definition->image, definition->namespaze.c_str(), definition->name.c_str(),
                                      definition->flags);
    klass->cppName = definition->cppName;
    klass->instanceSize = definition->instanceSize;
    klass->alignment = definition->alignment;
    klass->vtable = definition->vtable;
    klass->extraVTables = definition->extraVTables;
    klass->instantiable = definition->instantiable;
    klass->hasFinalizer = definition->hasFinalizer;
    klass->storageWalker.store(definition->storageWalker.load());
    klass->genericDefinition = definition;
    klass->genericArguments = key.second;
    CopyDefinitionRecords(klass, definition);
    // The method records are shared, not copied, so their klass still points at the definition.
    klass->methods = definition->methods;
    // Fields typed by a generic parameter (T, T[]) get the argument's type.
    for (const FieldInfo* field : definition->fields)
    {
        // Copied, unlike the methods, because the parent and perhaps the type differ for each
        // closed class and the definition's record has to stay as it is.
        FieldInfo* copy = new FieldInfo(*field);
        copy->parent = klass;
        ClassInfo* type = field->type ? field->type->klass : nullptr;
        ClassInfo* parameter = type && type->isArray ? type->elementClass : type;
        if (parameter != nullptr && parameter->isGenericParameter &&
            size_t(parameter->genericParameterPosition) < klass->genericArguments.size())
        {
            // With the arguments {int, string}, a field typed by the parameter at position 1
            // becomes string, and an array of that parameter becomes string[] of the same rank.
            ClassInfo* argument = klass->genericArguments[size_t(parameter->genericParameterPosition)];
            ClassInfo* closed = type->isArray ? GetArrayClass(argument, uint32_t(type->rank)) : argument;
            // The copied resolver would give the definition's parameter again, so it is dropped
            // along with the old type.
            copy->typeResolver = nullptr;
            copy->type = closed ? &closed->byvalType : nullptr;
        }
        klass->fields.push_back(copy);
    }
    klass->byvalType.typeCode = kTypeGenericInst;
    SetTypes(klass);
    klass->initState.store(kClassInitDone);
    registry.genericInstances[key] = klass;
    return klass;
}

// A closed generic class is written as its definition's name with the arguments in brackets, such
// as "Ns.Pair[System.Int32,System.String]", and a byref type ends in "&". A type without a class
// gives an empty string. The result goes into RegistryFingerprint, so a change of format changes
// the fingerprint.
std::string TypeName(const TypeInfo* type)
{
    if (type == nullptr || type->klass == nullptr)
        return std::string();
    std::string name = type->klass->fullName;
    const ClassInfo* klass = type->klass;
    if (klass->genericDefinition != nullptr && !klass->genericArguments.empty())
    {
        name = klass->genericDefinition->fullName + "[";
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            if (i != 0)
                name += ",";
            name += klass->genericArguments[i] ? klass->genericArguments[i]->fullName : std::string("?");
        }
        name += "]";
    }
    if (type->byRef)
        name += "&";
    return name;
}

// Null as long as System::ValueType has not been registered.
const void* ValueTypeVTable()
{
    ClassInfo* valueType = ClassSlot<System::ValueType>();
    return valueType ? valueType->vtable : nullptr;
}
} // namespace cilnat
