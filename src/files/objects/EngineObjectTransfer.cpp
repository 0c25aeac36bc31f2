// The transfer slots of the object library's serializable classes. Their Transfer templates
// live in the object headers; the back ends live here, so the instantiations are made here
// and reached through RedirectObjectTransfer by exact class.
#include <iterator>

#include "files/serialized/ObjectTransfer.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/managers/TagManagerTransfer.h"
#include "objects/recttransform/RectTransformTransfer.h"
#include "objects/transform/TransformTransfer.h"

namespace
{
struct EngineObjectTransferEntry
{
    const RuntimeTypeInfo* type;
    ObjectTransferSlots slots;
};
} // namespace

const ObjectTransferSlots* FindEngineObjectTransferSlots(const RuntimeTypeInfo* type)
{
    // Built on first use (thread-safe static), so no start-up order is involved; TypeOf<>
    // hands out the classes' static type records.
    static const EngineObjectTransferEntry kEntries[] = {
        {TypeOf<GameObject>(), MakeObjectTransferSlots<GameObject>()},
        {TypeOf<Tolva::Component>(), MakeObjectTransferSlots<Tolva::Component>()},
        {TypeOf<Transform>(), MakeObjectTransferSlots<Transform>()},
        {TypeOf<RectTransform>(), MakeObjectTransferSlots<RectTransform>()},
        {TypeOf<TagManager>(), MakeObjectTransferSlots<TagManager>()},
    };
    if (type == nullptr)
        return nullptr;
    for (const EngineObjectTransferEntry& entry : kEntries)
        if (entry.type == type)
            return &entry.slots;
    return nullptr;
}
