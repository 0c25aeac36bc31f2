#pragma once
// NamedObject: an engine object with a name ("m_Name"); the base of every named asset.
#include "core/strings/SharedConstString.h"
#include "objects/base/Object.h"
#include "serialize/transfer/TransferFlags.h"

class NamedObject : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) { m_Name.ResetToEmpty(); }

    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the name only when it differs.
    void SetName(const char* name) override;

    // Serialized: "m_Name" ("string", meta flags 1).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name", kMetaHideInEditor);
    }

protected:
    SharedConstString m_Name;
};
