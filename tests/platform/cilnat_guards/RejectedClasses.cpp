// Managed classes the registration refuses to compile, one per CASE (the build's guard
// tests compile this file once per case and expect the case's message); CASE 0 keeps every
// rule and compiles.
#include <string>
#include <vector>

#include "cilnat/Registration.h"

namespace Guards
{
using cilnat::Ref;

class Behaviour : public System::Object
{
    CIL_CLASS(Behaviour, System::Object)
public:
    static constexpr bool kCilReceivesEngineMessages = true;
    Behaviour() {}
};

class Checked : public Behaviour
{
    CIL_CLASS(Checked, Behaviour)
public:
    Checked() {}
    CIL_FIELD(public, int32_t, count);
    CIL_METHOD(private, void, Update, ()) {}
#if CASE == 1
    // Its memory is invisible to the collector, and its destructor would never run.
    CIL_FIELD(public, std::string, text);
#elif CASE == 2
    CIL_FIELD(public, std::vector<Ref<Checked>>, others);
#elif CASE == 3
    // Not even as a plain member.
    std::vector<int> numbers;
#elif CASE == 4
    // A raw pointer to a managed object: the liveness walk would not see it.
    CIL_FIELD(public, Checked*, next);
#endif
};

#if CASE == 5
// An engine message declared without a method macro would never be called.
class Forgetful : public Behaviour
{
    CIL_CLASS(Forgetful, Behaviour)
public:
    Forgetful() {}
    void Update() {}
};
#elif CASE == 6
// Without CIL_CLASS the class would register as its base.
class Unmarked : public Checked
{
public:
    Unmarked() {}
};
#endif

void Register()
{
    cilnat::ImageBuilder image("Guards.dll");
    image.Class<Behaviour>("Guards", "Behaviour");
    image.Class<Checked>("Guards", "Checked");
#if CASE == 5
    image.Class<Forgetful>("Guards", "Forgetful");
#elif CASE == 6
    image.Class<Unmarked>("Guards", "Unmarked");
#endif
}
} // namespace Guards
