#include "objects/base/ObjectModel.h"

#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/NoReferencesAttribute.h"
#include "objects/type/RegisterAllClasses.h"
#include "objects/type/TypeManager.h"

namespace
{
bool gObjectModelInitialized = false;
}

void InitializeObjectModel(ClassRegistrationFunction moreClasses)
{
    if (gObjectModelInitialized)
        return;
    LinkModuleInterfaceMessages();
    CreateRuntimeTypeRegistry();
    GetRuntimeTypeRegistry().AddAttributeKind(&GetNoReferencesAttributeKind());
    CreateInstanceIDMap();
    Object::RegisterClass();
    RegisterAllClasses();
    if (moreClasses != nullptr)
        moreClasses();
    RegisterNonObjectRuntimeTypes();
    BuildRuntimeTypeTable();
    CreateMessageHandler();
    GetMessageHandler().Initialize(GetRuntimeTypeRegistryPtr(), TypeOf<Object>());
    InitializeGameManagerTypes();
    CallClassInitCallbacks();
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
    CallClassCleanupCallbacks();
    DestroyMessageHandler();
    MessageIdentifier::CleanupRegisteredMessages();
    DestroyInstanceIDMap();
    DestroyRuntimeTypeRegistry();
    gObjectModelInitialized = false;
}

bool IsObjectModelInitialized() { return gObjectModelInitialized; }
