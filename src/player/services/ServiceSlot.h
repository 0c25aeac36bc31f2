#pragma once
// Where the player reaches a neighbouring subsystem that is installed at start-up: the
// installed implementation, or the neighbour's Null implementation until one is installed
// (and again after null is installed). Main-thread state, written between frames.
template<class Interface>
class ServiceSlot
{
public:
    constexpr explicit ServiceSlot(Interface& fallback) : m_Fallback(&fallback), m_Installed(nullptr) {}
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    Interface& Get() const { return m_Installed != nullptr ? *m_Installed : *m_Fallback; }
    void Set(Interface* installed) { m_Installed = installed; }

private:
    Interface* m_Fallback;
    Interface* m_Installed;
};

// Defines the getter and setter of one neighbour over a slot whose fallback is its Null
// implementation. Use at namespace scope in one source file.
#define TOLVA_DEFINE_SERVICE_SLOT(Interface, NullImplementation, Getter, Setter) \
    namespace                                                                    \
    {                                                                            \
    NullImplementation g##NullImplementation;                                    \
    ServiceSlot<Interface> g##Interface##Slot(g##NullImplementation);            \
    }                                                                            \
    Interface& Getter() { return g##Interface##Slot.Get(); }                     \
    void Setter(Interface* installed) { g##Interface##Slot.Set(installed); }
