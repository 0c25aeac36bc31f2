#pragma once
// How the animation library reaches managed classes and script assets. The library sits
// below the scripting layer, so the questions go through this small interface, which the
// scripting layer installs at start-up. Without it (the Null calls) no script asset has a
// class, no class has fields, and no class derives from or carries anything.
#include <cstdint>
#include <vector>

// Managed class records are opaque here.
typedef const void* AnimationScriptClass;

// One field of a managed class as the animated-field binding reads it.
struct AnimationScriptField
{
    const char* name = "";
    int32_t typeCode = 0;                   // the runtime's element type code (2 bool, 12 float, 13 double)
    int32_t offset = 0;                     // from the object's start, the 16-byte header included
    AnimationScriptClass fieldClass = nullptr; // the field's class; for arrays the element class
};

// The managed classes of the animation and core modules the animation library names.
enum AnimationModuleScriptClass : int
{
    kAnimationScriptStateMachineBehaviour = 0,
    kAnimationScriptSharedBetweenAnimatorsAttribute = 1,
    kAnimationScriptPlayableBehaviour = 2,
    kAnimationScriptScriptableObject = 3,
};

class IAnimationScriptCalls
{
public:
    virtual ~IAnimationScriptCalls() = default;
    // The managed class of the loaded script asset with this instance ID; null when the ID
    // names no loaded script asset or its class is missing. Never loads.
    virtual AnimationScriptClass GetScriptAssetClass(int32_t instanceID) = 0;
    // The class of a managed object (null for null).
    virtual AnimationScriptClass GetObjectClass(const void* object) = 0;
    virtual AnimationScriptClass GetParentClass(AnimationScriptClass klass) = 0;
    // Appends the class's own fields (not its bases'), in the runtime's order.
    virtual void GetFields(AnimationScriptClass klass, std::vector<AnimationScriptField>& out) = 0;
    virtual AnimationScriptClass GetModuleClass(AnimationModuleScriptClass which) = 0;
    // The class is base or derives from it.
    virtual bool ClassHasParent(AnimationScriptClass klass, AnimationScriptClass base) = 0;
    virtual bool ClassHasAttribute(AnimationScriptClass klass, AnimationScriptClass attribute) = 0;
};

class NullAnimationScriptCalls final : public IAnimationScriptCalls
{
public:
    AnimationScriptClass GetScriptAssetClass(int32_t) override { return nullptr; }
    AnimationScriptClass GetObjectClass(const void*) override { return nullptr; }
    AnimationScriptClass GetParentClass(AnimationScriptClass) override { return nullptr; }
    void GetFields(AnimationScriptClass, std::vector<AnimationScriptField>&) override {}
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass) override { return nullptr; }
    bool ClassHasParent(AnimationScriptClass, AnimationScriptClass) override { return false; }
    bool ClassHasAttribute(AnimationScriptClass, AnimationScriptClass) override { return false; }
};

IAnimationScriptCalls& GetAnimationScriptCalls();
// Null restores the Null calls.
void SetAnimationScriptCalls(IAnimationScriptCalls* calls);
