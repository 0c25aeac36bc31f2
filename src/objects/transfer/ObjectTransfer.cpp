/*
 * Builds an object's type tree by running its virtual transfer against a tree builder.
 */
#include "objects/transfer/ObjectTransfer.h"

void GenerateObjectTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    TransferTypeTreeBuilder builder(tree, flags);
    const RuntimeTypeInfo* type = object.GetType();
    builder.SetObjectRange(&object, type->size > 0 ? type->size : 0);
    object.VirtualRedirectTransfer(builder);
}
