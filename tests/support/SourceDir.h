#pragma once
// Files of the source tree the tests read (workbooks, templates, scripts).
// The tree's folder is compiled into one small file of the build, never
// into the test programs' own sources: a checkout in another folder
// compiles them from the compiler cache.
#include <QString>

namespace kvtest {

// The source tree's folder, without a trailing slash.
QString sourceDir();
// `relative` (such as "tests/fixtures/workbooks/a.xls") inside the source tree.
QString sourcePath(const QString &relative);

} // namespace kvtest
