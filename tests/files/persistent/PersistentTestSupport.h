#pragma once
// Engine classes for the serialized-file and persistent-manager tests, a fixture that
// makes a persistent manager over a temporary folder, and helpers that write files.
#include <functional>
#include <string>
#include <vector>

#include "files/FilesTestSupport.h"
#include "files/serialized/SerializedFileWriter.h"
#include "objects/base/NamedObject.h"
#include "objects/base/Object.h"
#include "objects/gameobject/Component.h"
#include "objects/transfer/ObjectReferenceField.h"

// A node of a small object graph: values, a weak parent reference, strong children.
class SerTestNode : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestNode, EditorExtension)
public:
    SerTestNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsReading)
            if (s_OnRead)
                s_OnRead(this);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Parent, "m_Parent");
        transfer.Transfer(m_Children, "m_Children", kMetaStrongReference);
    }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeAfterRead() override
    {
        ++m_AwakeAfterReadCount;
        if (s_OnAwakeAfterRead)
            s_OnAwakeAfterRead(this);
    }
    void Reset() override { ++m_ResetCount; }
    void CheckConsistency() override { ++m_ConsistencyChecks; }

    int32_t m_Value = 0;
    float m_Scale = 1.0f;
    std::string m_Name;
    ObjectReference m_Parent;
    std::vector<ObjectReference> m_Children;

    int m_AwakeCount = 0;
    int m_AwakeAfterReadCount = 0;
    int m_ResetCount = 0;
    int m_ConsistencyChecks = 0;
    AwakeFromLoadMode m_LastAwakeMode = kDefaultAwakeFromLoadInactive;
    uint32_t m_RestrictionsAtAwake = 0;

    static std::function<void(SerTestNode*)> s_OnRead;
    static std::function<void(SerTestNode*)> s_OnAwakeAfterRead;
    // Called at the end of every AwakeAfterLoad.
    static std::function<void(SerTestNode*)> s_OnAwakeAfterLoad;
    // (class name, instance ID) of every awake, in order.
    static std::vector<std::pair<std::string, int32_t>> s_AwakeLog;
};

// Stand-ins for the scene classes: the queue order puts game objects in queue 1 and
// transforms in queue 2.
class SerTestGameObject : public SerTestNode
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestGameObject, SerTestNode)
public:
    SerTestGameObject(MemLabelId label, ObjectCreationMode mode) : SerTestNode(label, mode) {}
};

class SerTestTransform : public SerTestNode
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestTransform, SerTestNode)
public:
    SerTestTransform(MemLabelId label, ObjectCreationMode mode) : SerTestNode(label, mode) {}
};

// The same data in an older layout: other field order, one field more, one less.
class SerTestOldNode : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestOldNode, EditorExtension)
public:
    SerTestOldNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Obsolete, "m_Obsolete");
        transfer.Transfer(m_Value, "m_Value");
    }
    std::string m_Name;
    int32_t m_Obsolete = 0;
    int32_t m_Value = 0;
};

// A script behaviour with one field (or, with m_IsScript cleared, a plain object).
class SerTestScript : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestScript, EditorExtension)
public:
    SerTestScript(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    bool IsScriptBehaviour() const override { return m_IsScript; }
    bool m_IsScript = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
    }
    int32_t m_A = 0;
};

// Registered abstract: it has no factory that makes objects.
class SerTestAbstract : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestAbstract, EditorExtension)
public:
    SerTestAbstract(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// Registered under the name "MonoScript": the script assets that load lists put first.
class SerTestScriptAsset : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestScriptAsset, EditorExtension)
public:
    SerTestScriptAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
    int32_t m_Value = 0;
};

// Registered under the name "LightmapSettings": the object the scene load hands to the GI
// module.
class SerTestLightmaps : public SerTestNode
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestLightmaps, SerTestNode)
public:
    SerTestLightmaps(MemLabelId label, ObjectCreationMode mode) : SerTestNode(label, mode) {}
};

// A named asset of a class outside the object library, as the later subsystems add them: it
// records which back end ran its routine, so tests see every path reach it.
class SerTestProbe : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestProbe, NamedObject)
public:
    SerTestProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        s_Reached.push_back(TransferFunction::kIsBuildingTypeTree ? "type tree"
                            : TransferFunction::kIsConverting     ? "converting reader"
                            : TransferFunction::kIsReading        ? "stream reader"
                            : TransferFunction::kIsWriting        ? "stream writer"
                                                                  : "remapper");
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Target, "m_Target", kMetaStrongReference);
    }

    int32_t m_Value = 0;
    ObjectReference m_Target;
    // The back ends that ran the routine, in order.
    static std::vector<std::string> s_Reached;
};

// A scene component that refers to an object strongly (a prefab, an asset).
class SerTestHolder : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(SerTestHolder, Tolva::Component)
public:
    SerTestHolder(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target", kMetaStrongReference);
    }

    ObjectReference m_Target;
};

inline constexpr int32_t kSerTestNodeID = 91001;
inline constexpr int32_t kSerTestGameObjectID = 91002;
inline constexpr int32_t kSerTestTransformID = 91003;
inline constexpr int32_t kSerTestOldNodeID = 91004;
inline constexpr int32_t kSerTestScriptID = 91005;
inline constexpr int32_t kSerTestAbstractID = 91006;
inline constexpr int32_t kSerTestScriptAssetID = 91007;
inline constexpr int32_t kSerTestProbeID = 91008;
inline constexpr int32_t kSerTestHolderID = 91009;
inline constexpr int32_t kSerTestLightmapsID = 91010;

// Makes a runtime object of T (in the instance-ID map).
template<class T>
T* MakeTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Writes a file with the builder and returns its bytes.
std::vector<uint8_t> BuildFileBytes(SerializedFileBuilder& builder, uint32_t formatVersion = 17);
std::vector<uint8_t> BuildFileBytes(SerializedFileBuilder& builder, SerializedFileDescription& description);

// A temporary folder with the file system, the read manager and a fresh persistent manager
// installed as the object model's persistent services.
class PersistentManagerTest : public TempFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const;

    std::vector<Object*> m_Made;  // destroyed at tear-down
};
