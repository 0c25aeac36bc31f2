#pragma once
// The script asset: names the managed class a script component or script asset instance
// runs (class name, namespace, assembly) and its execution order, and binds the class's
// shared message cache.
#include <cstdint>

#include "core/hash/Hash128.h"
#include "core/strings/String.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingTypes.h"
#include "scripting/textasset/TextAsset.h"

struct MonoScriptCache;

inline constexpr int32_t kMonoScriptClassID = 115;

class MonoScript : public TextAsset
{
    TOLVA_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    void MainThreadCleanup() override;
    // The text asset's step, then a rebind unless the mode says the object was read from
    // disk (that rebind happened when it was read).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeAfterRead() override { Rebind(); }

    // Sets the text and the four names, clears the properties hash and lists the script
    // with the MonoManager.
    void Init(const core::string& scriptText, const char* className, const char* namespaze, const char* assemblyName,
              bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);
    // Looks the class up again and binds its cache in place of the current one.
    void Rebind();
    void ReleaseCache();

    ScriptingClassPtr GetClass() const;
    int32_t GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_Cache; }
    // "Namespace.Class", or the class name alone without a namespace.
    core::string GetScriptFullClassName() const;
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    // Serialized form (version 4): the name and the script's identity; the script text stays
    // out of built data. Defined in the source file and instantiated there for every back end.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static constexpr int kSerializeVersion = 4;

private:
    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript;
    MonoScriptCache* m_Cache;
};

// The class's declaring classes outermost first, each followed by "/", then its name.
core::string GetNestedClassName(ScriptingClassPtr klass);
// A run-time script asset for a class that has none.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// The first script of the list (instance IDs, in order) whose cache's class is the class.
MonoScript* FindMonoScriptOfClass(const MonoScriptSet& scripts, ScriptingClassPtr klass);
// By "Class" or by "Name.Space.Class" (split at the last dot).
MonoScript* FindMonoScriptByClassName(const MonoScriptSet& scripts, const char* name);
