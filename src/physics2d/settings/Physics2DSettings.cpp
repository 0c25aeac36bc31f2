/*
 * Holds the project's 2D physics settings and carries them to Box2D and the physics module. Class
 * registration installs hooks that create and destroy the world and recreate an empty one after
 * scene unloads. Loaded values come in through Transfer and are clamped by CheckConsistency.
 * AwakeAfterLoad then completes the layer matrix, sends the gravity and pushes the tuning values
 * into Box2D's global variables. Angles are stored in degrees and converted to radians only when
 * pushed.
 */
#include "physics2d/settings/Physics2DSettings.h"

#include <algorithm>
#include <initializer_list>

#include "box2d/b2_common.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/settings/ClampSetting2D.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
// Single precision, as the tuning values are.
constexpr float kDegreesToRadians = 0.017453292f;

// Registered with the callbacks that run after the objects of unloaded scenes are gone.
void RecreatePhysics2DWorldIfEmpty()
{
    // The physics interface may be absent, in which case there is no world to recreate.
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->RecreateWorldIfEmpty();
}

void InitializePhysics2DSettingsClass()
{
    // Older files name four settings differently.
    static const char* const kFieldNameConversions[][2] = {
        {"m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
        {"m_RaycastsHitTriggers", "m_QueriesHitTriggers"},
        {"m_RaycastsStartInColliders", "m_QueriesStartInColliders"},
        {"m_MinPenetrationForPenalty", "m_DefaultContactOffset"},
    };
    // The second name of each pair is the one Transfer uses, so a value stored under the old name
    // still reaches its field.
    for (const auto& conversion : kFieldNameConversions)
        RegisterFieldNameConversion("Physics2DSettings", conversion[0], conversion[1]);
    CallbackArray& afterUnload = GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed;
    // The check keeps a repeated initialisation from registering the callback twice.
    if (!afterUnload.IsRegistered(&RecreatePhysics2DWorldIfEmpty))
        afterUnload.Register(&RecreatePhysics2DWorldIfEmpty);
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->InitializeWorld();
}

void CleanupPhysics2DSettingsClass()
{
    CallbackArray& afterUnload = GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed;
    // Unregistered before the world is destroyed, so a later scene unload can't ask for the world
    // again.
    if (afterUnload.IsRegistered(&RecreatePhysics2DWorldIfEmpty))
        afterUnload.Unregister(&RecreatePhysics2DWorldIfEmpty);
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->DestroyWorld();
}

// A NaN becomes the lowest tuning value, as ClampSetting2D treats it.
float ClampTuning(float value)
{
    return ClampSetting2D(value, Physics2DSettings::kMinTuningValue, Physics2DSettings::kMaxTuningValue);
}
} // namespace

void Physics2DSettings::RegisterClass()
{
    // The hooks passed here tie the world's lifetime to the class: the first function creates it
    // and the last destroys it.
    ObjectClassDescription description{"Physics2DSettings", "", kPhysics2DSettingsClassID, false, false,
                                       &InitializePhysics2DSettingsClass, nullptr, &CleanupPhysics2DSettingsClass};
    description.module = "Physics2D";
    RegisterObjectClass<Physics2DSettings>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Physics2DSettings)

// Reset or the loaded data fill the settings; the constructor leaves the matrix empty and
// pushes nothing, and starts the other fields at Reset's values so no path reads an unset
// one.
Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Gravity(0.0f, -9.81f)
    , m_VelocityIterations(8)
    , m_PositionIterations(3)
    , m_VelocityThreshold(1.0f)
    , m_MaxLinearCorrection(0.2f)
    , m_MaxAngularCorrection(8.0f)
    , m_MaxTranslationSpeed(100.0f)
    , m_MaxRotationSpeed(360.0f)
    , m_BaumgarteScale(0.2f)
    , m_BaumgarteTimeOfImpactScale(0.75f)
    , m_TimeToSleep(0.5f)
    , m_LinearSleepTolerance(0.01f)
    , m_AngularSleepTolerance(2.0f)
    , m_DefaultContactOffset(0.01f)
    , m_AutoSimulation(true)
    , m_QueriesHitTriggers(true)
    , m_QueriesStartInColliders(true)
    , m_ChangeStopsCallbacks(false)
    , m_CallbacksOnDisable(true)
    , m_AutoSyncTransforms(true)
{
}

// Restores the same values the constructor starts with, and also fills the matrix and pushes the
// tuning values. Keep the two lists of defaults in step.
void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial.m_InstanceID = 0;
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_DefaultContactOffset = 0.01f;
    m_AutoSimulation = true;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_CallbacksOnDisable = true;
    m_AutoSyncTransforms = true;
    // This covers Box2D's tuning variables only; gravity is sent to the world by AwakeAfterLoad.
    PushTuningValues();
    // One mask per layer, in which bit n set means the layer collides with layer n. After a reset
    // all pairs collide.
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
}

// Changes the fields only; the corrected values reach Box2D with the next PushTuningValues.
void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // At least one iteration of each kind remains, so a stored 0 or negative count can't switch
    // the solver's passes off.
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    // These ten values share one range, so they are clamped in place through their addresses. The
    // contact offset follows separately because it has an upper bound of its own.
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = ClampTuning(*value);
    m_DefaultContactOffset = ClampSetting2D(m_DefaultContactOffset, kMinTuningValue, kMaxContactOffset);
}

// Writes Box2D's global variables, which hold for every world in the process and exist without the
// physics interface. Call it after changing any field it reads.
void Physics2DSettings::PushTuningValues() const
{
    b2_polygonRadius = m_DefaultContactOffset;
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // The default of 8 degrees becomes about 0.14 radians.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // Box2D compares squared lengths to avoid a square root, so the square must change together
    // with the limit: 100 gives 10000.
    b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    b2_maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    // Squares the value already converted to radians: 360 degrees is about 6.283, which gives
    // about 39.48. It must therefore follow the line above.
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

void Physics2DSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Stored matrices are expected to hold 32 entries; the layers a shorter one misses
    // collide with every layer, as after Reset. The stored entries are kept.
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    IPhysics2D* physics = GetIPhysics2D();
    if (physics != nullptr)
        physics->SetGravity(m_Gravity.x, m_Gravity.y);
    // Pushed even without a physics interface, since these are plain Box2D variables.
    PushTuningValues();
    // Comes last, so that contacts found afterwards are made under the new values. With automatic
    // simulation off, the existing contacts are left alone.
    if (physics != nullptr && m_AutoSimulation)
        physics->DestroyAllContacts();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    // Checked before the shift below, which is undefined for a negative or too large layer. An
    // invalid layer logs an error and counts as not ignored.
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringMsg("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // An entry a short matrix lacks collides with every layer.
    const uint32_t mask = size_t(layer1) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[layer1] : kAllLayers;
    // With layer2 at 5 the tested bit is 0x20, so a mask of 0xFFFFFFDF gives true. Only layer1's
    // row is read; the answer is the same both ways round only if both rows agree.
    return (mask & (1u << layer2)) == 0;
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Set before the fields, so that the version is known when they are transferred.
    transfer.SetVersion(kSerializeVersion);
    // The names and their order form the stored layout. Renaming a field needs a conversion like
    // those registered in InitializePhysics2DSettingsClass, or older data no longer finds it.
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    // The bools above may leave the stream off its alignment, so it is padded before the array
    // begins.
    transfer.Align();
    // The array is taken with whatever length was stored; AwakeAfterLoad extends a short one.
    TransferAlignedArray(transfer, m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}
// Transfer is a template defined in this source file, so its versions have to be instantiated here
// for other code to link to them.
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Physics2DSettings)

Physics2DSettings* GetPhysics2DSettings()
{
    GameManager* manager = GetGameManagerByIndex(kPhysics2DSettingsIndex);
    // The type is checked before the cast, so a missing manager or one of another class gives
    // null, which callers must handle.
    return (manager != nullptr && manager->Is<Physics2DSettings>()) ? static_cast<Physics2DSettings*>(manager) : nullptr;
}
