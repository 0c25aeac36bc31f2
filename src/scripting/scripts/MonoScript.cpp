/*
 * Resolves a script asset's stored names to a managed class and holds one counted reference to the
 * message cache of that class. The names come from Transfer when an asset is loaded or from Init
 * for a script made at run time, and Rebind then turns them into a cache. GetClass and
 * GetScriptType read through that cache, so they answer null and "not initialized" until the first
 * bind. The free functions at the end build the class names, create scripts for classes and search
 * a set of scripts.
 */
#include "scripting/scripts/MonoScript.h"

#include <cstring>
#include <vector>

#include "objects/transfer/ObjectTransfer.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
// The script's own fields are hidden in the inspector's default view; the editor flag is
// only kept.
constexpr uint32_t kScriptFieldMetaFlags = 0x10;
constexpr uint32_t kEditorFlagMetaFlags = 0x1;

// Data older than version 2 named the assembly by an identifier.
void ConvertAssemblyIdentifier(const core::string& identifier, core::string& assembly, core::string& namespaze)
{
    if (identifier == "Tolva Engine Special")
    {
        assembly = "TolvaEngine.dll";
        namespaze = "TolvaEngine";
    }
    else if (identifier == "Tolva Editor Special")
    {
        assembly = "TolvaEditor.dll";
        namespaze = "TolvaEditor";
    }
    else
    {
        // Other identifiers replace only the assembly and leave the namespace as it was read:
        // "CSharp" gives "Assembly - CSharp.dll".
        assembly = "Assembly - ";
        assembly += identifier;
        assembly += ".dll";
    }
}
} // namespace

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_ClassName(kMemString), m_Namespace(kMemString),
      m_AssemblyName(kMemString), m_IsEditorScript(false), m_Cache(nullptr)
{
}

// Does nothing more when MainThreadCleanup has already run, because ReleaseCache clears the field
// and then returns early.
MonoScript::~MonoScript() { ReleaseCache(); }

void MonoScript::MainThreadCleanup()
{
    ReleaseCache();
    Super::MainThreadCleanup();
}

void MonoScript::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 2) == 0)
        Rebind();
}

// Stores the names but leaves m_Cache alone, so GetClass keeps its former answer until Rebind
// runs.
void MonoScript::Init(const core::string& scriptText, const char* className, const char* namespaze,
                      const char* assemblyName, bool isEditorScript)
{
    SetScript(scriptText);
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->AddScript(GetInstanceID());
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    const char* assembly = ScriptingClassGetAssemblyName(klass);
    Init(core::string(kMemString), GetNestedClassName(klass).c_str(), ScriptingClassGetNamespace(klass),
         assembly != nullptr ? assembly : "", false);
}

void MonoScript::ReleaseCache()
{
    if (m_Cache == nullptr)
        return;
    MonoScriptCache* cache = m_Cache;
    // The field is cleared before the release because Release may delete the record, and the
    // script must not keep a pointer to it.
    m_Cache = nullptr;
    cache->Release();
}

void MonoScript::Rebind()
{
    // Script assets read on the loading thread bind there.
    AttachScriptingThreadIfNeeded(ScriptingDomainGet());
    // A class that is not found comes back as null and still gets a cache, whose type is "nothing
    // assigned". After a rebind, a null GetClass therefore does not mean that m_Cache is null.
    ScriptingClassPtr klass = FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    ReleaseCache();
    MonoScriptCache* cache = FindOrCreateScriptCache(klass, this, m_ExecutionOrder);
    // FindOrCreateScriptCache hands the record over without counting this script as a holder, so
    // it has to be retained here. ReleaseCache gives that count back.
    cache->Retain();
    m_Cache = cache;
}

ScriptingClassPtr MonoScript::GetClass() const { return m_Cache != nullptr ? m_Cache->scriptClass : nullptr; }

int32_t MonoScript::GetScriptType() const { return m_Cache != nullptr ? m_Cache->scriptType : kScriptTypeNotInitialized; }

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string name(m_Namespace);
    name += ".";
    name += m_ClassName;
    return name;
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    // The named object's fields, not the text asset's: built data holds no script text.
    NamedObject::Transfer(transfer);
    // A script asset references nothing.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
    // A string's byte length varies, so the stream is aligned after each one. Readers and writers
    // run this same function, which keeps the padding in step; a new string field needs the same
    // call.
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorFlagMetaFlags);
    if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The old field has no member of its own, so it is read into a local. The conversion
            // comes last because it overwrites the assembly name, and sometimes the namespace,
            // transferred above.
            core::string identifier(kMemString);
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            if (transfer.DidReadLastTransfer())
                ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
        }
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(MonoScript)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(MonoScript)

void MonoScript::RegisterClass()
{
    ObjectClassDescription description{"MonoScript", "", kMonoScriptClassID, false, false, nullptr, nullptr, nullptr};
    // Must agree with the early return for remapping in Transfer. If the script ever gains a
    // reference field, both have to change.
    MarkHoldsNoReferences(description);
    RegisterObjectClass<MonoScript>(description);
}

// ---- Helpers ----------------------------------------------------------------------------------
core::string GetNestedClassName(ScriptingClassPtr klass)
{
    std::vector<ScriptingClassPtr> chain;
    // The walk runs from the class outwards and the loop below reads it backwards. For Inner
    // declared in Outer the chain is Inner, Outer and the result is "Outer/Inner"; a null class
    // gives an empty string.
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetDeclaringClass(k))
        chain.push_back(k);
    core::string name(kMemString);
    for (size_t i = chain.size(); i-- > 0;)
    {
        name += ScriptingClassGetName(chain[i]);
        if (i > 0)
            name += "/";
    }
    return name;
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    Object* object = Object::Produce(TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(object);
    script->Reset();
    // The names must be in place before the awake step below, which binds by looking them up. The
    // class passed in is used only for its names.
    script->InitFromClass(klass);
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

MonoScript* FindMonoScriptOfClass(const MonoScriptSet& scripts, ScriptingClassPtr klass)
{
    for (const ObjectReferenceField<MonoScript>& entry : scripts)
    {
        MonoScript* script = dynamic_instanceID_cast<MonoScript>(entry.m_InstanceID);
        // Scripts that are not bound are skipped. A null class matches the first bound script
        // whose own class was not found.
        if (script != nullptr && script->GetScriptCache() != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* FindMonoScriptByClassName(const MonoScriptSet& scripts, const char* name)
{
    // "Game.UI.Panel" splits into "Game.UI" and "Panel". Without a dot the namespace is not
    // compared, so the first script with that class name wins; ".Panel" accepts only a script with
    // an empty namespace.
    const char* dot = strrchr(name, '.');
    const core::string namespaze(name, dot != nullptr ? size_t(dot - name) : 0, kMemTempAlloc);
    const char* className = dot != nullptr ? dot + 1 : name;
    for (const ObjectReferenceField<MonoScript>& entry : scripts)
    {
        MonoScript* script = dynamic_instanceID_cast<MonoScript>(entry.m_InstanceID);
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        if (dot == nullptr || script->GetNameSpace() == namespaze)
            return script;
    }
    return nullptr;
}
