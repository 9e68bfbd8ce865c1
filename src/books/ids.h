#pragma once

#include <QString>

namespace books {

// A new record's id: a random version-4 UUID in its 36-character lower-case form. The only place
// the program makes ids; records brought back from a workbook or a copy keep theirs.
QString newId();

} // namespace books
