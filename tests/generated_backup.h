// A generated backup for comparing two builds of the program: many
// transactions drawn from a seed, with what every switch acts on (dates
// across leap days and centuries, times, accounts with 8-bit names,
// currencies with and without decimals, cleared and reconciled marks,
// transfers, references that resolve to nothing, memos with line breaks).
#ifndef QMX_TESTS_GENERATED_BACKUP_H_
#define QMX_TESTS_GENERATED_BACKUP_H_

#include <cstdint>
#include <string>

// The account names, as stored (Windows-1252).
extern const char* const kGeneratedAccounts[5];

// Writes QMXListDB.pdb and QMXTransDB.pdb into `folder`; false when they
// cannot be written. The same seed gives the same bytes.
bool writeGeneratedBackup(const std::string& folder, uint32_t seed, int transactionCount);

#endif  // QMX_TESTS_GENERATED_BACKUP_H_
