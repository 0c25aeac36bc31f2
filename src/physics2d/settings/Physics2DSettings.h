#pragma once
// Physics2DSettings (class ID 19, game-manager entry 16): the 2D world's gravity, solver
// iterations and Box2D tuning values, the default material, the switches of queries and
// contact messages, and the matrix of which layers collide.
#include <cstdint>
#include <vector>

#include "core/math/Vector2f.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

inline constexpr int32_t kPhysics2DSettingsClassID = 19;

class Physics2DSettings : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
public:
    static constexpr int kSerializeVersion = 3;
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    // Bounds of the tuning values (rows 5 to 14) and of the contact offset.
    static constexpr float kMinTuningValue = 0.0001f;
    static constexpr float kMaxTuningValue = 1000000.0f;
    static constexpr float kMaxContactOffset = 1.0f;

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);

    // Gravity into the world (waking bodies), the tuning push, and the end of every contact
    // while the game world is not running.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The defaults, the tuning push, and a matrix of 32 entries where every layer collides.
    void Reset() override;

    // Writes the Box2D tuning variables from the fields.
    void PushTuningValues() const;

    // True when layer1 does not collide with layer2; layers outside 0..31 log an error and
    // count as colliding.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity) { m_Gravity = gravity; }
    int32_t GetDefaultMaterial() const { return m_DefaultMaterial.m_InstanceID; }
    void SetDefaultMaterial(int32_t instanceID) { m_DefaultMaterial.m_InstanceID = instanceID; }
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    bool GetCallbacksOnDisable() const { return m_CallbacksOnDisable; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    void SetCallbacksOnDisable(bool value) { m_CallbacksOnDisable = value; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector2f m_Gravity;
    ObjectReferenceField<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    float m_DefaultContactOffset;
    bool m_AutoSimulation;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    bool m_CallbacksOnDisable;
    bool m_AutoSyncTransforms;
    std::vector<uint32_t> m_LayerCollisionMatrix;
};

// Entry 16 of the manager table; null while none is loaded.
Physics2DSettings* GetPhysics2DSettings();
