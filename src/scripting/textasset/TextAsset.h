#pragma once
// A text or block of bytes loaded from the game's data. Scripts read it through the script
// API; the script asset derives from it and keeps the script's text here. The bytes may be
// anything, zero bytes included.
#include "core/strings/String.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kTextAssetClassID = 49;

class TextAsset : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);

    const core::string& GetScript() const { return m_Script; }
    void SetScript(const core::string& script);

    // Serialized form (defined in the source file, instantiated there for every back end, so
    // classes based on the text asset run it too).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    core::string m_Script;
};
