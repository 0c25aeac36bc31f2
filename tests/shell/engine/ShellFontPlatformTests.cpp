// The installed fonts as the text library sees them once the shell installed its platform:
// families through fontconfig with their bold and italic faces, and the fallback names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/engine/ShellFontPlatform.h"
#include "text/fonts/FontServices.h"

TEST(ShellFontPlatform, TheTextLibraryFindsInstalledFacesAndFallbackNames)
{
    // Kept for its address: installing must swap in another object, and removing must bring back
    // this very one.
    TextRendering::IFontPlatform& nullPlatform = TextRendering::GetFontPlatform();
    InstallShellFontPlatform();
    TextRendering::IFontPlatform& platform = TextRendering::GetFontPlatform();
    ASSERT_NE(&platform, &nullPlatform);

    // Needs DejaVu Sans with bold and slanted faces installed on the machine that runs the test.
    const TextRendering::PlatformFontRecord regular = platform.FindPlatformFont("DejaVu Sans", false, false);
    ASSERT_FALSE(regular.path.empty());
    EXPECT_STREQ(regular.familyName.c_str(), "DejaVu Sans");
    EXPECT_FALSE(regular.bold);
    const TextRendering::PlatformFontRecord bold = platform.FindPlatformFont("DejaVu Sans", true, false);
    EXPECT_TRUE(bold.bold);
    EXPECT_NE(std::string(bold.path.c_str()).find("Bold"), std::string::npos) << bold.path.c_str();
    const TextRendering::PlatformFontRecord slanted = platform.FindPlatformFont("DejaVu Sans", false, true);
    // A different file proves that a real slanted face was found and the upright one was not
    // returned in its place.
    EXPECT_NE(std::string(slanted.path.c_str()), std::string(regular.path.c_str()));
    // fontconfig itself offers a substitute for an unknown family; the empty path shows that the
    // platform does not pass one on.
    EXPECT_TRUE(platform.FindPlatformFont("No Such Family Anywhere", false, false).path.empty());

    const char* const* names = platform.GetPlatformFallbackFontNames();
    ASSERT_NE(names, nullptr);
    size_t count = 0;
    // The array carries no length; a null pointer ends it.
    while (names[count] != nullptr)
        ++count;
    EXPECT_EQ(count, 18u);

    RemoveShellFontPlatform();
    EXPECT_EQ(&TextRendering::GetFontPlatform(), &nullPlatform);
}
