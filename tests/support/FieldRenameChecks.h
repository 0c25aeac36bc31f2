// Checks of the converting reader's field-name table: each class registers its own older
// field names from its start-up code, and every change must be there exactly as stated.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

#include "serialize/transfer/TransferConversions.h"

struct FieldRenameRow
{
    const char* type;
    const char* oldName;
    const char* newName;
    size_t oldNamesOfField = 1; // all the older names that stand for the new one
};

// Each row's old name is registered once for (type, new name), next to no other names
// than the row counts.
inline void ExpectFieldRenamesRegistered(std::initializer_list<FieldRenameRow> rows)
{
    const TransferConversionRegistry* registry = GetTransferConversionRegistry();
    ASSERT_NE(nullptr, registry);
    for (const FieldRenameRow& row : rows)
    {
        const TransferConversionRegistry::NameSet* names = TransferConversionRegistry::FindConversion(registry, row.type, row.newName);
        ASSERT_NE(nullptr, names) << row.type << "." << row.newName;
        EXPECT_EQ(1u, names->count(row.oldName)) << row.type << "." << row.oldName;
        EXPECT_EQ(row.oldNamesOfField, names->size()) << row.type << "." << row.newName;
    }
}
