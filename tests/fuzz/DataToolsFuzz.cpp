// Fuzz targets of the data tools. The first byte picks the target:
//   even: the description reader over the rest as JSON (objects made, patched, destroyed),
//         script assets and components against the build's script classes;
//   odd:  the inspector's field printer over the rest as object data, along a tree taken
//         from an engine class picked by the second byte.
#include <cstdint>
#include <string>
#include <vector>

#include "datatools/DataBuilder.h"
#include "datatools/DataToolsEngine.h"
#include "datatools/FileInspector.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "scripts/BuildScriptImages.h"

namespace
{
// Made once and kept for the life of the process (the engine's memory outlives no static).
std::vector<TypeTree>& Trees()
{
    static std::vector<TypeTree>& trees = *new std::vector<TypeTree>();
    if (trees.empty())
    {
        std::vector<const RuntimeTypeInfo*> types;
        FindAllDerivedTypes(TypeOf<Object>(), types, true);
        for (const RuntimeTypeInfo* type : types)
            if (Object* o = Object::Produce(type, type, 0, kMemTempAlloc, kCreateObjectDefault))
            {
                trees.emplace_back();
                GenerateObjectTypeTree(*o, trees.back(), kTransferFileReferences);
                DestroySingleObject(o);
            }
    }
    return trees;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool images = (sample::InstallBuildScriptImages(), true);
    (void)images;
    StartDataToolsEngine();
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
    {
        DataBuilder builder;
        std::string error;
        builder.Read(reinterpret_cast<const char*>(data + 1), size - 1, error);
        return 0;
    }
    if (size < 2 || Trees().empty())
        return 0;
    const TypeTree& tree = Trees()[data[1] % Trees().size()];
    std::string out;
    std::string error;
    PrintObjectFields(tree, data + 2, size - 2, (data[1] & 0x80) != 0, out, error);
    return 0;
}
