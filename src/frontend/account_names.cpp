#include "frontend/account_names.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "render/row.h"
#include "render/text_encoding.h"

namespace {

constexpr size_t kComparedBytes = 64;

// A Windows-1252 byte in lower case: ASCII and the Latin-1 capitals.
char foldCase(char c) {
  const uint8_t byte = static_cast<uint8_t>(c);
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
    return static_cast<char>(byte + 0x20);
  return c;
}

std::string folded(const std::string& text) {
  std::string out = text.substr(0, kComparedBytes);
  std::transform(out.begin(), out.end(), out.begin(), foldCase);
  return out;
}

// How far the typed text is from a name: first the edit distance to the
// nearest start of the name (so that "Chèque" is next to "Chèque Account"),
// then the edit distance to the whole name. One row of the table.
std::pair<size_t, size_t> distance(const std::string& typed, const std::string& name) {
  std::vector<size_t> row(name.size() + 1);
  for (size_t j = 0; j <= name.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= typed.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= name.size(); ++j) {
      const size_t above = row[j];
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (typed[i - 1] == name[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return {*std::min_element(row.begin(), row.end()), row.back()};
}

}  // namespace

bool accountNameIsKnown(const ListDatabase& listDatabase, const RunOptions& options) {
  const std::string& name = options.accountName;
  if (isAllAccounts(name) || name == listDatabase.noAccountName() || name == "???")
    return true;
  if (options.utf8Output && name == windows1252ToUtf8(listDatabase.noAccountName()))
    return true;
  for (const AccountRecord& account : listDatabase.accounts()) {
    const std::string stored = fieldText(account.name);
    if (stored == name || (options.utf8Output && windows1252ToUtf8(stored) == name))
      return true;
  }
  return false;
}

std::vector<std::string> nearestAccountNames(const ListDatabase& listDatabase,
                                             const RunOptions& options, size_t count) {
  // Compared in Windows-1252, the stored names' character set.
  std::string typed = options.accountName;
  if (options.utf8Output)
    utf8ToWindows1252(typed, typed);
  const std::string target = folded(typed);
  std::vector<std::pair<std::pair<size_t, size_t>, std::string>> scored;
  std::set<std::string> seen;
  for (const AccountRecord& account : listDatabase.accounts()) {
    const std::string name = fieldText(account.name);
    if (seen.insert(name).second)
      scored.emplace_back(distance(target, folded(name)), name);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (size_t i = 0; i < scored.size() && i < count; ++i)
    nearest.push_back(windows1252ToUtf8(scored[i].second));
  return nearest;
}
