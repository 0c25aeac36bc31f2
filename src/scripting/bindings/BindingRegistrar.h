#pragma once
// How a family of native bindings hands its functions to the start-up binding list. Each
// binding unit of families/ defines one routine named after its file,
//
//   void RegisterTransformBindings(BindingRegistrar& registrar);   // families/TransformBindings.cpp
//
// which adds a (binding name, native function) pair per binding it implements. The build
// generates the list of these routines from the files present, so a new family is one new
// unit and nothing else to edit. Only names of the build's name list are registered.
#include <map>
#include <string_view>

class BindingRegistrar
{
public:
    template<class R, class... A>
    void Add(const char* name, R (*function)(A...))
    {
        AddFunction(name, reinterpret_cast<void*>(function));
    }
    // The function added for a name; null when no family implements it.
    void* Find(std::string_view name) const;
    const std::map<std::string_view, void*>& Functions() const { return m_Functions; }

private:
    void AddFunction(const char* name, void* function);
    std::map<std::string_view, void*> m_Functions;
};

// Every family of this build (the generated list).
void RegisterBindingFamilies(BindingRegistrar& registrar);
