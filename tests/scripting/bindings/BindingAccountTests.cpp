// The account of the build's binding list: every name the start-up list registers has a
// family that implements it, or is owed by the subsystem named in the table below, which
// registers it when its engine side is built. The test prints what is still owed, by
// subsystem and class. Registering a name means taking it out of the table.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scripting/bindings/BindingNames.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/InternalCallList.h"
#include "scripting/bindings/BindingTestSupport.h"

namespace
{
struct OwedBindings
{
    // A whole managed class ("TolvaEngine.Camera") or one binding name ("...::Method").
    const char* classOrName;
    const char* subsystem;
};

// Names of the list no family of this build implements, with the subsystem that will (none
// today: every listed name is bound).
const std::vector<OwedBindings> kOwed = {};

std::string ClassOf(const std::string& name)
{
    return name.substr(0, name.find("::"));
}
} // namespace

TEST(BindingAccount, EveryNameIsRegisteredOrOwedByANamedSubsystem)
{
    BindingRegistrar built;
    RegisterBindingFamilies(built);
    EXPECT_EQ(FindUnlistedBindings(), std::vector<std::string>{}) << "registered names must be in the build's list";

    std::map<std::string, const OwedBindings*> owedByKey;
    for (const OwedBindings& owed : kOwed)
        EXPECT_TRUE(owedByKey.emplace(owed.classOrName, &owed).second) << owed.classOrName << " is in the table twice";

    // subsystem -> class -> names still owed
    std::map<std::string, std::map<std::string, std::vector<std::string>>> owedNames;
    std::set<std::string> usedKeys;
    size_t registered = 0, owed = 0;
    for (const char* listed : GetBuildBindingNames())
    {
        const std::string name = listed;
        const bool isRegistered = built.Find(name) != nullptr;
        auto byName = owedByKey.find(name);
        if (isRegistered)
        {
            ++registered;
            EXPECT_EQ(byName, owedByKey.end()) << name << " is registered: take it out of the table";
            continue;
        }
        const OwedBindings* entry = byName != owedByKey.end() ? byName->second : nullptr;
        if (entry == nullptr)
        {
            auto byClass = owedByKey.find(ClassOf(name));
            entry = byClass != owedByKey.end() ? byClass->second : nullptr;
        }
        if (entry == nullptr)
        {
            ADD_FAILURE() << name << " is not registered and no subsystem in the table owes it";
            continue;
        }
        ++owed;
        usedKeys.insert(entry->classOrName);
        owedNames[entry->subsystem][ClassOf(name)].push_back(name.substr(name.find("::") + 2));
    }
    // A table entry that covers no unregistered name is out of date.
    for (const OwedBindings& entry : kOwed)
        EXPECT_EQ(usedKeys.count(entry.classOrName), 1u) << entry.classOrName << " owes nothing: take it out of the table";

    EXPECT_EQ(registered + owed, kBuildBindingCount);
    printf("Bindings registered: %zu of %zu; owed by their subsystems: %zu\n", registered, kBuildBindingCount, owed);
    for (const auto& [subsystem, classes] : owedNames)
    {
        size_t count = 0;
        for (const auto& [klass, methods] : classes)
            count += methods.size();
        printf("%s (%zu):\n", subsystem.c_str(), count);
        for (const auto& [klass, methods] : classes)
        {
            std::string line;
            for (const std::string& method : methods)
                line += (line.empty() ? "" : ", ") + method;
            printf("  %s (%zu): %s\n", klass.c_str(), methods.size(), line.c_str());
        }
    }
}
