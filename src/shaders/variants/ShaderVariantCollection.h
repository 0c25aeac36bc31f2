#pragma once
// ShaderVariantCollection: an asset listing shader variants (a shader, a pass type and the
// keywords) whose GPU programs should be made before a frame needs them. The graphics settings
// name the collections warmed up before the first scene loads. Stored form: "m_Shaders", a map
// from shader reference to {"variants": [{"keywords": space-separated names, "passType"}]}.
// Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "shaders/variants/ShaderVariantWarmUp.h"

class Shader;

// A class ID of this engine's own.
inline constexpr int32_t kShaderVariantCollectionClassID = 1192;

class ShaderVariantCollection : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
public:
    struct StoredVariant
    {
        std::string keywords;
        int32_t passType = 0;

        static const char* GetTypeString() { return "ShaderVariant"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct StoredShader
    {
        std::vector<StoredVariant> variants;

        static const char* GetTypeString() { return "ShaderInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // keywords: names separated by spaces.
    void AddVariant(Shader* shader, const std::string& keywords, int32_t passType);
    void Clear();
    int32_t GetShaderCount() const { return int32_t(m_Shaders.size()); }
    int32_t GetVariantCount() const;

    // Applies every listed variant's passes once (at most once per load).
    void WarmUp();
    bool IsWarmedUp() const { return m_Set.IsWarmedUp(); }

private:
    void RebuildVariantSet();

    std::vector<std::pair<ObjectReferenceField<Shader>, StoredShader>> m_Shaders;
    ShaderVariantSet m_Set;
};

// Shader and ShaderVariantCollection, registered together (the collection's class is one of
// this engine's own and has no entry in the build's class list).
void RegisterShaderClassWithCollections();

// The graphics settings' preloaded collections, walked by the library that owns the settings
// (installed at its class start); visit gets each collection that exists, in order.
typedef void (*ShaderCollectionVisit)(Object& collection, void* userData);
typedef void (*PreloadedShaderCollectionsWalk)(ShaderCollectionVisit visit, void* userData);
void SetPreloadedShaderCollectionsWalk(PreloadedShaderCollectionsWalk walk);
// Warms up each preloaded collection once; nothing before a walk is installed.
void WarmUpPreloadedShaderCollections();
