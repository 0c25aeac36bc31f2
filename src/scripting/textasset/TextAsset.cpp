/*
 * Holds an asset's text as a counted byte string, moves it through the transfer back ends and
 * registers the class under its fixed ID.
 */
#include "scripting/textasset/TextAsset.h"

#include "objects/transfer/ObjectTransfer.h"

namespace
{
// "m_Script": hidden in the inspector's default view, shown there as text.
constexpr uint32_t kScriptTextMetaFlags = 0x4000001;
} // namespace

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(kMemString) {}

// The explicit length keeps embedded zero bytes: three bytes with a zero in the middle stay three.
void TextAsset::SetScript(const core::string& script) { m_Script.assign(script.c_str(), script.size()); }

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    // The base class transfers first, so its data precedes the text in the serialized order.
    Super::Transfer(transfer);
    // A text asset references nothing.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_Script, "m_Script", kScriptTextMetaFlags);
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(TextAsset)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(TextAsset)

void TextAsset::RegisterClass()
{
    ObjectClassDescription description{"TextAsset", "", kTextAssetClassID, false, false, nullptr, nullptr, nullptr};
    RegisterObjectClass<TextAsset>(description);
}
