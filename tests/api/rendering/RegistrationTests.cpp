// The classes and members the engine finds by name in the rendering and physics images.
#include "NativeRecorder.h"
#include "api/physics/RaycastHit.h"
#include "api/rendering/Mesh.h"
#include "cilnat/Runtime.h"

namespace RenderingTests
{
namespace
{
// Compares names only, so one overload is enough to pass and neither parameters nor return type
// are checked. The search covers the list of this class alone and does not walk up to a base
// class.
bool HasMethod(const cilnat::ClassInfo* klass, const char* name)
{
    for (const cilnat::MethodInfo* method : klass->methods)
        if (method->name == name)
            return true;
    return false;
}

TEST(RenderingRegistration, TheEngineFindsItsEntryPointsByName)
{
    struct Entry
    {
        const char* image;
        const char* namespaze;
        const char* className;
        const char* method;  // null: the class alone
    };
    // Names must match exactly, including the image's file extension. A class listed with two
    // methods gets a row for each, because a row checks one name.
    const Entry entries[] = {
        {"TolvaEngine.CoreModule.dll", "TolvaEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline"},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal"},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine.U2D", "SpriteAtlasManager", "RequestAtlas"},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "CullingGroup", "SendEvents"},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine.Experimental.Playables", "MaterialEffectPlayable", nullptr},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "HelpURLAttribute", nullptr},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "ImageEffectOpaque", nullptr},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "ImageEffectAfterScale", nullptr},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "ImageEffectTransformsToLDR", nullptr},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "DrivenPropertiesTracker", "Add"},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine", "DrivenPropertiesTracker", "Clear"},
        {"TolvaEngine.CoreModule.dll", "TolvaEngine.Sprites", "DataUtility", "GetInnerUV"},
        {"TolvaEngine.PhysicsModule.dll", "TolvaEngine", "Physics", "Raycast"},
        {"TolvaEngine.PhysicsModule.dll", "TolvaEngine", "Physics", "RaycastAll"},
        {"TolvaEngine.PhysicsModule.dll", "TolvaEngine", "ControllerColliderHit", nullptr},
        {"TolvaEngine.PhysicsModule.dll", "TolvaEngine", "RaycastHit", nullptr},
        {"TolvaEngine.ImageConversionModule.dll", "TolvaEngine", "ImageConversion", "LoadImage"},
    };
    for (const Entry& e : entries)
    {
        // All rows share the assertions below, so the trace tells which one failed. A class-only
        // row shows nothing after the colons; its null must not reach the string concatenation.
        SCOPED_TRACE(std::string(e.className) + "::" + (e.method != nullptr ? e.method : ""));
        const cilnat::ImageInfo* image = cilnat::FindImage(e.image);
        // The class lookup below needs the image, so a missing one ends the whole test here and
        // later rows go unchecked.
        ASSERT_NE(image, nullptr);
        const cilnat::ClassInfo* klass = cilnat::FindClass(image, e.namespaze, e.className);
        ASSERT_NE(klass, nullptr);
        if (e.method != nullptr)
        {
            // A missing method does not stop the loop, so one run reports every missing name in
            // the classes it finds.
            EXPECT_TRUE(HasMethod(klass, e.method));
        }
    }
    // The channel enumerations sit inside the mesh class, as the binding signatures name them.
    const cilnat::ClassInfo* channel = cilnat::ClassOf<TolvaEngine::Mesh::InternalShaderChannel>();
    ASSERT_NE(channel, nullptr);
    // The plus sign joins a nested type to its enclosing class, as in .NET reflection names.
    EXPECT_EQ(channel->fullName, "TolvaEngine.Mesh+InternalShaderChannel");
    // Pins the registered size of the struct in bytes, so a field that changes the size fails
    // here.
    EXPECT_EQ(cilnat::ClassOf<TolvaEngine::RaycastHit>()->valueSize, 48);
}
} // namespace
} // namespace RenderingTests
