#pragma once
// SaveKitRecordInfo: where one record of a save stream lies, found by a reader's scan and
// kept in the tag index of its file.
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;

struct SaveKitRecordInfo
{
    CIL_VALUE_TYPE(SaveKitRecordInfo)
    CIL_FIELD(public, Ref<System::String>, tag);
    CIL_FIELD(public, int64_t, recordStart);   // the record marker
    CIL_FIELD(public, int64_t, headerStart);   // right after the record length
    CIL_FIELD(public, int64_t, nextRecord);    // headerStart plus the record length
    CIL_FIELD(public, bool, invalid);          // the entry must not be used

    // A valid entry.
    static SaveKitRecordInfo Make(Ref<System::String> tag, int64_t recordStart, int64_t headerStart, int64_t nextRecord)
    {
        return SaveKitRecordInfo{tag, recordStart, headerStart, nextRecord, false};
    }
    // The empty tag, positions 0 and the given flag.
    static SaveKitRecordInfo Make(bool invalid) { return SaveKitRecordInfo{System::String::Empty(), 0, 0, 0, invalid}; }
};
} // namespace savekit
