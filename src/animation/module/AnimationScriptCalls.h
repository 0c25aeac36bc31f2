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

class Object;
class GameObject;
class TypeTree;
struct RuntimeTypeInfo;

// A named field of a managed class as the animated-property tables read it.
struct AnimationScriptFieldInfo
{
    int32_t offset = -1;                   // from the object's start, -1 when the field has none
    bool isValueType = false;
    bool isEnum = false;
    bool isClass = false;                  // a reference type (object reference candidate)
    const RuntimeTypeInfo* nativeType = nullptr; // the engine class the field's class maps to, or null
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

    // Script components as the animated-property bindings reach them. Without the scripting
    // layer nothing is found and nothing binds.
    // The script component on the game object whose script asset has this instance ID.
    virtual Object* FindScriptComponent(GameObject& gameObject, int32_t scriptInstanceID)
    {
        (void)gameObject, (void)scriptInstanceID;
        return nullptr;
    }
    // The component's managed object (null without one) and managed class (null when the
    // script is missing).
    virtual void* GetComponentManagedObject(Object& component) { (void)component; return nullptr; }
    virtual AnimationScriptClass GetComponentClass(Object& component) { (void)component; return nullptr; }
    // The component's type tree with its managed fields (offsets inside the managed object
    // carry bit 31); false when it cannot be made.
    virtual bool GenerateComponentTypeTree(Object& component, TypeTree& tree) { (void)component, (void)tree; return false; }
    // The field of that name in the class or its bases; false when there is none.
    virtual bool FindField(AnimationScriptClass klass, const char* name, AnimationScriptFieldInfo& out)
    {
        (void)klass, (void)name, (void)out;
        return false;
    }
    // The managed object of an engine object (null for null) and the instance ID behind a
    // managed engine object (0 for null or a destroyed one).
    virtual void* GetObjectWrapper(Object* object) { (void)object; return nullptr; }
    virtual int32_t GetWrapperInstanceID(void* wrapper) { (void)wrapper; return 0; }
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
