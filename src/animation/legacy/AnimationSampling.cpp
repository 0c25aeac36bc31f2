// Legacy curve binding and blending: every distinct animated property of the component's
// clips is bound once (the bound curves); each state points at its own curve per bound
// curve; a sample blends the enabled states per bound curve by layer and weight and writes
// Transforms, fields, active states and material properties. Curves of classes other than
// Transform and Material bind through the animation binding registry.
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/legacy/Animation.h"
#include "animation/legacy/CurveID.h"
#include "core/math/Quaternionf.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "shaders/material/Material.h"

namespace
{
// Weights at or below this count as none: such states are left out when states are chosen, and a
// weight sum this small is not scaled up, which would divide by almost zero.
constexpr float kWeightEpsilon = 1e-4f;
constexpr float kDegreesToRadians = 0.017453292f;

// Which clip curve list a key came from, so a state's curve pointer is read with its type.
enum CurveSource : int32_t
{
    kRotationSource,
    kEulerSource,
    kPositionSource,
    kScaleSource,
    kFloatSource,
};

// Uses the hash already stored in the key. Different keys may share one, and CurveID's equality
// then tells them apart.
struct CurveKeyHash
{
    size_t operator()(const CurveID& id) const { return size_t(uint32_t(id.hash)); }
};

// One distinct property, in bound-curve order. The id borrows its strings from the clip, so an
// entry is usable only while the clips' curves stay unchanged.
struct CurveKeyEntry
{
    CurveID id;
    CurveSource source;
};

// 90 degrees becomes about 1.5708 radians before the conversion, which uses the ZXY order.
Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees)
{
    return EulerToQuaternion(Vector3f(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians), kOrderZXY);
}

// A weighted sum of opposed rotations can shrink to almost nothing; below a length of 1e-5 the
// identity is returned instead of dividing by it.
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float m = Magnitude(q);
    return m < 1e-5f ? Quaternionf(0, 0, 0, 1) : q * (1.0f / m);
}

// Compares the leading characters only, so a single axis such as m_LocalPosition.x matches too.
// IsTransformProperty below asks for the full name.
bool IsTransformAttribute(const char* attribute)
{
    return std::strncmp(attribute, "m_LocalRotation", 15) == 0 || std::strncmp(attribute, "m_LocalEuler", 12) == 0 ||
           std::strncmp(attribute, "m_LocalPosition", 15) == 0 || std::strncmp(attribute, "m_LocalScale", 12) == 0;
}

// The curve list of the clip that a key's source names.
template<class F>
void ForEachClipCurve(AnimationClip& clip, F&& f)
{
    // The callback gets the curve as an untyped pointer, and the source says how to cast it back.
    // Each CurveID takes the curve's own m_BindingHash by reference, so the hash is computed on
    // the first visit and reused on later ones.
    const RuntimeTypeInfo* transform = TypeOf<Transform>();
    for (QuaternionCurve& c : clip.GetRotationCurves())
        f(CurveID(c.path.c_str(), transform, "m_LocalRotation", nullptr, c.m_BindingHash), kRotationSource, static_cast<const void*>(&c.curve),
          c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetEulerCurves())
        f(CurveID(c.path.c_str(), transform, "m_LocalEuler", nullptr, c.m_BindingHash), kEulerSource, static_cast<const void*>(&c.curve),
          c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetPositionCurves())
        f(CurveID(c.path.c_str(), transform, "m_LocalPosition", nullptr, c.m_BindingHash), kPositionSource, static_cast<const void*>(&c.curve),
          c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetScaleCurves())
        f(CurveID(c.path.c_str(), transform, "m_LocalScale", nullptr, c.m_BindingHash), kScaleSource, static_cast<const void*>(&c.curve),
          c.curve.GetKeyCount());
    for (FloatCurve& c : clip.GetFloatCurves())
        f(CurveID(c.path.c_str(), c.classID, c.attribute.c_str(), reinterpret_cast<const void*>(intptr_t(c.script.GetInstanceID())), c.m_BindingHash),
          kFloatSource, static_cast<const void*>(&c.curve), c.curve.GetKeyCount());
}

// The target is no longer registered under the instance ID it was bound with.
bool TargetGone(const LegacyBoundCurve& curve)
{
    // Compares addresses without reading through the bound pointer, which may already dangle.
    return InstanceIDToLoadedObject(curve.targetInstanceID) != curve.bound.targetObject;
}

template<class Curve>
bool HasFiniteRange(const Curve& curve)
{
    // An empty curve is refused before its range is asked for; a range that starts or ends at
    // infinity or NaN is refused below.
    if (curve.GetKeyCount() == 0)
        return false;
    float first = 0, last = 0;
    curve.GetRange(first, last);
    return std::isfinite(first) && std::isfinite(last);
}

// The weights of a set of states sorted by layer: higher layers take weight first, each
// layer group gets what the groups above left, then the whole is normalised.
template<class Contributes>
void ComputeBlendWeights(AnimationState* const* states, int32_t count, Contributes contributes, float* weights)
{
    // Stack storage for the usual counts, the heap beyond.
    float groupSumStack[64];
    int32_t groupStack[64];
    std::vector<float> groupSumHeap;
    std::vector<int32_t> groupHeap;
    float* groupSum = groupSumStack;
    int32_t* group = groupStack;
    if (count > 64)
    {
        groupSumHeap.resize(size_t(count));
        groupHeap.resize(size_t(count));
        groupSum = groupSumHeap.data();
        group = groupHeap.data();
    }
    // States of one layer must be adjacent, as SortStates leaves them, because a new group starts
    // whenever the layer differs from the previous state's.
    int32_t g = 0;
    groupSum[0] = 0.0f;
    for (int32_t k = 0; k < count; ++k)
    {
        if (k > 0 && states[k]->GetLayer() != states[k - 1]->GetLayer())
            groupSum[++g] = 0.0f;
        group[k] = g;
        weights[k] = contributes(k) ? states[k]->GetWeight() : 0.0f;
        groupSum[g] += weights[k];
    }
    float remaining = 1.0f;
    // groupSum changes meaning here, from a layer's weight sum to its factor. Example: an upper
    // layer with 0.25 and a lower one with 1 and 1. The first factor is 1 / max(0.25, 1) = 1 and
    // leaves 0.75; the second is 0.75 / 2 = 0.375, so the weights become 0.25, 0.375 and 0.375.
    for (int32_t i = 0; i <= g; ++i)
    {
        const float factor = remaining / std::max(groupSum[i], 1.0f);
        remaining = remaining - groupSum[i] * remaining;
        // A layer whose sum exceeds 1 would leave a negative rest. It is held at 0, and the layers
        // below get nothing.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
        groupSum[i] = factor;
    }
    float sum = 0.0f;
    for (int32_t k = 0; k < count; ++k)
    {
        weights[k] *= groupSum[group[k]];
        sum += weights[k];
    }
    // Makes the weights add up to 1 when the layers did not fill it: a lone state with weight 0.5
    // is scaled by 2 and drives the property fully.
    const float scale = sum > kWeightEpsilon ? 1.0f / sum : 0.0f;
    for (int32_t k = 0; k < count; ++k)
        weights[k] *= scale;
}


// A Transform (or derived) key of one of the four local properties, named exactly.
bool IsTransformProperty(const CurveID& id)
{
    // Exact names matter here because RebuildBoundCurves sends a match to ResolveBinding, which
    // knows whole vectors and rotations but no single axis.
    return id.type->IsDerivedFrom(TypeOf<Transform>()) &&
           (std::strcmp(id.attribute, "m_LocalPosition") == 0 || std::strcmp(id.attribute, "m_LocalScale") == 0 ||
            std::strcmp(id.attribute, "m_LocalRotation") == 0 || std::strcmp(id.attribute, "m_LocalEuler") == 0);
}

// The binding of a GameObject, Transform or Material property on the Transform found by the
// key's path: the kind and where it writes (for a material, the material index and the
// encoded property word, on the first renderer of the Transform's GameObject). Unbound (kind
// 0) when the property does not exist there.
BoundCurve ResolveBinding(const RuntimeTypeInfo* type, Transform& target, const char* attribute)
{
    if (type == TypeOf<GameObject>())
    {
        if (std::strcmp(attribute, "m_IsActive") == 0 && target.GetGameObjectPtr() != nullptr)
            return BoundCurve{nullptr, kBoundGameObjectActive, 0, nullptr, target.GetGameObjectPtr()};
        return BoundCurve();
    }
    if (type == TypeOf<Material>())
    {
        int32_t materialIndex = 0, kind = 0, component = 0;
        std::string property;
        Renderer* renderer = target.GetGameObjectPtr() != nullptr ? target.GetGameObjectPtr()->QueryComponent<Renderer>() : nullptr;
        if (renderer == nullptr || !ParseLegacyMaterialAttribute(attribute, materialIndex, kind, component, property))
            return BoundCurve();
        const int32_t nameID = GetPropertyID(property.c_str());
        if (nameID < 0)
            return BoundCurve();
        // Example: kind 15, name ID 100 and component 2 give 15 + 3200 + 1073741824 = 1073745039.
        // Components end at 3, so bit 31 stays clear and the word is positive as an int32_t.
        // ApplyFloat takes it apart again.
        const uint32_t word = uint32_t(kind) | (uint32_t(nameID & 0xFFFFFF) << 5) | (uint32_t(component) << 29);
        // The value pointer carries the material index here, not an address, so it must not be
        // dereferenced.
        return BoundCurve{reinterpret_cast<void*>(intptr_t(materialIndex)), int32_t(word), 0, nullptr, renderer};
    }
    const int32_t kind = std::strcmp(attribute, "m_LocalPosition") == 0   ? kBoundTransformPosition
                         : std::strcmp(attribute, "m_LocalScale") == 0    ? kBoundTransformScale
                         : std::strcmp(attribute, "m_LocalRotation") == 0 ? kBoundTransformRotation
                         : std::strcmp(attribute, "m_LocalEuler") == 0    ? kBoundTransformEuler
                                                                          : kUnboundCurve;
    if (kind == kUnboundCurve)
        return BoundCurve();
    return BoundCurve{&target, kind, 0, nullptr, &target};
}
} // namespace

CurveID::CurveID(const char* p, const RuntimeTypeInfo* c, const char* a, const void* s, int32_t& cachedHash)
    : path(p), type(c), attribute(a), script(s)
{
    // The cache is a reference, so the hash is written back to the caller's variable. Zero means
    // not computed yet, and a missing type is hashed as -1.
    if (cachedHash == 0)
        cachedHash = ComputeCurveIDHash(p, c != nullptr ? c->persistentTypeID : -1, a);
    hash = cachedHash;
}

int32_t ComputeCurveIDHash(const char* path, int32_t classID, const char* attribute)
{
    // The script is not part of the hash: keys that differ by script alone share it and are told
    // apart in operator==.
    const uint32_t h = XXH32(path, std::strlen(path), kCurveIDHashSeed) ^ uint32_t(classID) ^ XXH32(attribute, std::strlen(attribute), kCurveIDHashSeed);
    // Keeps the result at 2 or above, so it cannot be mistaken for the zero that marks an empty
    // cache.
    return int32_t(h) < 2 ? 2 : int32_t(h);
}

// Splits an attribute into material index, property and component. Examples: [2]._Color.g gives
// index 2, property _Color and component 1; _MainTex.offset.y gives index 0, property _MainTex and
// component 3. After a false result the outputs may be half filled and must not be used.
bool ParseLegacyMaterialAttribute(const char* attribute, int32_t& index, int32_t& kind, int32_t& component, std::string& property)
{
    index = 0;
    const char* p = attribute;
    if (*p == '[')
    {
        char* end = nullptr;
        const long n = std::strtol(p + 1, &end, 10);
        if (end == nullptr || end[0] != ']' || end[1] != '.' || n < 0 || n > 0xFFFF)
            return false;
        index = int32_t(n);
        p = end + 2;
    }
    const char* dot = std::strchr(p, '.');
    // Without a dot, the whole remainder names a float property.
    if (dot == nullptr)
    {
        property = p;
        kind = kBoundMaterialFloat;
        component = 0;
        return !property.empty();
    }
    property.assign(p, dot);
    const char* comp = dot + 1;
    const size_t length = std::strlen(comp);
    if (property.empty() || length == 0)
        return false;
    kind = kBoundMaterialVectorComponent;
    const char last = comp[length - 1];
    switch (comp[0])
    {
        case 'r':
            if (length != 1)
                return false;
            component = 0;
            return true;
        case 'x': component = 0; return true;
        case 'g':
        case 'y': component = 1; return true;
        case 'b':
        case 'z': component = 2; return true;
        case 'a':
        case 'w': component = 3; return true;
        // Scale takes components 0 and 1, offset 2 and 3, with the axis read from the last
        // character: scale.y is 1 and offset.x is 2.
        case 's':
            kind = kBoundMaterialScaleOffsetComponent;
            component = last == 'x' ? 0 : 1;
            return true;
        case 'o':
            kind = kBoundMaterialScaleOffsetComponent;
            component = last == 'x' ? 2 : 3;
            return true;
        default:
            return false;
    }
}
bool CurveID::operator==(const CurveID& o) const
{
    // The integer and pointer tests come before the string compares and reject most unequal keys
    // cheaply. The strings still have to be compared, since equal hashes do not prove equal keys.
    return hash == o.hash && type == o.type && std::strcmp(path, o.path) == 0 && std::strcmp(attribute, o.attribute) == 0 && script == o.script;
}

uint64_t Animation::TransformChangeMask() const
{
    // Zero asks for no mark beyond what the setters do anyway.
    if (!m_AnimatePhysics)
        return 0;
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    return dispatch != nullptr ? dispatch->GetSystemMaskForInterests(1u << kInterestAnimationMark) : 0;
}

bool Animation::Sample()
{
    const int32_t selfID = GetInstanceID();
    // The order of steps matters: validation may ask for a rebuild, and both the rebuild and the
    // resort must be done before the active states are picked, because the masks depend on the
    // curve tables and on the state order.
    ValidateBoundCurves();
    if ((m_DirtyMask & AnimationState::kRebuildBindings) != 0)
        RebuildBoundCurves();
    if ((m_DirtyMask & AnimationState::kResortStates) != 0)
    {
        SortStates();
        m_DirtyMask &= ~uint32_t(AnimationState::kResortStates);
        // Dropping the count makes ComputeActiveStates see a change if any state is active, so it
        // rebuilds the masks, whose bit k means position k of the active list.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return true;
    // Three ways: more than 32 active states take the path without masks, no active state leaves
    // nothing to blend, and otherwise the masked path runs.
    const bool whole = !ComputeActiveStates() ? BlendAllStates() : m_ActiveStateCount == 0 || BlendActiveStates();
    if (!whole)
    {
        // A blend that stopped early may have lost the component itself, so no member is touched
        // before this test. It is repeated below because the pending refresh can run a script as
        // well.
        if (!IsObjectAlive(selfID, this))
            return false;
        RefreshPendingTarget();
        return IsObjectAlive(selfID, this);
    }
    // Additive states come last because they build on the values that the blend has just written
    // to the Transforms.
    BlendAdditiveStates();
    QueueTransformChanges();
    return true;
}

void Animation::SortStates()
{
    // Descending by layer gives ComputeBlendWeights its adjacent groups, highest first. Within a
    // layer the names run backwards, so Walk comes before Idle.
    std::stable_sort(m_AnimationStates.begin(), m_AnimationStates.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
    });
}

void Animation::ValidateBoundCurves()
{
    // While the instance-ID map has not changed, every target is still registered under its ID.
    const uint64_t changes = GetInstanceIDMapChangeCount();
    if (changes == m_ValidatedIDMapChanges)
        return;
    m_ValidatedIDMapChanges = changes;
    for (const LegacyBoundCurve& curve : m_BoundCurves)
    {
        if (curve.bound.kind == kUnboundCurve)
            continue;
        if (TargetGone(curve))
        {
            // One lost target discards the whole set. Sample reads the flag right after this call
            // and binds again before anything is written.
            ClearBoundCurves();
            m_DirtyMask |= AnimationState::kRebuildBindings;
            return;
        }
    }
}

void Animation::RebuildBoundCurves()
{
    // Maps a property to its position in keys, which is also its bound-curve index. The first clip
    // curve that names a property settles its source.
    std::unordered_map<CurveID, int32_t, CurveKeyHash> index(2048);
    std::vector<CurveKeyEntry> keys;
    Transform* root = QueryTransform();
    // Without a Transform, keys stays empty, so the binding loop below does not reach root->Find
    // with a null root.
    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
        {
            if (state->GetClip() == nullptr)
                continue;
            ForEachClipCurve(*state->GetClip(), [&](const CurveID& id, CurveSource source, const void*, int) {
                if (index.emplace(id, int32_t(keys.size())).second)
                    keys.push_back(CurveKeyEntry{id, source});
            });
        }
    }
    m_BoundCurves.clear();
    m_BoundCurves.resize_initialized(keys.size(), LegacyBoundCurve());
    m_AnimatedTransforms.clear();
    // The animated mark of the transforms below the component, rebuilt with the bindings.
    std::unordered_set<const Transform*> animated;

    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const CurveID& id = keys[k].id;
        LegacyBoundCurve& out = m_BoundCurves[k];
        Transform* target = id.path[0] == '\0' ? root : root->Find(id.path);
        // A skipped key keeps its default, unbound entry, so positions in m_BoundCurves still
        // match those in keys and in the states' curve tables.
        if (target == nullptr || id.type == nullptr)
            continue;
        BoundCurve bound;
        const RuntimeTypeInfo* transformType = TypeOf<Transform>();
        if (id.type == TypeOf<GameObject>() || id.type == TypeOf<Material>() || IsTransformProperty(id))
        {
            bound = ResolveBinding(id.type, *target, id.attribute);
            // The curve list must agree with the attribute (a float curve may not drive a vector).
            if (bound.kind >= kBoundTransformPosition && bound.kind <= kBoundTransformEuler && keys[k].source == kFloatSource)
                bound = BoundCurve();
        }
        else if (registry != nullptr && keys[k].source == kFloatSource)
        {
            // Other properties, a single axis of a Transform included, go through the registry,
            // and only as float curves.
            GenericBinding generic;
            const int32_t scriptID = int32_t(reinterpret_cast<intptr_t>(id.script));
            registry->CreateGenericBinding(id.path, id.type, scriptID, id.attribute, false, generic);
            if (registry->BindFloatCurve(generic, *target, bound) == nullptr)
                bound = BoundCurve();
        }
        if (bound.kind == kUnboundCurve)
            continue;
        // Decided by the leading characters, so a Transform whose single axis was bound through
        // the registry is marked as animated too.
        if (id.type->IsDerivedFrom(transformType) && IsTransformAttribute(id.attribute))
            animated.insert(target);
        out.bound = bound;
        out.targetInstanceID = bound.targetObject != nullptr ? bound.targetObject->GetInstanceID() : 0;
    }

    if (root != nullptr)
    {
        // Walks depth first and does not go below an animated Transform, so the list ends up with
        // the topmost ones; QueueTransformChanges passes each to the hierarchy call. Children are
        // pushed backwards so that they come off the stack in order.
        std::vector<Transform*> stack{root};
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            if (animated.count(t) != 0)
            {
                m_AnimatedTransforms.push_back(t);
                continue;
            }
            for (int c = t->GetChildrenCount() - 1; c >= 0; --c)
                stack.push_back(&t->GetChild(c));
        }
    }

    const int32_t boundCount = int32_t(keys.size());
    for (AnimationState* state : m_AnimationStates)
    {
        // The table needs a slot for every bound curve before SetCurve fills any, because blending
        // indexes it with the bound-curve index.
        state->AllocateCurves(boundCount);
        if (state->GetClip() == nullptr)
            continue;
        ForEachClipCurve(*state->GetClip(), [&](const CurveID& id, CurveSource source, const void* curve, int keyCount) {
            auto found = index.find(id);
            // Blending casts a slot by the kind of its bound curve, so a curve from another list
            // may not fill it. Empty curves stay out too, which is why BlendAdditiveStates can
            // read key 0 of what it finds.
            if (found == index.end() || keyCount == 0 || keys[size_t(found->second)].source != source)
                return;
            bool finite = false;
            if (source == kRotationSource)
                finite = HasFiniteRange(*static_cast<const AnimationCurveQuaternion*>(curve));
            else if (source == kFloatSource)
                finite = HasFiniteRange(*static_cast<const AnimationCurve*>(curve));
            else
                finite = HasFiniteRange(*static_cast<const AnimationCurveVector3*>(curve));
            if (!finite)
                return;
            const LegacyBoundCurve& b = m_BoundCurves[size_t(found->second)];
            // Mixing is asked about for the Transform kinds alone; fields, materials and active
            // states are driven regardless.
            if (b.bound.kind >= kBoundTransformPosition && b.bound.kind <= kBoundTransformEuler &&
                !state->ShouldMixTransform(*static_cast<Transform*>(b.bound.targetObject)))
                return;
            state->SetCurve(found->second, curve);
        });
    }
    // The new bound curves start with empty masks. With the old count kept, an unchanged active
    // list would look up to date and the masks would stay empty.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(AnimationState::kRebuildBindings);
    // The targets were looked up just now, so validation can skip them until the map changes
    // again.
    m_ValidatedIDMapChanges = GetInstanceIDMapChangeCount();
    // Tells a blend that is waiting on a refresh that the curves it was walking have been
    // replaced.
    ++m_BindingsVersion;
}

bool Animation::ComputeActiveStates()
{
    int32_t count = 0;
    bool changed = false;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
    {
        AnimationState* s = m_AnimationStates[i];
        // Blend mode 0 alone takes part; mode 1 is added afterwards by BlendAdditiveStates. The
        // negated comparison also rejects a NaN weight.
        if (s->GetClip() == nullptr || !s->GetEnabled() || !(s->GetWeight() > kWeightEpsilon) || s->GetBlendMode() != 0)
            continue;
        // A mask has 32 bits, so a thirty-third state cannot be named in it; the false result
        // sends Sample to BlendAllStates.
        if (count == kMaxActiveStates)
            return false;
        if (m_ActiveStates[count] != s)
        {
            m_ActiveStates[count] = s;
            changed = true;
        }
        ++count;
    }
    // The masks depend on which states are active and not on their weights, so a plain fade
    // between samples does not rebuild them. Example: if active states 0 and 2 have a curve here,
    // the mask is 1 + 4 = 5.
    if (changed || count != m_ActiveStateCount)
    {
        m_ActiveStateCount = count;
        for (LegacyBoundCurve& curve : m_BoundCurves)
        {
            curve.affectedMask = 0;
            const size_t index = size_t(&curve - m_BoundCurves.begin());
            for (int32_t k = 0; k < count; ++k)
                if (m_ActiveStates[k]->GetCurves() != nullptr && m_ActiveStates[k]->GetCurves()[index] != nullptr)
                    curve.affectedMask |= 1u << k;
        }
    }
    return true;
}

// Contributor by contributor, so that each state's curves (laid out in bound-curve order in
// its clip) are read in order; each sum still adds the contributors in their order.
inline void Animation::SumFloatCurves(const BlendContributors& contributors, size_t first, size_t count, float* sums, bool* any)
{
    for (size_t j = 0; j < count; ++j)
    {
        sums[j] = 0.0f;
        any[j] = false;
    }
    for (int32_t k = 0; k < contributors.count; ++k)
    {
        // Moving the table on by first lets j index it together with sums and any.
        const void* const* table = contributors.curves[k] + first;
        const float time = contributors.times[k];
        const float weight = contributors.weights[k];
        for (size_t j = 0; j < count; ++j)
            if (const AnimationCurve* c = static_cast<const AnimationCurve*>(table[j]))
            {
                sums[j] += c->EvaluateClamp(time) * weight;
                // Separates a sum that happens to be zero from having no curve at all; callers
                // write the first and leave the field alone in the second.
                any[j] = true;
            }
    }
}

inline bool Animation::NoteFieldWritten(const LegacyBoundCurve& curve)
{
    Object* previous = m_LastAwakeTarget;
    // Example: writes to A, A and B refresh A once, when B is reached. B then waits for the next
    // change of target or for the end of the blend.
    if (previous == curve.bound.targetObject)
        return true;
    // Stored before the refresh runs, so that UnbindGoneTargets can drop the new target if it dies
    // there and RefreshPendingTarget can find it if the sample ends.
    m_LastAwakeTarget = curve.bound.targetObject;
    m_LastAwakeTargetID = curve.targetInstanceID;
    return previous == nullptr || RefreshWrittenTarget(*previous);
}

bool Animation::RefreshWrittenTarget(Object& target)
{
    const int32_t selfID = GetInstanceID();
    const uint32_t bindings = m_BindingsVersion;
    const uint64_t changes = GetInstanceIDMapChangeCount();
    target.AwakeAfterLoad(kAnimationAwakeFromLoad);
    // The alive test has to come first, since m_BindingsVersion belongs to an object that may be
    // gone. A changed version means that the caller's indices and curve tables are stale.
    if (!IsObjectAlive(selfID, this) || m_BindingsVersion != bindings)
        return false;
    // An unchanged ID map means that no target went away, which spares the walk over all bound
    // curves.
    if (GetInstanceIDMapChangeCount() != changes)
        UnbindGoneTargets();
    return true;
}

void Animation::UnbindGoneTargets()
{
    for (LegacyBoundCurve& curve : m_BoundCurves)
    {
        if (curve.bound.kind == kUnboundCurve || !TargetGone(curve))
            continue;
        if (curve.bound.kind >= kBoundTransformPosition && curve.bound.kind <= kBoundTransformEuler)
            m_AnimatedTransforms.erase(std::remove(m_AnimatedTransforms.begin(), m_AnimatedTransforms.end(), curve.bound.targetObject),
                                       m_AnimatedTransforms.end());
        // The entry is unbound in place and not removed, because the blend that led here is still
        // walking the curves by index.
        curve.bound = BoundCurve();
        m_DirtyMask |= AnimationState::kRebuildBindings;
    }
    if (m_LastAwakeTarget != nullptr && InstanceIDToLoadedObject(m_LastAwakeTargetID) != m_LastAwakeTarget)
        m_LastAwakeTarget = nullptr;
}

void Animation::RefreshPendingTarget()
{
    Object* pending = m_LastAwakeTarget;
    // Cleared before the call, because the component may not survive a script that the refresh
    // runs; Sample tests for that afterwards.
    m_LastAwakeTarget = nullptr;
    if (pending != nullptr && InstanceIDToLoadedObject(m_LastAwakeTargetID) == pending)
        pending->AwakeAfterLoad(kAnimationAwakeFromLoad);
}

// Blends one bound curve over the contributors (each with a weight above the threshold).
bool Animation::BlendBoundCurve(size_t index, const BlendContributors& contributors)
{
    const int32_t count = contributors.count;
    const float* weights = contributors.weights;
    const float* times = contributors.times;
    // A contributor's curve for this bound curve; null where its clip has none.
    auto curveOf = [&](int32_t k) -> const void* { return contributors.curves[k][index]; };
    LegacyBoundCurve& curve = m_BoundCurves[index];
    const int32_t kind = curve.bound.kind;
    const uint64_t mask = TransformChangeMask();
    bool any = false;
    switch (kind)
    {
        case kBoundTransformPosition:
        case kBoundTransformScale:
        {
            Vector3f sum(0, 0, 0);
            for (int32_t k = 0; k < count; ++k)
                if (const void* c = curveOf(k))
                {
                    const Vector3f v = static_cast<const AnimationCurveVector3*>(c)->Evaluate(times[k]);
                    // The weights were normalised beforehand, so this is an average: 4 at weight
                    // 0.25 and 8 at 0.75 give 1 + 6 = 7.
                    sum = sum + v * weights[k];
                    any = true;
                }
            // No contributor has a curve here, so the Transform keeps its value instead of being
            // set to zero.
            if (!any)
                return true;
            Transform& t = *static_cast<Transform*>(curve.bound.targetObject);
            if (kind == kBoundTransformPosition)
                t.SetLocalPositionAndMarkChanged(sum, mask);
            else
                t.SetLocalScaleAndMarkChanged(sum, mask);
            return true;
        }
        case kBoundTransformRotation:
        case kBoundTransformEuler:
        {
            Quaternionf sum(0, 0, 0, 0);
            for (int32_t k = 0; k < count; ++k)
                if (const void* c = curveOf(k))
                {
                    const float t = times[k];
                    Quaternionf q = kind == kBoundTransformRotation ? static_cast<const AnimationCurveQuaternion*>(c)->Evaluate(t)
                                                                    : EulerDegreesToQuaternion(static_cast<const AnimationCurveVector3*>(c)->Evaluate(t));
                    // q and -q are the same rotation. Turning each one to the side of the running
                    // sum keeps similar poses from cancelling out; the first meets a zero sum and
                    // is taken as it is.
                    if (Dot(q, sum) < 0.0f)
                        q = q * -1.0f;
                    sum = Quaternionf(sum.x + q.x * weights[k], sum.y + q.y * weights[k], sum.z + q.z * weights[k], sum.w + q.w * weights[k]);
                    any = true;
                }
            if (!any)
                return true;
            // A weighted sum of unit quaternions is in general shorter than 1, so it is brought
            // back to unit length before it is written.
            static_cast<Transform*>(curve.bound.targetObject)->SetLocalRotationAndMarkChanged(NormalizeSafe(sum), mask);
            return true;
        }
        case kUnboundCurve:
            return true;
        default:
        {
            float value = 0.0f;
            if (kind == kBoundEnum)
            {
                // Not blended: the heaviest state's value.
                float heaviest = kWeightEpsilon;
                // The comparison is strict, so on equal weights the earlier state wins: the one in
                // the higher layer or, within a layer, the one that sorts first.
                for (int32_t k = 0; k < count; ++k)
                {
                    const AnimationCurve* c = static_cast<const AnimationCurve*>(curveOf(k));
                    if (weights[k] > heaviest && c != nullptr)
                    {
                        heaviest = weights[k];
                        value = c->EvaluateClamp(times[k]);
                        any = true;
                    }
                }
            }
            else
                SumFloatCurves(contributors, index, 1, &value, &any);
            if (!any)
                return true;
            ApplyFloat(curve, value);
            // These four kinds write fields whose owner is told through AwakeAfterLoad; the other
            // kinds end here without a refresh.
            if (kind == kBoundFloat || kind == kBoundBool || kind == kBoundInt || kind == kBoundEnum)
                return NoteFieldWritten(curve);
            return true;
        }
    }
}

// The contributors among the states, in order (only states with a curve table get a weight,
// so every contributor has one).
void Animation::GatherContributors(AnimationState* const* states, const float* computed, int32_t count, float minimumWeight,
                                   BlendContributors& contributors)
{
    // The output arrays are the caller's and must hold count entries, as every state may pass the
    // threshold. Skipped states leave no gap, so n can lag behind k.
    contributors.count = 0;
    for (int32_t k = 0; k < count; ++k)
        if (computed[k] > minimumWeight)
        {
            const int32_t n = contributors.count++;
            contributors.curves[n] = states[k]->GetCurves();
            contributors.times[n] = states[k]->GetWrappedTime();
            contributors.weights[n] = computed[k];
        }
}

bool Animation::BlendActiveStates()
{
    float computed[kMaxActiveStates];
    const void* const* curves[kMaxActiveStates];
    float times[kMaxActiveStates];
    float weights[kMaxActiveStates];
    BlendContributors contributors{curves, times, weights, 0};
    // Zero is a usable start value, since curves with mask 0 are skipped before the comparison.
    uint32_t lastMask = 0;
    m_LastAwakeTarget = nullptr;
    const size_t boundCount = m_BoundCurves.size();
    for (size_t i = 0; i < boundCount;)
    {
        const uint32_t mask = m_BoundCurves[i].affectedMask;
        if (mask == 0)
        {
            ++i;
            continue;
        }
        // One set of contributors per run of curves with the same mask.
        if (mask != lastMask)
        {
            // States without a curve here take no share: if the upper layer's clip lacks this
            // property, the layer below gets the whole weight.
            ComputeBlendWeights(m_ActiveStates, m_ActiveStateCount, [mask](int32_t k) { return (mask & (1u << k)) != 0; }, computed);
            // Every state of the mask counts, however little weight the layers above left it.
            GatherContributors(m_ActiveStates, computed, m_ActiveStateCount, 0.0f, contributors);
            lastMask = mask;
        }
        if (m_BoundCurves[i].bound.kind != kBoundFloat)
        {
            if (!BlendBoundCurve(i, contributors))
                return false;
            ++i;
            continue;
        }
        // Float fields, what most curves drive, are blended here a stretch of one mask at a
        // time, without the dispatch over kinds; the writes and refreshes keep curve order (a
        // refresh may unbind later curves of the stretch).
        size_t end = i + 1;
        // Example: 150 float curves in a row under one mask are handled as 64, 64 and 22. The mask
        // does not change between them, so the contributors are kept.
        while (end < boundCount && end - i < kFloatStretch && m_BoundCurves[end].affectedMask == mask &&
               m_BoundCurves[end].bound.kind == kBoundFloat)
            ++end;
        float sums[kFloatStretch];
        bool any[kFloatStretch];
        SumFloatCurves(contributors, i, end - i, sums, any);
        for (size_t j = i; j < end; ++j)
        {
            const LegacyBoundCurve& curve = m_BoundCurves[j];
            // The kind is tested again because the refresh after an earlier write may have unbound
            // this curve since the stretch was measured.
            if (!any[j - i] || curve.bound.kind != kBoundFloat)
                continue;
            SetBoundCurveFloatValue(curve.bound, sums[j - i]);
            if (!NoteFieldWritten(curve))
                return false;
        }
        i = end;
    }
    // The last written target has no successor to trigger its refresh, so it happens here. The
    // member is cleared first, as the component may be gone after the call.
    Object* last = m_LastAwakeTarget;
    m_LastAwakeTarget = nullptr;
    return last == nullptr || RefreshWrittenTarget(*last);
}

bool Animation::BlendAllStates()
{
    const size_t n = m_AnimationStates.size();
    // Sized by all states of the component, since the number of active ones has no upper limit on
    // this path.
    std::vector<float> computed(n);
    std::vector<const void* const*> curves(n);
    std::vector<float> times(n);
    std::vector<float> weights(n);
    BlendContributors contributors{curves.data(), times.data(), weights.data(), 0};
    m_LastAwakeTarget = nullptr;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        // Without masks, the states that have a curve are found anew for each bound curve, and so
        // are the weights; the cost is states times curves.
        ComputeBlendWeights(
            m_AnimationStates.data(), int32_t(n),
            [&](int32_t k) {
                const AnimationState* s = m_AnimationStates[size_t(k)];
                return s->GetClip() != nullptr && s->GetEnabled() && s->GetWeight() > kWeightEpsilon && s->GetBlendMode() == 0 &&
                       s->GetCurves() != nullptr && s->GetCurves()[i] != nullptr;
            },
            computed.data());
        // Shares at or below the epsilon are dropped here, whereas BlendActiveStates keeps
        // everything above zero.
        GatherContributors(m_AnimationStates.data(), computed.data(), int32_t(n), kWeightEpsilon, contributors);
        if (!BlendBoundCurve(i, contributors))
            return false;
    }
    Object* last = m_LastAwakeTarget;
    m_LastAwakeTarget = nullptr;
    return last == nullptr || RefreshWrittenTarget(*last);
}

void Animation::BlendAdditiveStates()
{
    std::vector<AnimationState*> contributors;
    // Additive states do not compete for weight: layers and normalising play no part, and each one
    // adds its own share.
    for (AnimationState* s : m_AnimationStates)
        if (s->GetBlendMode() == 1 && s->GetClip() != nullptr && s->GetEnabled() && s->GetWeight() > kWeightEpsilon)
            contributors.push_back(s);
    if (contributors.empty())
        return;
    const uint64_t mask = TransformChangeMask();
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const LegacyBoundCurve& curve = m_BoundCurves[i];
        const int32_t kind = curve.bound.kind;
        // Unbound curves fall outside this range as well, including those whose target went away
        // during the blend, so the cast below meets a bound Transform.
        if (kind < kBoundTransformPosition || kind > kBoundTransformEuler)
            continue;
        Transform& t = *static_cast<Transform*>(curve.bound.targetObject);
        bool any = false;
        if (kind == kBoundTransformPosition || kind == kBoundTransformScale)
        {
            Vector3f value = kind == kBoundTransformPosition ? t.GetLocalPosition() : t.GetLocalScale();
            for (AnimationState* s : contributors)
            {
                const AnimationCurveVector3* c = static_cast<const AnimationCurveVector3*>(s->GetCurves() != nullptr ? s->GetCurves()[i] : nullptr);
                if (c == nullptr)
                    continue;
                const float w = std::min(std::max(s->GetWeight(), 0.0f), 1.0f);
                // Adds the change since the first key and not the value itself: with a first key
                // of 1, a sample of 3 and weight 0.5 it adds 1. Scale is treated the same way, by
                // sum and not by factor.
                value = value + (c->Evaluate(s->GetWrappedTime()) - c->GetKey(0).value) * w;
                any = true;
            }
            if (!any)
                continue;
            if (kind == kBoundTransformPosition)
                t.SetLocalPositionAndMarkChanged(value, mask);
            else
                t.SetLocalScaleAndMarkChanged(value, mask);
            continue;
        }
        Quaternionf rotation = t.GetLocalRotation();
        for (AnimationState* s : contributors)
        {
            const void* c = s->GetCurves() != nullptr ? s->GetCurves()[i] : nullptr;
            if (c == nullptr)
                continue;
            const float time = s->GetWrappedTime();
            Quaternionf first, sample;
            if (kind == kBoundTransformRotation)
            {
                const AnimationCurveQuaternion* q = static_cast<const AnimationCurveQuaternion*>(c);
                first = q->GetKey(0).value;
                sample = q->Evaluate(time);
            }
            else
            {
                const AnimationCurveVector3* e = static_cast<const AnimationCurveVector3*>(c);
                first = EulerDegreesToQuaternion(e->GetKey(0).value);
                sample = EulerDegreesToQuaternion(e->Evaluate(time));
            }
            // The rotation from the first key to the sample. Its sign is then chosen so that the
            // weighting below takes the shorter way round.
            Quaternionf delta = Conjugate(first) * sample;
            if (delta.w < 0.0f)
                delta = delta * -1.0f;
            const float w = std::min(std::max(s->GetWeight(), 0.0f), 1.0f);
            // Moves from the identity towards delta: weight 0 gives (0, 0, 0, 1), weight 1 gives
            // delta itself, and a w of 0.8 at weight 0.5 becomes 0.9 before normalising.
            delta = NormalizeSafe(Quaternionf(w * delta.x, w * delta.y, w * delta.z, w * (delta.w - 1.0f) + 1.0f));
            // Rotations do not commute, so the order of the states can change the result here.
            rotation = rotation * delta;
            any = true;
        }
        if (any)
            t.SetLocalRotationAndMarkChanged(NormalizeSafe(rotation), mask);
    }
}

void Animation::ApplyFloat(const LegacyBoundCurve& curve, float value)
{
    // A float field, what most curves drive, is neither a material word nor an object reference.
    if (curve.bound.kind == kBoundFloat)
    {
        SetBoundCurveFloatValue(curve.bound, value);
        return;
    }
    // For a material word the mask strips name and component and leaves the kind. The raw value is
    // still needed below, both for the reference kinds and to unpack the word.
    const int32_t kind = curve.bound.kind & 0x1F;
    // Material words keep their kind in the low five bits; the registry's kinds never end in 14 to 16.
    const bool material = curve.bound.customBinding == nullptr &&
                          (kind == kBoundMaterialFloat || kind == kBoundMaterialVectorComponent || kind == kBoundMaterialScaleOffsetComponent);
    if (!material)
    {
        // Object-reference fields (kinds 12 and 13) carry no float writer.
        if (curve.bound.kind == 12 || curve.bound.kind == 13)
            return;
        SetBoundCurveFloatValue(curve.bound, value);
        return;
    }
    Renderer* renderer = static_cast<Renderer*>(curve.bound.targetObject);
    const int32_t materialIndex = int32_t(reinterpret_cast<intptr_t>(curve.bound.valuePointer));
    // The index came from the clip's attribute, and the renderer's material list may be shorter
    // than that, so the bound is tested on each write.
    if (renderer->GetMaterialCount() <= materialIndex)
        return;
    // The sampler's own use of the renderer's instance, also while the world is not running
    // (a scripted Sample): not a script's material access, so no edit-mode complaint.
    Material* m = renderer->GetInstantiatedMaterial(materialIndex, 1);
    if (m == nullptr)
        return;
    // Read as unsigned, so the shifts bring in zeros. The word 1073745039 gives name ID 100 and
    // component 2, with kind 15 in its low five bits.
    const uint32_t word = uint32_t(curve.bound.kind);
    const int32_t nameID = int32_t((word >> 5) & 0xFFFFFF);
    const int32_t component = int32_t(word >> 29);
    if (kind == kBoundMaterialFloat)
        m->SetFloat(nameID, value);
    else if (kind == kBoundMaterialVectorComponent)
        m->SetColorComponent(nameID, component, value);
    else
        m->SetTextureScaleAndOffsetComponent(nameID, component, value);
}

void Animation::QueueTransformChanges()
{
    // Runs after both blends, so a Transform written by each of them is queued once per sample and
    // not once per write.
    for (Transform* t : m_AnimatedTransforms)
        QueueTransformHierarchyChanges(t);
}
