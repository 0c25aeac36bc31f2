/*
 * Stores and finds native functions by binding name.
 */
#include "scripting/bindings/BindingRegistrar.h"

void* BindingRegistrar::Find(std::string_view name) const
{
    auto it = m_Functions.find(name);
    return it != m_Functions.end() ? it->second : nullptr;
}

void BindingRegistrar::AddFunction(const char* name, void* function)
{
    // The key only views the characters, so they must outlive the registrar; adding a name again
    // replaces its function.
    m_Functions[std::string_view(name)] = function;
}
