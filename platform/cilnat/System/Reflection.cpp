// Reflection over the class registry, Activator and the names of enum values.
#include "cilnat/System/Reflection.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Number.h"

namespace cilnat
{
namespace
{
// Keeps enum names in one locked table and answers reflection queries by walking the class records
// the runtime registered. Type names are parsed into existing classes or into arrays and generic
// instances made on demand. Lookups filter members by binding flags and hand back thin wrappers
// holding a pointer to the record. Invocation turns an object array into raw argument pointers,
// runs the target through the runtime and wraps what it raises. Attributes are stored as recorded
// constructor arguments and built into new objects on each request. Enum values must be added to
// the table before formatting or parsing can see their names.
struct EnumTable
{
    // Guards values. Readers either finish their scan under the lock or copy the list out first,
    // so that no exception is raised while it is held.
    std::mutex mutex;
    // Keyed by the address of the class record. Each list keeps the order in which the values were
    // added, which decides the name shown when two names share a value.
    std::map<const ClassInfo*, std::vector<std::pair<std::string, int64_t>>> values;
};
// The table is built on the first call, so it can be used from static initialisers in any order,
// and it is never deleted, so it stays valid while the process exits.
EnumTable& Enums()
{
    static EnumTable* table = new EnumTable();
    return *table;
}

// Folds ASCII letters only, by adding 32 to the capitals ('R' is 82, 'r' is 114). Any other byte,
// including the parts of a multi-byte UTF-8 character, must match exactly, which is why comparing
// the sizes first is enough to reject a pair.
bool CaseEquals(std::string_view a, std::string_view b, bool ignoreCase)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (ignoreCase)
        {
            if (x >= 'A' && x <= 'Z')
                x = char(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = char(y + 32);
        }
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

// Appends without looking for duplicates: two names may carry the same value, and the order of the
// calls is then significant to EnumToString.
void AddEnumValue(ClassInfo* enumClass, const char* name, int64_t value)
{
    EnumTable& table = Enums();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.values[enumClass].emplace_back(name, value);
}

// Widens the stored enum value to 64 bits by the signedness of its underlying type, taken from
// elementClass. The byte 0xFF gives 255 when that type is the unsigned byte and -1 otherwise; with
// no elementClass the value is read as signed.
int64_t EnumRawValue(const ClassInfo* enumClass, const void* data)
{
    switch (enumClass->valueSize)
    {
        case 1:
            return enumClass->elementClass && enumClass->elementClass->byvalType.typeCode == kTypeU1
                       ? int64_t(*static_cast<const uint8_t*>(data))
                       : int64_t(*static_cast<const int8_t*>(data));
        case 2:
            return enumClass->elementClass && enumClass->elementClass->byvalType.typeCode == kTypeU2
                       ? int64_t(*static_cast<const uint16_t*>(data))
                       : int64_t(*static_cast<const int16_t*>(data));
        case 4:
            return enumClass->elementClass && enumClass->elementClass->byvalType.typeCode == kTypeU4
                       ? int64_t(*static_cast<const uint32_t*>(data))
                       : int64_t(*static_cast<const int32_t*>(data));
        // Any width other than 1, 2 or 4 reads eight bytes, so data must have that many. An
        // unsigned 64-bit value keeps its bits but appears negative when it is above INT64_MAX.
        default:
        {
            int64_t v;
            std::memcpy(&v, data, 8);
            return v;
        }
    }
}

// Tries the formats from the plainest to the most involved: decimal, hexadecimal, one exact name,
// then a list of flag names. Whenever names can't describe the value completely, the result is its
// decimal text.
std::string EnumToString(const ClassInfo* enumClass, int64_t value, std::string_view format)
{
    // A private copy, because the list is sorted below and because the format check can raise;
    // neither should happen to the shared table or under its lock.
    std::vector<std::pair<std::string, int64_t>> values;
    {
        EnumTable& table = Enums();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.values.find(enumClass);
        if (it != table.values.end())
            values = it->second;
    }
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: 'x' (0x78) becomes 'X'
    // (0x58). An empty format means 'G'.
    char letter = format.empty() ? 'G' : char(format[0] & ~0x20);
    if (format.size() > 1 || (letter != 'G' && letter != 'D' && letter != 'X' && letter != 'F'))
        RaiseNew<System::FormatException>("Format String can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\".");
    if (letter == 'D')
        return FormatInteger(value, "", 8);
    if (letter == 'X')
    {
        char buffer[24];
        int digits = enumClass->valueSize * 2;
        // Cuts the sign extension down to the enum's own width. For a two-byte enum digits is 4
        // and the mask is 0xFFFF, so -1 prints as FFFF. Eight-byte values skip the mask, since
        // shifting a 64-bit number by 64 is undefined.
        uint64_t bits = enumClass->valueSize >= 8 ? uint64_t(value) : uint64_t(value) & ((uint64_t(1) << (digits * 4)) - 1);
        snprintf(buffer, sizeof(buffer), "%0*llX", digits, static_cast<unsigned long long>(bits));
        return buffer;
    }
    // 'F' asks for the flag list even on an enum without FlagsAttribute; 'G' gives it only where
    // the class carries that attribute.
    bool flags = letter == 'F' || AttributesContain(enumClass->attributes, ClassSlot<System::FlagsAttribute>());
    // A single name that matches exactly: the first declared.
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return uint64_t(a.second) < uint64_t(b.second); });
    // Runs before any splitting into flags, so a named combination wins over its parts: with A=1,
    // B=2 and AB=3, the value 3 gives "AB". The sort is stable, so equal values are still in the
    // order they were added.
    for (const auto& v : values)
        if (v.second == value)
            return v.first;
    if (!flags)
        return FormatInteger(value, "", 8);
    // Takes names from the largest unsigned value down, removing the bits each one covers. With
    // Read=1, Write=2 and Exec=4, the value 5 takes Exec (rest 1), passes over Write, then takes
    // Read (rest 0). Inserting at the front puts the result back in ascending order: "Read, Exec".
    uint64_t rest = uint64_t(value);
    std::vector<std::string> parts;
    for (size_t i = values.size(); i-- > 0;)
    {
        uint64_t bits = uint64_t(values[i].second);
        // Zero is contained in every value and would always match. The unsigned sort puts zeros
        // first, so once one is reached going down there is nothing else left to test.
        if (bits == 0)
            break;
        // All of the name's bits must still be in rest, so the subtraction clears exactly those
        // bits and never borrows. A second name with the same value no longer matches afterwards.
        if ((rest & bits) == bits)
        {
            rest -= bits;
            parts.insert(parts.begin(), values[i].first);
        }
    }
    // Leftover bits have no name, so the whole value is printed as a number: 9 with the names 1, 2
    // and 4 gives "9", not a partial list. An empty parts with rest 0 is the value zero without a
    // name of its own.
    if (rest != 0 || parts.empty())
        return FormatInteger(value, "", 8);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? ", " : "") + parts[i];
    return out;
}

// A braced list has its length fixed at compile time, so each count is written out. No arguments,
// or more than four, gives null, which TypeOps::Of passes on as a null type; a larger arity needs
// a new case here.
ClassInfo* GenericInstanceOf(ClassInfo* definition, const std::vector<ClassInfo*>& arguments)
{
    switch (arguments.size())
    {
        case 1:
            return GenericInstance(definition, {arguments[0]});
        case 2:
            return GenericInstance(definition, {arguments[0], arguments[1]});
        case 3:
            return GenericInstance(definition, {arguments[0], arguments[1], arguments[2]});
        case 4:
            return GenericInstance(definition, {arguments[0], arguments[1], arguments[2], arguments[3]});
        default:
            return nullptr;
    }
}
} // namespace cilnat

namespace System
{
using cilnat::Ref;
using Reflection::BindingFlags;

namespace
{
// Reads the number after the first backtick of the class name: "Pair`2" gives 2. A name without a
// backtick gives 0, which MakeGenericType takes as arity not known from the name.
int32_t GenericArity(const cilnat::ClassInfo* klass)
{
    size_t tick = klass->name.find('`');
    return tick == std::string::npos ? 0 : std::atoi(klass->name.c_str() + tick + 1);
}

// The two axes are tested separately and both must pass, so flags need one of Static or Instance
// and one of Public or NonPublic. Public on its own matches nothing.
bool Matches(uint32_t memberFlags, bool isStatic, bool isPublic, BindingFlags flags)
{
    (void)memberFlags;
    bool staticOk = isStatic ? Reflection::HasFlag(flags, BindingFlags::Static) : Reflection::HasFlag(flags, BindingFlags::Instance);
    bool accessOk = isPublic ? Reflection::HasFlag(flags, BindingFlags::Public) : Reflection::HasFlag(flags, BindingFlags::NonPublic);
    return staticOk && accessOk;
}

// Walks the class and (unless DeclaredOnly) its bases; statics of bases only with
// FlattenHierarchy, as the class library does.
template<class F>
void ForEachClass(const cilnat::ClassInfo* klass, BindingFlags flags, F f)
{
    // The callback returns true to end the walk. DeclaredOnly is tested after the callback, so the
    // class itself is visited whatever the flags are, and a null class visits nothing.
    for (const cilnat::ClassInfo* c = klass; c != nullptr; c = c->parent)
    {
        bool inherited = c != klass;
        if (f(c, inherited))
            return;
        if (Reflection::HasFlag(flags, BindingFlags::DeclaredOnly))
            return;
    }
}

// Refuses one combination, a static member found on a base class without FlattenHierarchy.
// Instance members and the class's own statics pass.
bool StaticAllowed(bool isStatic, bool inherited, BindingFlags flags)
{
    return !(isStatic && inherited && !Reflection::HasFlag(flags, BindingFlags::FlattenHierarchy));
}

// The low three bits hold one access level as a number, not independent flags, so they have to be
// masked and compared as a whole; testing a single bit would confuse levels.
bool IsPublicMember(uint32_t flags)
{
    return (flags & 0x7) == cilnat::kMethodAttrPublic;
}
} // namespace

std::string TypeOps::FullName(const cilnat::ClassInfo* klass)
{
    if (klass == nullptr)
        return std::string();
    return cilnat::TypeName(&klass->byvalType);
}

Ref<String> Type::ToString() { return String::New(TypeOps::FullName(m_Impl)); }

// Null in, null out. Callers rely on this to pass on a failed generic instance or a field without
// a type class without a test of their own.
Ref<Type> TypeOps::Of(cilnat::ClassInfo* klass)
{
    if (klass == nullptr)
        return nullptr;
    return Ref<Type>(static_cast<Type*>(RuntimeApiGetTypeObject(&klass->byvalType)));
}

// Resolves "Name" or "Name, Assembly, ...". Registered classes are searched first; a name not
// found there goes to ConstructedType, which calls back into this method for the shorter names
// inside it, so the recursion ends.
Ref<Type> TypeOps::GetType(Ref<String> name)
{
    if (name.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "typeName");
    std::string text = name->ToUtf8();
    std::string assembly;
    // Only a comma outside all brackets separates the type from its assembly. In "Box`1[[Item,
    // Core]], Main" the comma after Item is at depth 2 and is passed over; the one before Main is
    // at depth 0 and ends the scan.
    size_t depth = 0, comma = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '[')
            ++depth;
        else if (text[i] == ']')
            --depth;
        else if (text[i] == ',' && depth == 0)
        {
            comma = i;
            break;
        }
    }
    // Reduces the assembly part to its simple name: for "A.B, Core, Version=1" text becomes "A.B"
    // and assembly becomes "Core". Version, culture and key token play no part in the search.
    if (comma != std::string::npos)
    {
        assembly = text.substr(comma + 1);
        text.resize(comma);
        while (!assembly.empty() && assembly.front() == ' ')
            assembly.erase(assembly.begin());
        size_t end = assembly.find(',');
        if (end != std::string::npos)
            assembly.resize(end);
    }
    // Without an assembly every image is searched and the first match in image order wins. With
    // one, the image may be known by its assembly name or by its own name.
    for (cilnat::ImageInfo* image : cilnat::AllImages())
    {
        if (!assembly.empty() && image->assemblyName != assembly && image->name != assembly)
            continue;
        for (cilnat::ClassInfo* klass : image->classes)
            if (klass->fullName == text || FullName(klass) == text)
                return Of(klass);
    }
    // Arrays and closed generic types are made on demand: they are found through their
    // element type or their definition and arguments.
    return ConstructedType(text, assembly);
}

namespace
{
// Puts the name and assembly back into the single string GetType expects, so element types and
// definitions take the same route as a name from a caller, including further arrays and generics.
Ref<Type> ByName(const std::string& name, const std::string& assembly)
{
    return TypeOps::GetType(String::New(assembly.empty() ? name : name + ", " + assembly));
}

// Strips spaces only, not tabs or line ends. Text made up entirely of spaces, or empty text, gives
// an empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}
} // namespace

// Peels off the last bracket group and resolves what is before it by recursion, so "Box`1[Item][]"
// is an array whose element type is "Box`1[Item]". Names that can't be resolved give null; no
// exception is raised for them here.
Ref<Type> TypeOps::ConstructedType(const std::string& text, const std::string& assembly)
{
    if (text.empty() || text.back() != ']')
        return nullptr;
    // The bracket that opens the last group: "[]" or "[,]" makes an array, any other group
    // (after a "`N" definition name) the type arguments.
    size_t open = std::string::npos;
    // Scans from the end, where the text is known to have a ']', so depth is at least 1 before the
    // first '[' is met. It returns to 0 at the bracket that opens the last group, past any nested
    // ones.
    size_t depth = 0;
    for (size_t i = text.size(); i-- > 0;)
    {
        if (text[i] == ']')
            ++depth;
        else if (text[i] == '[' && --depth == 0)
        {
            open = i;
            break;
        }
    }
    // Either the brackets don't balance or there is no name before them.
    if (open == std::string::npos || open == 0)
        return nullptr;
    // The 2 removes both brackets: in "Item[,]" the size is 7 and open is 4, so inner is the one
    // character ",".
    const std::string inner = text.substr(open + 1, text.size() - open - 2);
    const std::string head = text.substr(0, open);
    // Nothing but commas means an array, and the rank is one more than their number: "" gives 1
    // and "," gives 2.
    if (inner.find_first_not_of(',') == std::string::npos)
    {
        Ref<Type> element = ByName(head, assembly);
        // The assembly written after the array may not be the one that holds the element type, so
        // the name is tried once more over all images.
        if (element.Get() == nullptr && !assembly.empty())
            element = ByName(head, std::string());
        return element.Get() == nullptr ? nullptr : Of(cilnat::GetArrayClass(element->m_Impl, uint32_t(inner.size() + 1)));
    }
    // Arguments at the top level of the group, each a bare name or "[name, assembly]".
    std::vector<Ref<Type>> arguments;
    size_t start = 0;
    depth = 0;
    // Runs one step past the end, so the last argument is handled by the same branch as those that
    // end in a comma.
    for (size_t i = 0; i <= inner.size(); ++i)
    {
        if (i < inner.size() && inner[i] == '[')
            ++depth;
        else if (i < inner.size() && inner[i] == ']')
            --depth;
        else if (i == inner.size() || (inner[i] == ',' && depth == 0))
        {
            std::string argument = Trimmed(inner.substr(start, i - start));
            // Removes the brackets around "[Item, Core]", leaving "Item, Core", so GetType sees
            // the argument's own assembly. The comma inside was at depth 1 and did not split it.
            if (argument.size() >= 2 && argument.front() == '[' && argument.back() == ']')
                argument = Trimmed(argument.substr(1, argument.size() - 2));
            Ref<Type> found = argument.empty() ? nullptr : GetType(String::New(argument));
            // One unknown argument makes the whole type unknown.
            if (found.Get() == nullptr)
                return nullptr;
            arguments.push_back(found);
            start = i + 1;
        }
    }
    // MakeGenericType raises for a type that isn't a definition and for a wrong number of
    // arguments. Testing both here makes a badly formed name an ordinary failed lookup instead.
    Ref<Type> definition = ByName(head, assembly);
    if (definition.Get() == nullptr || !definition->m_Impl->isGenericTypeDefinition ||
        GenericArity(definition->m_Impl) != int32_t(arguments.size()))
        return nullptr;
    return MakeGenericType(definition, arguments);
}

// Finds a method by name alone. Two matches declared in the starting class raise
// AmbiguousMatchException, since nothing here can choose between overloads; callers that know the
// parameter types use the other forms.
const cilnat::MethodInfo* TypeOps::FindMethod(const cilnat::ClassInfo* klass, std::string_view name, BindingFlags flags)
{
    const cilnat::MethodInfo* found = nullptr;
    bool ignoreCase = Reflection::HasFlag(flags, BindingFlags::IgnoreCase);
    ForEachClass(klass, flags, [&](const cilnat::ClassInfo* c, bool inherited) {
        for (const cilnat::MethodInfo* m : c->methods)
        {
            bool isStatic = (m->flags & cilnat::kMethodAttrStatic) != 0;
            if (m->name == ".ctor" || !cilnat::CaseEquals(m->name, name, ignoreCase) ||
                !Matches(m->flags, isStatic, IsPublicMember(m->flags), flags) || !StaticAllowed(isStatic, inherited, flags))
                continue;
            if (found != nullptr)
            {
                // An override in a derived class hides the base's method of the same name.
                if (inherited)
                    continue;
                cilnat::RaiseNew<Reflection::AmbiguousMatchException>();
            }
            found = m;
        }
        // Ends the walk at the first class with a match, so methods of classes further up never
        // compete with it.
        return found != nullptr;
    });
    return found;
}

// Looks for a public method, static or instance, whose parameter classes are identical to those
// given. The name is case sensitive, by-reference parameters never match, and the most derived
// class with a match wins.
const cilnat::MethodInfo* TypeOps::FindMethod(const cilnat::ClassInfo* klass, std::string_view name,
                                              const std::vector<cilnat::ClassInfo*>& parameterTypes)
{
    for (const cilnat::ClassInfo* c = klass; c != nullptr; c = c->parent)
        for (const cilnat::MethodInfo* m : c->methods)
        {
            if (m->name != name || m->parameters.size() != parameterTypes.size() || !IsPublicMember(m->flags))
                continue;
            bool same = true;
            for (size_t i = 0; i < parameterTypes.size() && same; ++i)
                same = m->parameters[i] != nullptr && m->parameters[i]->klass == parameterTypes[i] && !m->parameters[i]->byRef;
            if (same)
                return m;
        }
    return nullptr;
}

// Walks the hierarchy twice with the same search. An exact match in a base class therefore beats a
// merely convertible one in a derived class: for a string argument, a base's M(String) is chosen
// over a derived M(Object). Within a pass the first accepted method wins and nothing is reported
// as ambiguous.
const cilnat::MethodInfo* TypeOps::FindMethod(const cilnat::ClassInfo* klass, std::string_view name, BindingFlags flags,
                                              const std::vector<cilnat::ClassInfo*>& parameterTypes)
{
    const cilnat::MethodInfo* found = nullptr;
    bool ignoreCase = Reflection::HasFlag(flags, BindingFlags::IgnoreCase);
    bool exact = true;
    auto search = [&](const cilnat::ClassInfo* c, bool inherited) {
        for (const cilnat::MethodInfo* m : c->methods)
        {
            bool isStatic = (m->flags & cilnat::kMethodAttrStatic) != 0;
            // A private method belongs to the class that declares it, so it is left out when met
            // on a base, even with NonPublic.
            bool isPrivate = (m->flags & 0x7) == cilnat::kMethodAttrPrivate;
            if (m->name == ".ctor" || m->name == ".cctor" || !cilnat::CaseEquals(m->name, name, ignoreCase) ||
                (inherited && isPrivate) || !Matches(m->flags, isStatic, IsPublicMember(m->flags), flags) ||
                !StaticAllowed(isStatic, inherited, flags) || m->parameters.size() != parameterTypes.size())
                continue;
            bool accepted = true;
            for (size_t i = 0; i < parameterTypes.size() && accepted; ++i)
            {
                const cilnat::TypeInfo* p = m->parameters[i];
                accepted = p != nullptr && !p->byRef &&
                           (exact ? p->klass == parameterTypes[i] : cilnat::ClassIsAssignableFrom(p->klass, parameterTypes[i]));
            }
            if (accepted)
            {
                found = m;
                return true;
            }
        }
        return false;
    };
    // Exactly the types first; else, as the default binder does, parameters the arguments
    // convert to by reference or boxing (no numeric widening).
    for (bool pass : {true, false})
    {
        // The search captures exact by reference, so this must be set before the walk starts.
        exact = pass;
        ForEachClass(klass, flags, search);
        if (found != nullptr)
            break;
    }
    return found;
}

// Looks at the class's own constructors only, since constructors are not inherited, and matches
// parameter classes by identity. Access is not considered, so a non-public constructor can be
// returned.
Ref<Reflection::ConstructorInfo> TypeOps::GetConstructor(Ref<Type> type, const std::vector<cilnat::ClassInfo*>& parameterTypes)
{
    cilnat::ClassInfo* klass = type->m_Impl;
    for (const cilnat::MethodInfo* m : klass->methods)
    {
        if (m->name != ".ctor" || (m->flags & cilnat::kMethodAttrStatic) != 0 || m->parameters.size() != parameterTypes.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < parameterTypes.size() && same; ++i)
        {
            const cilnat::TypeInfo* p = m->parameters[i];
            cilnat::ClassInfo* declared = p != nullptr ? p->klass : nullptr;
            // A constructor of a generic class may name its parameter as T. The class's own
            // argument at that position stands in for it: with Int32 as argument 0, a constructor
            // taking T matches a request for Int32.
            if (declared != nullptr && declared->isGenericParameter &&
                size_t(declared->genericParameterPosition) < klass->genericArguments.size())
                declared = klass->genericArguments[size_t(declared->genericParameterPosition)];
            same = declared != nullptr && declared == parameterTypes[i] && !p->byRef;
        }
        if (same)
            return Reflection::ConstructorInfo::For(m, klass);
    }
    return nullptr;
}

// Enums are turned away before the type code is consulted, as they count as value types too. Other
// structs fall through to the default.
bool TypeOps::IsPrimitive(const cilnat::ClassInfo* klass)
{
    if (klass == nullptr || !klass->isValueType || klass->isEnum)
        return false;
    switch (klass->byvalType.typeCode)
    {
        case cilnat::kTypeBoolean:
        case cilnat::kTypeChar:
        case cilnat::kTypeI1:
        case cilnat::kTypeU1:
        case cilnat::kTypeI2:
        case cilnat::kTypeU2:
        case cilnat::kTypeI4:
        case cilnat::kTypeU4:
        case cilnat::kTypeI8:
        case cilnat::kTypeU8:
        case cilnat::kTypeR4:
        case cilnat::kTypeR8:
        case cilnat::kTypeI:
        case cilnat::kTypeU:
            return true;
        default:
            return false;
    }
}

// Version, culture and token are fixed text. GetType reads the result back, because it keeps the
// simple assembly name and drops the rest. A class without an image has an empty assembly name
// between the commas.
std::string TypeOps::AssemblyQualifiedName(const cilnat::ClassInfo* klass)
{
    if (klass == nullptr)
        return std::string();
    std::string assembly = klass->image != nullptr ? klass->image->assemblyName : std::string();
    return FullName(klass) + ", " + assembly + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

// The first match going up from the class wins, so a field redeclared in a derived class hides the
// base's field of that name.
const cilnat::FieldInfo* TypeOps::FindField(const cilnat::ClassInfo* klass, std::string_view name, BindingFlags flags)
{
    const cilnat::FieldInfo* found = nullptr;
    bool ignoreCase = Reflection::HasFlag(flags, BindingFlags::IgnoreCase);
    ForEachClass(klass, flags, [&](const cilnat::ClassInfo* c, bool inherited) {
        for (const cilnat::FieldInfo* f : c->fields)
        {
            bool isStatic = (f->flags & cilnat::kFieldAttrStatic) != 0;
            if (cilnat::CaseEquals(f->name, name, ignoreCase) && Matches(f->flags, isStatic, (f->flags & 0x7) == cilnat::kFieldAttrPublic, flags) &&
                StaticAllowed(isStatic, inherited, flags))
            {
                found = f;
                return true;
            }
        }
        return false;
    });
    return found;
}

const cilnat::PropertyInfo* TypeOps::FindProperty(const cilnat::ClassInfo* klass, std::string_view name, BindingFlags flags)
{
    const cilnat::PropertyInfo* found = nullptr;
    bool ignoreCase = Reflection::HasFlag(flags, BindingFlags::IgnoreCase);
    ForEachClass(klass, flags, [&](const cilnat::ClassInfo* c, bool inherited) {
        for (const cilnat::PropertyInfo* p : c->properties)
        {
            // The flags are tested against an accessor, the getter if there is one and the setter
            // otherwise. A public getter with a private setter thus makes the property public, and
            // one with neither accessor is never found.
            const cilnat::MethodInfo* accessor = p->getter ? p->getter : p->setter;
            if (accessor == nullptr || !cilnat::CaseEquals(p->name, name, ignoreCase))
                continue;
            bool isStatic = (accessor->flags & cilnat::kMethodAttrStatic) != 0;
            if (Matches(accessor->flags, isStatic, IsPublicMember(accessor->flags), flags) && StaticAllowed(isStatic, inherited, flags))
            {
                found = p;
                return true;
            }
        }
        return false;
    });
    return found;
}

// A null name is an error, while a name that matches nothing is an ordinary null result. GetField
// and GetProperty follow the same rule.
Ref<Reflection::MethodInfo> TypeOps::GetMethod(Ref<Type> type, Ref<String> name, BindingFlags flags)
{
    if (name.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "name");
    const cilnat::MethodInfo* m = FindMethod(type->m_Impl, name->ToUtf8(), flags);
    return m ? Reflection::MethodInfo::For(m) : nullptr;
}

Ref<Reflection::FieldInfo> TypeOps::GetField(Ref<Type> type, Ref<String> name, BindingFlags flags)
{
    if (name.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "name");
    const cilnat::FieldInfo* f = FindField(type->m_Impl, name->ToUtf8(), flags);
    return f ? Reflection::FieldInfo::For(f) : nullptr;
}

Ref<Reflection::PropertyInfo> TypeOps::GetProperty(Ref<Type> type, Ref<String> name, BindingFlags flags)
{
    if (name.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "name");
    const cilnat::PropertyInfo* p = FindProperty(type->m_Impl, name->ToUtf8(), flags);
    return p ? Reflection::PropertyInfo::For(p) : nullptr;
}

Ref<Type> TypeOps::MakeGenericType(Ref<Type> definition, const std::vector<Ref<Type>>& arguments)
{
    cilnat::ClassInfo* klass = definition->m_Impl;
    if (!klass->isGenericTypeDefinition)
    {
        std::string message = FullName(klass) + " is not a GenericTypeDefinition. MakeGenericType may only be called on a type for which Type.IsGenericTypeDefinition is true.";
        cilnat::RaiseNew<InvalidOperationException>(message.c_str());
    }
    std::vector<cilnat::ClassInfo*> classes;
    for (const Ref<Type>& t : arguments)
    {
        if (t.Get() == nullptr)
            cilnat::RaiseArgument<ArgumentNullException>(nullptr, "typeArguments");
        classes.push_back(t->m_Impl);
    }
    // An arity of 0 means the name has no backtick, so there is no count to check against and the
    // arguments are passed on as they are.
    int32_t arity = GenericArity(klass);
    if (arity != 0 && int32_t(classes.size()) != arity)
        cilnat::RaiseArgument<ArgumentException>("The number of generic arguments provided doesn't equal the arity of the generic type definition.",
                                                 "instantiation");
    return Of(cilnat::GenericInstanceOf(klass, classes));
}

bool TypeOps::IsAssignableFrom(Ref<Type> target, Ref<Type> source)
{
    if (source.Get() == nullptr)
        return false;
    return cilnat::ClassIsAssignableFrom(target->m_Impl, source->m_Impl);
}

namespace
{
// Whether the argument can be passed for the parameter: null for any reference, a boxed
// value of exactly the value type, or an object of the parameter's class.
bool ArgumentFits(const cilnat::TypeInfo* parameter, Object* arg)
{
    // A parameter whose class is unknown, or that is passed by reference, accepts nothing, not
    // even null.
    cilnat::ClassInfo* klass = parameter != nullptr ? parameter->klass : nullptr;
    if (klass == nullptr || parameter->byRef)
        return false;
    if (arg == nullptr)
        return !klass->isValueType;
    // Boxed values need the exact class, so there is no widening: a boxed Int32 does not fit an
    // Int64 parameter. References may be of a derived class.
    return klass->isValueType ? arg->GetClass() == klass : cilnat::ClassIsAssignableFrom(klass, arg->GetClass());
}
} // namespace

// Chooses an overload by the run-time classes of the actual arguments. The first method that fits,
// starting from the most derived class, is taken, so declaration order matters when several fit; a
// null args counts as no arguments.
Ref<Object> TypeOps::InvokeMember(Ref<Type> type, Ref<String> name, BindingFlags flags, Ref<Object> target, Ref<Array> args)
{
    if (type.Get() == nullptr || name.Get() == nullptr)
        cilnat::RaiseNew<ArgumentNullException>(type.Get() == nullptr ? "type" : "name");
    if (!Reflection::HasFlag(flags, BindingFlags::InvokeMethod))
        cilnat::RaiseNew<ArgumentException>("Must specify binding flags describing the invoke operation required.");
    const std::string wanted = name->ToUtf8();
    const int32_t count = args.Get() != nullptr ? args->Length() : 0;
    const bool ignoreCase = Reflection::HasFlag(flags, BindingFlags::IgnoreCase);
    const cilnat::MethodInfo* found = nullptr;
    ForEachClass(type->m_Impl, flags, [&](const cilnat::ClassInfo* c, bool inherited) {
        for (const cilnat::MethodInfo* m : c->methods)
        {
            const bool isStatic = (m->flags & cilnat::kMethodAttrStatic) != 0;
            if (m->name == ".ctor" || m->name == ".cctor" || !cilnat::CaseEquals(m->name, wanted, ignoreCase) ||
                !Matches(m->flags, isStatic, IsPublicMember(m->flags), flags) || !StaticAllowed(isStatic, inherited, flags) ||
                m->parameters.size() != size_t(count))
                continue;
            bool fits = true;
            for (int32_t i = 0; i < count && fits; ++i)
                fits = ArgumentFits(m->parameters[size_t(i)], args->At<Object*>(i));
            if (fits)
            {
                found = m;
                return true;
            }
        }
        return false;
    });
    if (found == nullptr)
    {
        const std::string message = "Method '" + type->m_Impl->fullName + "." + wanted + "' not found.";
        cilnat::RaiseNew<MissingMethodException>(message.c_str());
    }
    // Goes through MethodInfo::Invoke, which checks the target and wraps an exception from the
    // method in TargetInvocationException.
    return Reflection::MethodInfo::For(found)->Invoke(target, args);
}

Ref<Object> Activator::CreateInstance(Ref<Type> type)
{
    if (type.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "type");
    cilnat::ClassInfo* klass = type->m_Impl;
    // A value type needs no constructor: boxing with no source data gives its default value.
    if (klass->isValueType)
        return Ref<Object>(cilnat::BoxValue(klass, nullptr));
    const cilnat::MethodInfo* ctor = nullptr;
    for (const cilnat::MethodInfo* m : klass->methods)
        if (m->name == ".ctor" && m->parameterResolvers.empty())
            ctor = m;
    // Abstract classes and interfaces are refused even when a constructor is registered, and the
    // message names that reason first.
    if (ctor == nullptr || (klass->flags & (cilnat::kTypeAttrAbstract | cilnat::kTypeAttrInterface)) != 0)
    {
        std::string message = (klass->flags & (cilnat::kTypeAttrAbstract | cilnat::kTypeAttrInterface)) != 0
                                  ? "Cannot create an abstract class."
                                  : "No parameterless constructor defined for this object.";
        cilnat::RaiseNew<MissingMethodException>(message.c_str());
    }
    Object* object = cilnat::AllocateObject(klass);
    // The invoker is called directly, so an exception from the constructor is not wrapped here as
    // it is in ConstructorInfo::Invoke.
    ctor->invoker(ctor, object, nullptr);
    return Ref<Object>(object);
}

// ---- Enum ------------------------------------------------------------------------------
Ref<String> EnumOps::ToString(cilnat::ClassInfo* enumClass, int64_t value)
{
    return String::New(cilnat::EnumToString(enumClass, value, ""));
}

// Compares with single registered values: with A=1 and B=2 registered, 3 is not defined although
// it is a combination of both.
bool EnumOps::IsDefined(cilnat::ClassInfo* enumClass, int64_t value)
{
    cilnat::EnumTable& table = cilnat::Enums();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.values.find(enumClass);
    if (it == table.values.end())
        return false;
    for (const auto& v : it->second)
        if (v.second == value)
            return true;
    return false;
}

// Accepts a number or a comma-separated list of names, and returns a boxed value of the enum.
// Surrounding white space is trimmed first.
Ref<Object> EnumOps::Parse(Ref<Type> enumType, Ref<String> value, bool ignoreCase)
{
    if (enumType.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "enumType");
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    cilnat::ClassInfo* klass = enumType->m_Impl;
    if (!klass->isEnum)
        cilnat::RaiseArgument<ArgumentException>("Type provided must be an Enum.", "enumType");
    std::string text = value->Trim()->ToUtf8();
    if (text.empty())
        cilnat::RaiseNew<ArgumentException>("Must specify valid information for parsing in the string.");
    int64_t result = 0;
    char first = text[0];
    // A leading digit or sign selects the numeric form, which an identifier can't start with. The
    // number need not be one of the registered values.
    if ((first >= '0' && first <= '9') || first == '-' || first == '+')
    {
        int64_t number;
        std::u16string units(text.begin(), text.end());
        if (cilnat::ParseInteger(units, INT64_MIN, INT64_MAX, &number) != cilnat::ParseStatus::kOk)
            cilnat::RaiseNew<FormatException>("Input string was not in a correct format.");
        result = number;
    }
    else
    {
        std::vector<std::pair<std::string, int64_t>> values;
        {
            cilnat::EnumTable& table = cilnat::Enums();
            std::lock_guard<std::mutex> lock(table.mutex);
            // Copied so that an unknown name is reported with the lock already released. A class
            // with no registered values gets an empty list, and every name then fails.
            values = table.values[klass];
        }
        size_t start = 0;
        // The test includes the end of the text so that a trailing comma yields one more, empty
        // part, which is then reported as not found: for "A," the second round starts at 2, the
        // size of the text. After the last part, start is one past the size and the loop ends.
        while (start <= text.size())
        {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            std::string part = text.substr(start, end - start);
            while (!part.empty() && part.front() == ' ')
                part.erase(part.begin());
            while (!part.empty() && part.back() == ' ')
                part.pop_back();
            bool found = false;
            for (const auto& v : values)
                if (cilnat::CaseEquals(v.first, part, ignoreCase))
                {
                    // Names are combined bit by bit: "Read, Exec" with the values 1 and 4 gives 5.
                    // Naming the same flag twice changes nothing.
                    result |= v.second;
                    found = true;
                    break;
                }
            if (!found)
            {
                std::string message = "Requested value '" + part + "' was not found.";
                cilnat::RaiseNew<ArgumentException>(message.c_str());
            }
            start = end + 1;
        }
    }
    uint8_t bytes[8];
    std::memcpy(bytes, &result, 8);   // little endian: the low bytes are the value
    return Ref<Object>(cilnat::BoxValue(klass, bytes));
}

namespace Reflection
{
namespace
{
// Makes a new wrapper on each call, so two wrappers of one record are different objects; code that
// compares them must compare m_Impl. A null record gives a null reference.
template<class R, class I>
Ref<R> Wrap(const I* impl)
{
    if (impl == nullptr)
        return nullptr;
    Ref<R> r = cilnat::NewObject<R>();
    r->m_Impl = impl;
    return r;
}

// A method of a value type expects the address of the value, which in a boxed object follows the
// 16-byte header. Other objects are passed as they are, and null passes through for static
// methods.
void* TargetOf(Object* target, const cilnat::ClassInfo* klass)
{
    if (target != nullptr && target->GetClass() != nullptr && target->GetClass()->isValueType)
        return reinterpret_cast<char*>(target) + 16;
    (void)klass;
    return target;
}
} // namespace

Ref<MethodInfo> MethodInfo::For(const cilnat::MethodInfo* method) { return Wrap<MethodInfo>(method); }
Ref<FieldInfo> FieldInfo::For(const cilnat::FieldInfo* field) { return Wrap<FieldInfo>(field); }
Ref<PropertyInfo> PropertyInfo::For(const cilnat::PropertyInfo* property) { return Wrap<PropertyInfo>(property); }

Ref<String> MethodInfo::ToString()
{
    std::string text = cilnat::TypeName(m_Impl->returnType) + " " + m_Impl->name + "(";
    for (size_t i = 0; i < m_Impl->parameters.size(); ++i)
        text += (i ? ", " : "") + cilnat::TypeName(m_Impl->parameters[i]);
    return String::New(text + ")");
}

Ref<Type> MethodInfo::get_DeclaringType() { return m_Impl->klass != nullptr ? TypeOps::Of(m_Impl->klass) : nullptr; }

Ref<String> MethodInfo::ParameterTypeName(int32_t index)
{
    // The cast makes one comparison cover both ends: -1 becomes 4294967295 and fails like any
    // index that is too large.
    if (uint32_t(index) >= m_Impl->parameters.size())
        Array::RaiseIndexOutOfRange();
    const cilnat::TypeInfo* type = m_Impl->parameters[size_t(index)];
    if (type == nullptr || type->klass == nullptr)
        return String::New("");
    return String::New(type->byRef ? type->klass->name + "&" : type->klass->name);
}

namespace
{
// The uniform invoker's arguments from an object array: value parameters by the address of
// their boxed value, references as the object; a closed class gives its generic arguments to
// parameters typed by its generic parameters.
std::vector<void*> InvokerArguments(const cilnat::MethodInfo* method, Ref<Array> parameters, const cilnat::ClassInfo* closed)
{
    // ConstructorInfo::Invoke relies on this count check, having none of its own;
    // MethodInfo::Invoke has already made it before testing the target.
    int32_t count = parameters.Get() ? parameters->Length() : 0;
    if (size_t(count) != method->parameters.size())
        cilnat::RaiseNew<Reflection::TargetParameterCountException>();
    // The extra slot keeps args.data() a usable address when the method takes no arguments, as an
    // empty vector may return null.
    std::vector<void*> args(size_t(count) + 1, nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        Object* arg = parameters->At<Object*>(i);
        const cilnat::TypeInfo* type = method->parameters[size_t(i)];
        cilnat::ClassInfo* klass = type ? type->klass : nullptr;
        // Replaces a generic parameter by the closed class's argument at that position, so the
        // checks below see the real class and know whether to pass an address or an object.
        if (klass != nullptr && klass->isGenericParameter && closed != nullptr &&
            size_t(klass->genericParameterPosition) < closed->genericArguments.size())
            klass = closed->genericArguments[size_t(klass->genericParameterPosition)];
        if (klass != nullptr && klass->isValueType)
        {
            if (arg == nullptr)
                arg = cilnat::BoxValue(klass, nullptr);   // a null value argument is the default value
            else if (arg->GetClass() != klass)
            {
                std::string message = "Object of type '" + arg->GetClass()->fullName + "' cannot be converted to type '" +
                                      klass->fullName + "'.";
                cilnat::RaiseNew<ArgumentException>(message.c_str());
            }
            // Points past the object header at the value inside the box, which is where the
            // invoker reads a value parameter.
            args[size_t(i)] = reinterpret_cast<char*>(arg) + 16;
        }
        else
        {
            // Null is accepted for any reference parameter, and a parameter without a known class
            // is passed on unchecked.
            if (arg != nullptr && klass != nullptr && !cilnat::ClassIsAssignableFrom(klass, arg->GetClass()))
            {
                std::string message = "Object of type '" + arg->GetClass()->fullName + "' cannot be converted to type '" +
                                      klass->fullName + "'.";
                cilnat::RaiseNew<ArgumentException>(message.c_str());
            }
            args[size_t(i)] = arg;
        }
    }
    return args;
}

// Callers of Invoke can tell a failure inside the method, which arrives as the inner exception
// here, from a bad count, target or argument, which is raised directly.
[[noreturn]] void RaiseWrapped(Exception* raised)
{
    Exception* wrapper = cilnat::NewException(cilnat::ClassSlot<Reflection::TargetInvocationException>(), nullptr);
    wrapper->_innerException = raised;
    cilnat::Raise(wrapper);
}
} // namespace

// The checks run from the count to the target to the arguments, and the method is not entered
// until all have passed. Static methods skip the target checks.
Ref<Object> MethodInfo::Invoke(Ref<Object> target, Ref<Array> parameters)
{
    int32_t count = parameters.Get() ? parameters->Length() : 0;
    if (size_t(count) != m_Impl->parameters.size())
        cilnat::RaiseNew<TargetParameterCountException>();
    if (!IsStatic() && target.Get() == nullptr)
        cilnat::RaiseNew<TargetException>();
    // The method would treat the target's memory as its own class, so an object of an unrelated
    // class must be stopped before the call.
    if (!IsStatic() && !cilnat::ClassIsAssignableFrom(m_Impl->klass, target->GetClass()))
        cilnat::RaiseNew<TargetException>("Object does not match target type.");
    std::vector<void*> args = InvokerArguments(m_Impl, parameters, nullptr);
    Exception* raised = nullptr;
    // An exception from the method comes back through raised, which must start as null for the
    // test below to mean anything.
    Object* result = RuntimeApiInvoke(m_Impl, TargetOf(target.Get(), m_Impl->klass), args.data(), &raised);
    if (raised != nullptr)
        RaiseWrapped(raised);
    return Ref<Object>(result);
}

// Wrappers are made anew for each lookup, so identity lies in the record they point to.
// GetHashCode hashes that same pointer, which keeps equal wrappers in the same bucket.
bool MethodInfo::Equals(Ref<Object> other)
{
    Ref<MethodInfo> method = cilnat::As<MethodInfo>(other);
    return method.Get() != nullptr && method->m_Impl == m_Impl;
}

int32_t MethodInfo::GetHashCode() { return int32_t(std::hash<const void*>()(m_Impl)); }

// The class is kept beside the constructor record because Invoke needs it to allocate the object
// and to fill in generic parameters; the record alone does not say which closed class was asked
// for.
Ref<ConstructorInfo> ConstructorInfo::For(const cilnat::MethodInfo* constructor, cilnat::ClassInfo* klass)
{
    Ref<ConstructorInfo> info = Wrap<ConstructorInfo>(constructor);
    if (info.Get() != nullptr)
        info->m_Class = klass;
    return info;
}

// Arguments are converted before the object is allocated, so a bad argument leaves nothing half
// made. The result is the new object, not what the invoker returns.
Ref<Object> ConstructorInfo::Invoke(Ref<Array> parameters)
{
    if ((m_Class->flags & (cilnat::kTypeAttrAbstract | cilnat::kTypeAttrInterface)) != 0)
        cilnat::RaiseNew<MemberAccessException>("Cannot create an abstract class.");
    std::vector<void*> args = InvokerArguments(m_Impl, parameters, m_Class);
    Object* object = cilnat::AllocateObject(m_Class);
    Exception* raised = nullptr;
    RuntimeApiInvoke(m_Impl, object, args.data(), &raised);
    if (raised != nullptr)
        RaiseWrapped(raised);
    return Ref<Object>(object);
}

Ref<Type> FieldInfo::get_FieldType()
{
    return TypeOps::Of(m_Impl->type ? m_Impl->type->klass : nullptr);
}

Ref<Object> FieldInfo::GetValue(Ref<Object> target)
{
    char* address;
    if (IsStatic())
        address = static_cast<char*>(m_Impl->staticAddress);
    else
    {
        if (target.Get() == nullptr)
            cilnat::RaiseNew<TargetException>("Non-static field requires a target.");
        // The offset is counted from the start of the object and so already includes the header;
        // nothing is added for it.
        address = reinterpret_cast<char*>(target.Get()) + m_Impl->offset;
    }
    cilnat::ClassInfo* klass = m_Impl->type ? m_Impl->type->klass : nullptr;
    // A value field is boxed from its address, while a reference field already holds the object
    // pointer and is simply read.
    if (klass != nullptr && klass->isValueType)
        return Ref<Object>(cilnat::BoxValue(klass, address));
    return Ref<Object>(*reinterpret_cast<Object**>(address));
}

void FieldInfo::SetValue(Ref<Object> target, Ref<Object> value)
{
    char* address;
    if (IsStatic())
        address = static_cast<char*>(m_Impl->staticAddress);
    else
    {
        if (target.Get() == nullptr)
            cilnat::RaiseNew<TargetException>("Non-static field requires a target.");
        address = reinterpret_cast<char*>(target.Get()) + m_Impl->offset;
    }
    cilnat::ClassInfo* klass = m_Impl->type ? m_Impl->type->klass : nullptr;
    if (klass != nullptr && klass->isValueType)
    {
        // Null sets a value field to all zero bytes, its default. Otherwise the class must be
        // exactly the field's, because valueSize bytes are copied straight out of the box.
        if (value.Get() == nullptr)
            std::memset(address, 0, size_t(klass->valueSize));
        else
        {
            if (value->GetClass() != klass)
                cilnat::RaiseNew<ArgumentException>("Object type cannot be converted to target type.");
            std::memcpy(address, reinterpret_cast<char*>(value.Get()) + 16, size_t(klass->valueSize));
        }
        return;
    }
    // Null may be stored in any reference field; another object must be assignable to the field's
    // class when that is known.
    if (value.Get() != nullptr && klass != nullptr && !cilnat::ClassIsAssignableFrom(klass, value->GetClass()))
        cilnat::RaiseNew<ArgumentException>("Object type cannot be converted to target type.");
    *reinterpret_cast<Object**>(address) = value.Get();
}

Ref<Object> PropertyInfo::GetValue(Ref<Object> target)
{
    if (m_Impl->getter == nullptr)
        cilnat::RaiseNew<ArgumentException>("Get Method not found.");
    // With no arguments passed, a getter that takes an index fails Invoke's count check. Target
    // checks and exception wrapping are those of any method call.
    return MethodInfo::For(m_Impl->getter)->Invoke(target, nullptr);
}

void PropertyInfo::SetValue(Ref<Object> target, Ref<Object> value)
{
    if (m_Impl->setter == nullptr)
        cilnat::RaiseNew<ArgumentException>("Set Method not found.");
    // The value travels in a one-element object array, so the setter's argument gets the same
    // conversion checks as any other, and null for a value type becomes its default.
    Ref<Array> args = Array::New(cilnat::ClassSlot<Object>(), 1);
    args->At<Object*>(0) = value.Get();
    MethodInfo::For(m_Impl->setter)->Invoke(target, args);
}
} // namespace Reflection
} // namespace System

namespace cilnat
{
namespace
{
// Whether a recorded argument can be passed to a parameter of the class.
bool ArgumentFits(const AttributeArgument& argument, const ClassInfo* parameter)
{
    if (parameter == nullptr)
        return false;
    switch (argument.kind)
    {
        case AttributeArgument::kNull:
            return !parameter->isValueType;
        case AttributeArgument::kBoolean:
            return parameter->byvalType.typeCode == kTypeBoolean;
        case AttributeArgument::kInteger:
            // A recorded whole number can serve a float parameter as well as an Int32 one;
            // BuildAttribute converts it to match. Other integer widths are not accepted.
            return parameter->byvalType.typeCode == kTypeI4 || parameter->byvalType.typeCode == kTypeR4;
        case AttributeArgument::kNumber:
            return parameter->byvalType.typeCode == kTypeR4 || parameter->byvalType.typeCode == kTypeR8;
        case AttributeArgument::kString:
            return parameter == ClassSlot<System::String>() || parameter == ClassSlot<System::Object>();
        case AttributeArgument::kType:
            return parameter == ClassSlot<System::Type>() || parameter == ClassSlot<System::Object>();
        case AttributeArgument::kEnum:
            // The enum class is obtained through a function and must be the parameter's own class;
            // an argument without that function fits nothing.
            return argument.resolve != nullptr && parameter == argument.resolve();
    }
    return false;
}

// Returns the first constructor, in the order of the class's method list, whose parameters all
// accept the recorded arguments, or null. BuildAttribute depends on each parameter of the result
// having a known class.
const MethodInfo* AttributeConstructor(const AttributeInfo& attribute)
{
    for (const MethodInfo* method : attribute.klass->methods)
    {
        if (method->name != ".ctor" || method->parameters.size() != attribute.arguments.size())
            continue;
        bool fits = true;
        for (size_t i = 0; i < attribute.arguments.size() && fits; ++i)
        {
            const TypeInfo* type = method->parameters[i];
            fits = type != nullptr && !type->byRef && ArgumentFits(attribute.arguments[i], type->klass);
        }
        if (fits)
            return method;
    }
    return nullptr;
}

// The attributes of the lists whose class is attributeType or derives from it, built anew
// into an array of attributeType. Built objects go straight into the array, which the
// collector sees, never into C++ containers it does not scan.
Ref<System::Array> AttributeArray(Ref<System::Type> attributeType, const std::vector<AttributeInfo>* const* lists,
                                  size_t listCount)
{
    if (attributeType.Get() == nullptr)
        RaiseArgument<System::ArgumentNullException>(nullptr, "attributeType");
    // Gathered first because the managed array needs its length up front. These pointers refer to
    // the class records' own lists, not to managed objects, so a C++ vector may hold them.
    std::vector<const AttributeInfo*> matching;
    for (size_t i = 0; i < listCount; ++i)
        for (const AttributeInfo& attribute : *lists[i])
            if (attribute.klass != nullptr && ClassIsAssignableFrom(attributeType->m_Impl, attribute.klass))
                matching.push_back(&attribute);
    Ref<System::Array> array = System::Array::New(attributeType->m_Impl, int32_t(matching.size()));
    // Each element is built by running its constructor, so two requests give separate attribute
    // objects.
    for (size_t i = 0; i < matching.size(); ++i)
        array->At<System::Object*>(int32_t(i)) = BuildAttribute(*matching[i]).Object();
    return array;
}
} // namespace

// Turns a recorded attribute into an object: choose the constructor, put each argument in the form
// the invoker expects, allocate, then run it. An exception from the constructor is not wrapped
// here.
Ref<System::Object> BuildAttribute(const AttributeInfo& attribute)
{
    if (attribute.klass == nullptr)
        RaiseNew<System::NullReferenceException>();
    const MethodInfo* constructor = AttributeConstructor(attribute);
    if (constructor == nullptr)
    {
        std::string message = "Constructor on type '" + attribute.klass->fullName + "' not found.";
        RaiseNew<System::MissingMethodException>(message.c_str());
    }
    // Value arguments through their address, references as the object.
    union Value
    {
        bool boolean;
        int32_t integer;
        float single;
        double number;
        int64_t wide;
    };
    const size_t count = attribute.arguments.size();
    // Given its full size at once, since args keeps addresses of these elements and growth would
    // move them.
    std::vector<Value> values(count);
    // The strings and types made for the arguments stay reachable through a managed array
    // until the constructor has run.
    Ref<System::Array> references = System::Array::New(ClassSlot<System::Object>(), int32_t(count));
    std::vector<void*> args(count + 1, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        const AttributeArgument& argument = attribute.arguments[i];
        // The parameter's type, not the recorded kind, decides how a number is stored. The
        // pointers can be followed without a test because AttributeConstructor rejects parameters
        // with no type or class.
        const uint8_t code = constructor->parameters[i]->klass->byvalType.typeCode;
        Value& value = values[i];
        switch (argument.kind)
        {
            case AttributeArgument::kNull:
                break;
            case AttributeArgument::kBoolean:
                value.boolean = argument.integer != 0;
                break;
            case AttributeArgument::kInteger:
                // The constructor reads four bytes as a float, so 2 must be stored as 2.0f; the
                // bits of the integer 2 would be read as a number close to zero.
                if (code == kTypeR4)
                    value.single = float(argument.integer);
                else
                    value.integer = int32_t(argument.integer);
                break;
            case AttributeArgument::kNumber:
                if (code == kTypeR4)
                    value.single = float(argument.number);
                else
                    value.number = argument.number;
                break;
            case AttributeArgument::kEnum:
                value.wide = argument.integer;   // little endian: the low bytes are the value
                break;
            case AttributeArgument::kString:
                references->At<System::Object*>(int32_t(i)) = System::String::New(argument.text).Object();
                break;
            case AttributeArgument::kType:
                // A missing resolver, or one that gives no class, ends as a null type argument.
                references->At<System::Object*>(int32_t(i)) =
                    System::TypeOps::Of(argument.resolve ? argument.resolve() : nullptr).Object();
                break;
        }
        const bool byReference = argument.kind == AttributeArgument::kNull || argument.kind == AttributeArgument::kString ||
                                 argument.kind == AttributeArgument::kType;
        // A null argument uses its references slot, which was never filled, and so passes a null
        // object. Values pass the address of their union, whose members all start at the same
        // place.
        args[i] = byReference ? static_cast<void*>(references->At<System::Object*>(int32_t(i))) : static_cast<void*>(&value);
    }
    Ref<System::Object> object = Ref<System::Object>::FromObject(AllocateObject(attribute.klass));
    constructor->invoker(constructor, object.Object(), args.data());
    return object;
}
} // namespace cilnat

namespace System
{
Ref<Array> TypeOps::GetCustomAttributes(Ref<Type> type, Ref<Type> attributeType, bool inherit)
{
    if (type.Get() == nullptr)
        cilnat::RaiseNew<NullReferenceException>();
    std::vector<const std::vector<cilnat::AttributeInfo>*> lists;
    // Collects the lists from the class upwards, so its own attributes come before those of its
    // bases. Without inherit the loop ends after the first class.
    for (const cilnat::ClassInfo* c = type->m_Impl; c != nullptr; c = inherit ? c->parent : nullptr)
        lists.push_back(&c->attributes);
    return cilnat::AttributeArray(attributeType, lists.data(), lists.size());
}

namespace Reflection
{
// The unnamed flag has no effect: the result covers the attributes recorded on this method, not
// those of a method it overrides. Fields are treated alike.
Ref<Array> MethodInfo::GetCustomAttributes(Ref<Type> attributeType, bool)
{
    const std::vector<cilnat::AttributeInfo>* list = &m_Impl->attributes;
    return cilnat::AttributeArray(attributeType, &list, 1);
}

Ref<Array> FieldInfo::GetCustomAttributes(Ref<Type> attributeType, bool)
{
    const std::vector<cilnat::AttributeInfo>* list = &m_Impl->attributes;
    return cilnat::AttributeArray(attributeType, &list, 1);
}
} // namespace Reflection
} // namespace System
