/*
 * Builds the version text from the project version, adding the source commit only when the build
 * recorded one.
 */
#include "frontend/version.h"

#include "source_commit.h"

std::string versionText() {
  std::string text = "qmxexport " QMX_VERSION;
  const std::string commit = QMX_SOURCE_COMMIT;
  if (!commit.empty())
    text += " (commit " + commit + ")";
  return text;
}
