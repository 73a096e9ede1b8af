// The account that -a names: whether the backup holds it, and when it does
// not, the account names nearest to what was typed, for the run's warning.
#ifndef QMX_FRONTEND_ACCOUNT_NAMES_H_
#define QMX_FRONTEND_ACCOUNT_NAMES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "pdb/list_database.h"
#include "render/run_options.h"

// True when options.accountName chooses every account, or is the account
// text of some transaction: an account's name (with -u also in UTF-8), the
// backup's text for no account, or "???" (an account not in the list).
bool accountNameIsKnown(const ListDatabase& listDatabase, const RunOptions& options);

// At most `count` distinct account names, in UTF-8, nearest first to
// options.accountName, letter case folded (Windows-1252 letters too): by the
// edit distance to the nearest start of the name, then to the whole name,
// ties in list order. Only the first 64
// bytes of the typed name count, so a long one costs no more than a short.
std::vector<std::string> nearestAccountNames(const ListDatabase& listDatabase,
                                             const RunOptions& options, size_t count);

#endif  // QMX_FRONTEND_ACCOUNT_NAMES_H_
