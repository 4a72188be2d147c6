#pragma once

#include <QString>

// Names of the per-project single-instance lock of the editor. The editor takes its lock and
// anyone who asks whether a project is open computes the name through these functions, so every
// spelling of one project file (relative, "..", symbolic links, a trailing slash) names one lock.
class ProjectInstance
{
public:
    // The project path made absolute and canonical: symbolic links resolved, "." and ".."
    // removed. A path that does not exist is made absolute against the current folder, with its
    // existing folder canonicalised. Letter case is kept: Linux paths are case-sensitive.
    static QString normalizedPath(const QString &projectPath);
    // The lock key: lower-case hexadecimal MD5 of the UTF-8 bytes of the normalised path.
    static QString lockKey(const QString &projectPath);
    // The local-server name of the editor holding the project's lock.
    static QString serverName(const QString &projectPath);
};
