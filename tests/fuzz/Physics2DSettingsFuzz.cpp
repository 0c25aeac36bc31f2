// Fuzz target: the 2D physics settings and a physics material read from arbitrary bytes, by
// the stream reader and by the converting reader (with each class's own tree, and with the
// settings' older field names), then checked, awoken and asked about every layer pair.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
// Ignores the message and returns 0; set at the start of an input and removed at its end.
int SilentPhysics2DHook(int, const char*, va_list)
{
    return 0;
}

// Resets the new object so that the first read starts from default values. The caller owns the
// result and must hand it to DestroySingleObject.
template<class T>
T* ProduceForFuzz()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The settings' tree with the four older field names in place of the new ones.
TypeTree OlderSettingsTree(Physics2DSettings& settings)
{
    TypeTree tree;
    // The tree is generated from the live object and just names are changed afterwards, so the
    // field order, types and sizes still match the current layout.
    GenerateObjectTypeTree(settings, tree, 0);
    const char* renames[][2] = {{"m_ChangeStopsCallbacks", "m_DeleteStopsCallbacks"},
                                {"m_QueriesHitTriggers", "m_RaycastsHitTriggers"},
                                {"m_QueriesStartInColliders", "m_RaycastsStartInColliders"},
                                {"m_DefaultContactOffset", "m_MinPenetrationForPenalty"}};
    for (TypeTreeNode& node : tree.m_Nodes)
        for (const auto& rename : renames)
            if (std::string(tree.GetString(node.m_NameStrOffset)) == rename[0])
                node.m_NameStrOffset = tree.AddString(rename[1]);
    return tree;
}

void CheckSettings(Physics2DSettings& settings)
{
    settings.CheckConsistency();
    // The offset test is a negated range, so a NaN aborts as well; testing for "below minimum or
    // above maximum" would let it through.
    if (settings.GetVelocityIterations() < 1 || settings.GetPositionIterations() < 1 ||
        !(settings.GetDefaultContactOffset() >= Physics2DSettings::kMinTuningValue &&
          settings.GetDefaultContactOffset() <= Physics2DSettings::kMaxContactOffset))
        abort();
    // The first layer runs from -1 to kLayerCount inclusive, so both ends lie just outside the
    // valid range. The second is sampled at 0, 7, 14 and so on. The answers are ignored; what
    // matters is that the lookups survive, even with a matrix shorter than the layer count, as it
    // has not been awoken yet.
    for (int layer1 = -1; layer1 <= Physics2DSettings::kLayerCount; ++layer1)
        for (int layer2 = 0; layer2 < Physics2DSettings::kLayerCount; layer2 += 7)
            settings.GetIgnoreLayerCollision(layer1, layer2);
    // The matrix size is tested after the awake step because loaded data may hold fewer entries,
    // such as 3. From here on there must be at least one entry per layer.
    settings.AwakeAfterLoad(kDidLoadFromDisk);
    if (settings.GetLayerCollisionMatrix().size() < size_t(Physics2DSettings::kLayerCount))
        abort();
}

void CheckMaterial(PhysicsMaterial2D& material)
{
    material.CheckConsistency();
    // The negated form makes a NaN abort along with values outside 0 to kMaxValue; the same holds
    // for bounciness below.
    if (!(material.GetFriction() >= 0.0f && material.GetFriction() <= PhysicsMaterial2D::kMaxValue))
        abort();
    if (!(material.GetBounciness() >= 0.0f && material.GetBounciness() <= PhysicsMaterial2D::kMaxValue))
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterPhysics2DClasses(); });
        started = true;
    }
    SetConsoleOutputHook(SilentPhysics2DHook);
    // There is no class byte here: the whole input is read first as settings and then as a
    // material. An empty input gives an empty vector and still runs through each reader.
    const std::vector<uint8_t> bytes(data, data + size);

    Physics2DSettings* settings = ProduceForFuzz<Physics2DSettings>();
    // A rejected read skips the checks, but the same object goes on to the next reader, so later
    // reads start from whatever state the earlier ones left.
    if (ReadObjectBytesExactly(*settings, bytes))
        CheckSettings(*settings);
    TypeTree tree;
    GenerateObjectTypeTree(*settings, tree, 0);
    if (ReadObjectConverting(*settings, tree, bytes))
        CheckSettings(*settings);
    // Same bytes as above, now matched to fields through the older names, so the settings'
    // handling of renamed fields is exercised.
    const TypeTree older = OlderSettingsTree(*settings);
    if (ReadObjectConverting(*settings, older, bytes))
        CheckSettings(*settings);
    // The settings are destroyed before the material is produced, so the two never exist together.
    DestroySingleObject(settings);

    PhysicsMaterial2D* material = ProduceForFuzz<PhysicsMaterial2D>();
    if (ReadObjectBytesExactly(*material, bytes))
        CheckMaterial(*material);
    TypeTree materialTree;
    GenerateObjectTypeTree(*material, materialTree, 0);
    if (ReadObjectConverting(*material, materialTree, bytes))
        CheckMaterial(*material);
    DestroySingleObject(material);

    SetConsoleOutputHook(nullptr);
    return 0;
}
