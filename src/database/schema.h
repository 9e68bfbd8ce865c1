#pragma once

#include <QStringList>

// The CREATE TABLE statements of the current schema, in creation order (parents first).
const QStringList& createTableStatements();

// Brings a version-1 file to the current schema.
inline constexpr const char* kAddPreDigitizationRef =
    "ALTER TABLE transactions ADD COLUMN pre_digitization_ref INTEGER;";
