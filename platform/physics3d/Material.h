#pragma once
// A surface material: friction and bounciness the solver uses for contacts of its shapes,
// and how each is combined with the material of the other shape of a contact.
namespace physics3d
{
// In increasing order of precedence: a pair of shapes combines by the later of their modes.
enum CombineMode : int
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};

// The value of a pair whose materials give a and b and whose modes are the two given.
float CombineMaterialValues(float a, CombineMode modeA, float b, CombineMode modeB);

class Material
{
public:
    float getStaticFriction() const { return m_StaticFriction; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    // Changes reach the contacts of the material's shapes from the next step on.
    void setStaticFriction(float value) { m_StaticFriction = value; }
    void setDynamicFriction(float value) { m_DynamicFriction = value; }
    void setRestitution(float value) { m_Restitution = value; }
    // A mode outside the four is refused (the old one stays).
    void setFrictionCombineMode(CombineMode mode);
    void setRestitutionCombineMode(CombineMode mode);
    void release() { delete this; }

private:
    friend class Physics;
    Material(float staticFriction, float dynamicFriction, float restitution)
        : m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution)
    {
    }
    float m_StaticFriction;
    float m_DynamicFriction;
    float m_Restitution;
    CombineMode m_FrictionCombine = kCombineAverage;
    CombineMode m_RestitutionCombine = kCombineAverage;
};
} // namespace physics3d
