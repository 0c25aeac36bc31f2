/*
 * Builds and tears down the shared state behind engine objects: type registry, instance-ID map and
 * message handler. One flag makes a second start, or a shutdown without a start, return at once.
 * The graphics step has no such check and uses the message handler, so it must come between the
 * two.
 */
#include "objects/base/ObjectModel.h"

#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/NoReferencesAttribute.h"
#include "objects/type/RegisterAllClasses.h"
#include "objects/type/TypeManager.h"

namespace
{
bool gObjectModelInitialized = false;
// Carries the caller's function into the class list, whose signature takes no arguments; set only
// while InitializeObjectModel runs.
ClassRegistrationFunction gMoreClasses = nullptr;

void RegisterLibraryClassesThenMore()
{
    RegisterAllClasses();
    if (gMoreClasses != nullptr)
        gMoreClasses();
    RegisterNonObjectRuntimeTypes();
}
} // namespace

void InitializeObjectModel(ClassRegistrationFunction moreClasses)
{
    if (gObjectModelInitialized)
        return;
    gMoreClasses = moreClasses;
    InitializeObjectModelWithClassList(&RegisterLibraryClassesThenMore);
    gMoreClasses = nullptr;
}

void InitializeObjectModelWithClassList(ClassRegistrationFunction classList)
{
    if (gObjectModelInitialized)
        return;
    LinkModuleInterfaceMessages();
    LinkPhysics2DMessages();
    CreateRuntimeTypeRegistry();
    GetRuntimeTypeRegistry().AddAttributeKind(&GetNoReferencesAttributeKind());
    CreateInstanceIDMap();
    Object::RegisterClass();
    classList();
    // Follows every registration above, because the table numbers the finished class tree.
    BuildRuntimeTypeTable();
    CreateMessageHandler();
    GetMessageHandler().Initialize(GetRuntimeTypeRegistryPtr(), TypeOf<Object>());
    InitializeGameManagerTypes();
    CallClassInitCallbacks();
    // Set last, so class-init callbacks still see IsObjectModelInitialized() return false.
    gObjectModelInitialized = true;
}

void InitializeObjectModelGraphics()
{
    CallClassPostInitCallbacks();
    GetMessageHandler().ResolveCallbacks();
}

void CleanupObjectModel()
{
    if (!gObjectModelInitialized)
        return;
    // Runs first, while the handler, map and registry still exist for the callbacks.
    CallClassCleanupCallbacks();
    DestroyMessageHandler();
    MessageIdentifier::CleanupRegisteredMessages();
    DestroyInstanceIDMap();
    DestroyRuntimeTypeRegistry();
    gObjectModelInitialized = false;
}

bool IsObjectModelInitialized() { return gObjectModelInitialized; }
