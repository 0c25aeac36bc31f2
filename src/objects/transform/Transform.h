#pragma once
// Transform: a node of a scene tree, the first component of every game object. Its live
// local values are kept in the TransformHierarchy of its tree (see TransformHierarchy.h);
// the fields m_LocalRotation/m_LocalPosition/m_LocalScale are the serialized copies, current
// only after CopyTRSToSerializedFields, and the source of the live values while loading.
//
// Main thread only, except that a change-dispatch pass reads the hierarchies on workers while
// the main thread waits.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Vector2f.h"
#include "objects/gameobject/Component.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/transform/TransformHierarchy.h"
#include "objects/transform/TransformMath.h"

class RuntimeScene;
class Transform;

// Node of the owning scene's list of root transforms.
typedef IntrusiveListNode<Transform> TransformSceneNode;

// A scene's list of root transforms, for the scene code. Linking records the scene on the
// transform, unlinking clears it.
class TransformRootList
{
public:
    TransformRootList() = default;
    TransformRootList(const TransformRootList&) = delete;
    TransformRootList& operator=(const TransformRootList&) = delete;
    ~TransformRootList();

    // Links the transform at the end and records the scene on it.
    void PushBack(Transform& transform, RuntimeScene* scene);
    // Unlinks it and clears its scene.
    static void Remove(Transform& transform);
    bool empty() const { return m_List.empty(); }
    TransformSceneNode* begin() const { return m_List.begin(); }
    const TransformSceneNode* end() const { return m_List.end(); }

private:
    IntrusiveList<Transform> m_List;
};

// What transforms ask of the runtime scene manager (a higher library). The scene manager
// installs an implementation at start-up; without one, no transform is linked into a scene.
class TransformSceneServices
{
public:
    virtual ~TransformSceneServices() = default;
    // The scene being loaded into, or the active scene when none is loading; may be null.
    virtual RuntimeScene* GetLoadingOrActiveScene() = 0;
    virtual RuntimeScene* GetActiveScene() = 0;
    // RuntimeScene::AddRootTransform / RemoveRootTransform (the latter clears the scene field).
    virtual void AddRootTransform(RuntimeScene* scene, Transform& transform) = 0;
    virtual void RemoveRootTransform(RuntimeScene* scene, Transform& transform) = 0;
    virtual int32_t GetSceneHandle(RuntimeScene* scene) = 0;
};
void SetTransformSceneServices(TransformSceneServices* services);
TransformSceneServices* GetTransformSceneServices();

// SetParent flags.
enum SetParentOption : int
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
};

class Transform : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(Transform, Tolva::Component)
public:
    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    // Object overrides.
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Layout reset hook; RectTransform overrides it.
    virtual void LayoutResetHook() {}
    // Re-parenting keeps a RectTransform's rect: its size before the move (false for any
    // other transform) and the adjustment after the world pose was restored.
    virtual bool GetRectSizeBeforeReparent(Vector2f& /*size*/) { return false; }
    virtual void KeepRectAfterReparent(const Vector3f& /*worldPosition*/, const Vector2f& /*size*/, bool /*sendMessages*/) {}

    // Hierarchy.
    TransformAccess GetTransformAccess() const { return TransformAccess{m_Hierarchy, m_HierarchyIndex}; }
    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    uint32_t GetHierarchyIndex() const { return m_HierarchyIndex; }
    void EnsureHierarchy();
    void RebuildHierarchyFromRoot();
    void DissolveHierarchy();
    void CopyTRSToSerializedFields();
    Transform& GetRoot();
    RuntimeScene* GetScene() const;
    uint32_t CountSubtree() const;
    uint32_t GetLastDescendantIndex() const;
    Transform* const* FindChild(const Transform* child) const;
    uint32_t GetTransformType() const;
    void ReserveHierarchyCapacity(uint32_t extra);
    void ReallocateHierarchy(uint32_t newCapacity);
    void RemoveFromParentForDestroy(int mode);
    void UpdateRectTransformInterest();
    // Takes `old`'s place: its parent link (or scene root place), children, local values and
    // hierarchy slot. `old` is left detached from the tree (used by GameObject::ReplaceTransform).
    void TakePlaceOf(Transform& old);
    // Moves `removed`'s parent link (or scene root place) and children onto this transform;
    // with copyValues also its local values (used when duplicate Transforms are merged).
    void MergeFrom(Transform& removed, bool copyValues);
    bool IsRectTransform() const;
    // A RectTransform's anchored position takes the x and y of its local position, without update.
    void SetAnchoredPositionFromLocalRaw();

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[size_t(index)]; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    // Loading and repair access to the serialized parent link.
    void SetParentInternal(Transform* father) { m_Father = father; }
    TransformSceneNode& GetSceneNode() { return m_SceneLink; }
    const TransformSceneNode& GetSceneNode() const { return m_SceneLink; }
    RuntimeScene* GetSceneField() const { return m_Scene; }
    void SetSceneField(RuntimeScene* scene) { m_Scene = scene; }

    // Local values.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionAndMarkChanged(const Vector3f& position, uint64_t extraMask);
    void SetLocalRotationAndMarkChanged(const Quaternionf& rotation, uint64_t extraMask);
    void SetLocalScaleAndMarkChanged(const Vector3f& scale, uint64_t extraMask);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // World values.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    Matrix3x3f GetWorldRotationAndScale() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionNoQueue(const Vector3f& position);
    void SetRotationNoQueue(const Quaternionf& rotation);
    void MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint);
    void RotateAround(const Vector3f& worldAxis, float angle);

    // Matrices and conversions.
    Matrix4x4f GetLocalToWorldMatrix() const;
    void CopyLocalToWorldMatrix(Matrix4x4f& out) const { out = GetLocalToWorldMatrix(); }
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    // Re-parenting, sibling order and search.
    bool SetParent(Transform* newParent, int flags = kWorldPositionStays);
    void SetSiblingIndex(int index);
    int GetSiblingIndex() const;
    bool IsChildOf(const Transform* other) const;
    int GetHierarchyDepth() const;
    Transform* Find(const char* path, bool activeOnly = false);
    // The script API's GetChild: null and the exception text for an index outside
    // 0 .. childCount-1 (the scripting layer raises it as a managed exception).
    Transform* GetChildForScript(int index, const char** exceptionMessage) const;
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    // Serialized copies (read by the transfer routines and the load-time repairs).
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend struct TransformHierarchy;
    friend class TransformRootList;
    void SetLocalPositionInternal(const Vector3f& position, uint64_t extraMask, bool queue);
    void SetLocalRotationInternal(const Quaternionf& rotation, uint64_t extraMask, bool queue);
    void SetLocalScaleInternal(const Vector3f& scale, uint64_t extraMask, bool queue);
    void SetPositionAndRotationInternal(const Vector3f* position, const Quaternionf* rotation, bool queue);
    void SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& rotationAndScale);
    void LinkIntoSceneIfRoot(RuntimeScene* scene);
    void FillHierarchyRecursive(TransformHierarchy* h, uint32_t& counter, int32_t parentSlot);
    void StoreSerializedValuesInSlot();
    uint64_t MarkAndQueue(uint64_t mask, bool queue);
    void UnlinkFromScene();
    // SetParent's refusals, checked before the first message and again after it.
    enum ReparentCheck
    {
        kReparentAllowed,
        kReparentNothingToDo, // already the parent
        kReparentRefused,
    };
    ReparentCheck CheckReparent(const Transform* newParent) const;

    class ReadSlot;

    TransformHierarchy* m_Hierarchy;
    uint32_t m_HierarchyIndex;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    TransformSceneNode m_SceneLink;
    RuntimeScene* m_Scene;
};

// World values of one transform named by its (hierarchy, slot), for bulk work over the
// entries a change-dispatch pass returns; touches no Transform object.
Vector3f GetWorldPosition(const TransformAccess& access);
void GetWorldPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation);

// Transform's own bit in the change dispatch; -1 until the class is initialised.
extern int32_t gOwnChangeFlagSystem;
// RectTransform's systems; -1 until that class is initialised.
extern int32_t gRectTransformChangeSystem;
extern int32_t gRectTransformHierarchySystem;

extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;

// The RectTransform class record when one is registered (its layout code lives with the
// UI); null otherwise. Used to keep a RectTransform when transforms are merged or replaced.
void SetRectTransformHooks(const RuntimeTypeInfo* rectTransformType,
                           void (*setAnchoredPositionRaw)(Transform& rect, float x, float y));
