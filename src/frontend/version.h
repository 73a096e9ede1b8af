// The program's version as --version prints it: the project version and, in
// a build from a git checkout, the commit it was built from.
#ifndef QMX_FRONTEND_VERSION_H_
#define QMX_FRONTEND_VERSION_H_

#include <string>

// "qmxexport 1.0.0 (commit 0123456789ab)", or "qmxexport 1.0.0" when the
// build knew no commit (a source archive).
std::string versionText();

#endif  // QMX_FRONTEND_VERSION_H_
