#pragma once
// ScriptMapper (class ID 94, game-manager entry 4): the project's map from shader names to
// shader objects. Everything that asks for a shader by name (scripts, materials made from a
// name, built-in helper materials, passes that use another shader's pass) comes here; names
// of older versions are translated to their current names.
#include <cstdint>
#include <map>
#include <string>

#include "objects/managers/GameManager.h"

class Shader;

inline constexpr int32_t kScriptMapperClassID = 94;

// The current name of a shader name of an older version (exact, case-sensitive), or null.
const char* TranslateLegacyShaderName(const char* name);

class ScriptMapper : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode);

    // The shader registered under the name (loading it when needed); a name without an entry
    // is translated once from the legacy table. Null when nothing is found.
    Shader* FindShader(const char* name);

    // Registers the shader under the name; a shader already registered keeps its first name.
    void AddShader(int32_t shaderInstanceID, const std::string& name);
    // Shader instance ID -> name, in ascending instance ID order.
    const std::map<int32_t, std::string>& GetShaderNames() const { return m_ObjectToName; }

    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Shader* FindExactName(const std::string& name) const;
    void RebuildNameMap();

    std::map<int32_t, std::string> m_ObjectToName;
    // Derived from m_ObjectToName after every read: equal names in ascending instance ID order.
    std::multimap<std::string, int32_t> m_NameToObject;
    bool m_PreloadShaders = false;
};

// The manager of table entry 4, or null while none is loaded.
ScriptMapper* GetScriptMapper();
