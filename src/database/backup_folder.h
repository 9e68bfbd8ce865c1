#pragma once

#include <QString>

// The folder of the books' copies: "quenvale-backups" beside the database file.
QString backupFolderFor(const QString& databasePath);

// Names the books at `databasePath` and the folder of their copies to ProtectedFiles, so that no
// output of ours is ever written over them.
void protectBooks(const QString& databasePath);

// Removes copies that a crash left unfinished ("quenvale-….db.part" and its "-journal") from the
// backups folder of `databasePath`, unless another run is still writing them. Never throws.
void removeAbandonedCopyFiles(const QString& databasePath);
