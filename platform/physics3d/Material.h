#pragma once
// A surface material: friction and bounciness the solver uses for contacts of its shapes.
namespace physics3d
{
class Material
{
public:
    float getStaticFriction() const { return m_StaticFriction; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getRestitution() const { return m_Restitution; }
    void setStaticFriction(float value) { m_StaticFriction = value; }
    void setDynamicFriction(float value) { m_DynamicFriction = value; }
    void setRestitution(float value) { m_Restitution = value; }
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
};
} // namespace physics3d
