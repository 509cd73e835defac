#pragma once

#include <QString>

namespace velmorant::testing {

// The folder "screenshots" at the top of the build tree (the nearest folder
// holding CMakeCache.txt above the running test program), created when
// missing. Screen tests save their PNG renderings there for review.
QString screenshotDirectory();

// The path of `fileName` in that folder.
QString screenshotPath(const QString& fileName);

}  // namespace velmorant::testing
