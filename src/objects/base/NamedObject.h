#pragma once
// NamedObject: an engine object with a name ("m_Name"); the base of every named asset.
#include "core/strings/SharedConstString.h"
#include "objects/base/Object.h"

class NamedObject : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) { m_Name.ResetToEmpty(); }

    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the name only when it differs.
    void SetName(const char* name) override;

protected:
    SharedConstString m_Name;
};
