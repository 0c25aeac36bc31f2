// Start-up against the script metadata file: good, missing, stale and damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TestClasses.h"
#include "support/LogCapture.h"

using namespace TestNs;

namespace
{
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Registered wrongly: a data member declared without CIL_FIELD, an interface base left out of
// CIL_CLASS. And one that is right, with padding between its fields.
class Undeclared : public System::Object
{
    CIL_CLASS(Undeclared, System::Object)
public:
    Undeclared() {}
    CIL_FIELD(public, int32_t, declared);
    cilnat::Ref<Node> hidden;   // neither the liveness walk nor serialization would see it
};
class UnlistedInterface : public System::Object, public ISubmitReceiver
{
    CIL_CLASS(UnlistedInterface, System::Object)
public:
    UnlistedInterface() {}
    void HandleSubmit() override {}
};
class Padded : public System::Object
{
    CIL_CLASS(Padded, System::Object)
public:
    Padded() {}
    CIL_FIELD(public, int8_t, small);
    CIL_FIELD(public, int64_t, large);
    CIL_FIELD(public, int16_t, tail);
};
// A value type without fields: the one byte every value has is no member.
struct FieldlessValue
{
    CIL_VALUE_TYPE(FieldlessValue)
};

// A chain registered from its far end: Sprig before its base Twig in the same image, Twig
// before its base Trunk, whose image comes after.
class Trunk : public System::Object
{
    CIL_CLASS(Trunk, System::Object)
public:
    Trunk() {}
};
class Twig : public Trunk
{
    CIL_CLASS(Twig, Trunk)
public:
    Twig() {}
};
class Sprig : public Twig
{
    CIL_CLASS(Sprig, Twig)
public:
    Sprig() {}
    CIL_FIELD(public, cilnat::Ref<Twig>, graft);
};
// Nested classes registered before the classes enclosing them: Burl in Knot in Twig.
class Knot : public System::Object
{
    CIL_CLASS(Knot, System::Object)
public:
    Knot() {}
};
class Burl : public System::Object
{
    CIL_CLASS(Burl, System::Object)
public:
    Burl() {}
};
// A start-up hook that registers its images every time it runs, as a program's own list does.
void RegisterChainFromItsFarEnd()
{
    {
        cilnat::ImageBuilder image("Scions.dll");
        image.Class<Burl>("Order", "Burl", cilnat::kTypeAttrNestedPublic).NestedIn<Knot>();
        image.Class<Knot>("Order", "Knot", cilnat::kTypeAttrNestedPublic).NestedIn<Twig>();
        image.Class<Sprig>("Order", "Sprig");
        image.Class<Twig>("Order", "Twig");
    }
    cilnat::ImageBuilder image("Stock.dll");
    image.Class<Trunk>("Order", "Trunk");
}

// Restores the runtime started on the good data folder whatever the test did.
struct RestoreRuntime
{
    ~RestoreRuntime()
    {
        RuntimeApiSetDataDir(TestDataDir().c_str());
        EXPECT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    }
};
} // namespace

TEST(CilnatStartup, GoodMissingAndStaleMetadataFiles)
{
    RestoreRuntime restore;
    const std::string good = TestDataDir() + "/global-metadata.dat";
    std::vector<uint8_t> bytes = ReadFile(good);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CILM");

    {
        LogCapture log;
        RuntimeApiSetDataDir(TestDataDir().c_str());
        EXPECT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
        EXPECT_TRUE(RuntimeApiIsInitialized());
        EXPECT_EQ(log.Lines().size(), 0u);
    }

    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty()) << "no temporary folder could be made";
    const std::string path = dir + "/global-metadata.dat";
    {
        LogCapture log;
        RuntimeApiSetDataDir(dir.c_str());
        EXPECT_FALSE(RuntimeApiInit("CILNAT Root Domain"));
        EXPECT_FALSE(RuntimeApiIsInitialized());
        EXPECT_TRUE(log.Contains("The script metadata file '" + path + "' could not be opened."));
    }

    // Written for another set of classes: the fingerprint differs.
    std::vector<uint8_t> stale = bytes;
    stale[12] ^= 0x5A;
    WriteFile(path, stale);
    {
        LogCapture log;
        EXPECT_FALSE(RuntimeApiInit("CILNAT Root Domain"));
        EXPECT_TRUE(log.Contains("The script metadata file '" + path + "' does not match the managed classes of this build"));
    }
    // One class fewer.
    stale = bytes;
    stale[8] -= 1;
    WriteFile(path, stale);
    EXPECT_FALSE(RuntimeApiInit("CILNAT Root Domain"));

    struct Damage
    {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> otherVersion = bytes;
    otherVersion[4] = 9;
    std::vector<uint8_t> badMagic = bytes;
    badMagic[0] = 'X';
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    const Damage damages[] = {
        {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 19), "is not a valid metadata file."},
        {longer, "is not a valid metadata file."},
        {badMagic, "is not a valid metadata file."},
        {{}, "is not a valid metadata file."},
        {otherVersion, "has version 9; this runtime reads version 1."},
    };
    for (const Damage& d : damages)
    {
        WriteFile(path, d.bytes);
        LogCapture log;
        EXPECT_FALSE(RuntimeApiInit("CILNAT Root Domain"));
        EXPECT_TRUE(log.Contains(d.message)) << log.Text();
    }

    // The writer makes a file this build accepts.
    ASSERT_TRUE(cilnat::WriteMetadataFile(path.c_str()));
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST(CilnatStartup, MembersLeftOutOfTheRegistrationFailStartUp)
{
    {
        cilnat::ImageBuilder image("Mistakes.dll");
        image.Class<Undeclared>("Mistakes", "Undeclared");
        image.Class<UnlistedInterface>("Mistakes", "UnlistedInterface");
        image.Class<Padded>("Mistakes", "Padded");
        image.ValueType<FieldlessValue>("Mistakes", "FieldlessValue");
    }
    {
        LogCapture log;
        EXPECT_FALSE(cilnat::FinalizeRegistry());
        const std::string rule = "that no registered field describes: declare every data member with CIL_FIELD and list "
                                 "every interface in CIL_CLASS.";
        EXPECT_TRUE(log.Contains("The managed class 'Mistakes.Undeclared' is registered wrongly: 12 bytes at offset 20 " + rule))
            << log.Text();
        EXPECT_TRUE(log.Contains("The managed class 'Mistakes.UnlistedInterface' is registered wrongly: 8 bytes at offset 16 " +
                                 rule))
            << log.Text();
        EXPECT_FALSE(log.Contains("Mistakes.Padded"));
        EXPECT_FALSE(log.Contains("Mistakes.FieldlessValue"));
        EXPECT_FALSE(RuntimeApiInit("CILNAT Root Domain"));
        EXPECT_TRUE(log.Contains("The managed class registry is incomplete; the runtime cannot start."));
    }
    // A build with such classes never starts; the rest of this run goes on without their errors.
    Undeclared::StaticClass()->registrationErrors.clear();
    UnlistedInterface::StaticClass()->registrationErrors.clear();
    ASSERT_TRUE(cilnat::WriteMetadataFile((TestDataDir() + "/global-metadata.dat").c_str()));
    RuntimeApiSetDataDir(TestDataDir().c_str());
    EXPECT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
}

// Start-up builds the images twice (for the metadata file, then in RuntimeApiInit): each class
// keeps one record, and a class registered before its base, in its image or in a later one,
// has the base's registered record as its parent.
TEST(CilnatStartup, ClassesRegisteredBeforeTheirBasesGetTheBasesRecords)
{
    LogCapture log;
    cilnat::SetBuildImagesHook(&RegisterChainFromItsFarEnd);
    cilnat::RegisterBuildImages();
    ASSERT_TRUE(cilnat::WriteMetadataFile((TestDataDir() + "/global-metadata.dat").c_str()));
    RuntimeApiSetDataDir(TestDataDir().c_str());
    EXPECT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    cilnat::SetBuildImagesHook(nullptr);
    EXPECT_EQ(log.Lines().size(), 0u) << log.Text();

    RuntimeClass* object = RuntimeApiClassFromName(RuntimeApiGetCorlib(), "System", "Object");
    struct Case
    {
        const char* image;
        const char* name;
        RuntimeClass* klass;
        RuntimeClass* base;
    };
    const Case cases[] = {
        {"Scions.dll", "Sprig", Sprig::StaticClass(), Twig::StaticClass()},
        {"Scions.dll", "Twig", Twig::StaticClass(), Trunk::StaticClass()},
        {"Stock.dll", "Trunk", Trunk::StaticClass(), object},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(cilnat::FindClass(cilnat::FindImage(c.image), "Order", c.name), c.klass) << c.name;
        EXPECT_EQ(RuntimeApiClassGetParent(c.klass), c.base) << c.name;
        EXPECT_TRUE(RuntimeApiClassIsSubclassOf(c.klass, c.base, false)) << c.name;
        EXPECT_TRUE(RuntimeApiClassIsSubclassOf(c.klass, object, false)) << c.name;
    }
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(Sprig::StaticClass(), Trunk::StaticClass(), false));
    // Field types are the registered records too.
    ASSERT_EQ(Sprig::StaticClass()->fields.size(), 1u);
    EXPECT_EQ(Sprig::StaticClass()->fields[0]->type->klass, Twig::StaticClass());

    // Nested classes are reached through the classes enclosing them, and named by them.
    struct Nesting
    {
        RuntimeClass* klass;
        RuntimeClass* outer;
        const char* name;
        const char* fullName;
    };
    const Nesting nestings[] = {
        {Knot::StaticClass(), Twig::StaticClass(), "Knot", "Order.Twig+Knot"},
        {Burl::StaticClass(), Knot::StaticClass(), "Burl", "Order.Twig+Knot+Burl"},
    };
    for (const Nesting& n : nestings)
    {
        EXPECT_EQ(RuntimeApiClassGetDeclaringClass(n.klass), n.outer) << n.name;
        void* iter = nullptr;
        EXPECT_EQ(RuntimeApiClassGetNestedTypes(n.outer, &iter), n.klass) << n.name;
        EXPECT_EQ(RuntimeApiClassGetNestedTypes(n.outer, &iter), nullptr) << n.name;
        EXPECT_EQ(n.klass->fullName, n.fullName);
        EXPECT_EQ(n.klass->namespaze, "") << n.name;
        EXPECT_EQ(cilnat::FindClass(cilnat::FindImage("Scions.dll"), "Order", n.name), nullptr) << n.name;
    }
}

TEST(CilnatStartup, FingerprintFollowsTheFieldLayout)
{
    uint64_t before = cilnat::RegistryFingerprint();
    EXPECT_EQ(cilnat::RegistryFingerprint(), before);
    cilnat::FieldInfo* field = Shape::StaticClass()->fields[0];
    int32_t offset = field->offset;
    field->offset = offset + 4;
    EXPECT_NE(cilnat::RegistryFingerprint(), before);
    field->offset = offset;
    std::string name = field->name;
    field->name = "renamed";
    EXPECT_NE(cilnat::RegistryFingerprint(), before);
    field->name = name;
    EXPECT_EQ(cilnat::RegistryFingerprint(), before);
}

TEST(CilnatStartup, MetadataParserRejectsMalformedInput)
{
    const uint8_t good[20] = {'C', 'I', 'L', 'M', 1, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    cilnat::MetadataHeader header;
    ASSERT_TRUE(cilnat::ParseMetadataFile(good, sizeof(good), &header));
    EXPECT_EQ(header.version, 1u);
    EXPECT_EQ(header.classCount, 3u);
    EXPECT_EQ(header.fingerprint, 0x0807060504030201ull);
    EXPECT_FALSE(cilnat::ParseMetadataFile(good, 19, &header));
    EXPECT_FALSE(cilnat::ParseMetadataFile(nullptr, 20, &header));
}
