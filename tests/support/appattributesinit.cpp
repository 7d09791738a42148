// Linked into every test and bench: the program's set-up before its QApplication, done before
// main() (QTEST_MAIN makes the QApplication at its start, too early for anything inside the test).
#include <QCoreApplication>

#include "base/appattributes.h"

namespace {
const bool prepared = (prepareApplication(), true);
// A test run again as on a machine without Qt's plugins: the platform's come from
// QT_QPA_PLATFORM_PLUGIN_PATH alone.
const bool withoutPlugins = qEnvironmentVariableIsSet("QB_TEST_WITHOUT_QT_PLUGINS") &&
                            (QCoreApplication::setLibraryPaths({}), true);
} // namespace
