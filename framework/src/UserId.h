#pragma once

#include <QString>

// The user's id from the vendor library at libraryPath (an absolute path, never a bare name
// that the loader would search for), or "UNKNOWN". A found id is cached for the process.
QString readUserId(const QString &libraryPath);
