/*
 * Reads process relations and names from the files and links under a proc root. withDescendants()
 * makes one pass over the directory, using parentOf() to build a map from parent to children, then
 * walks that map from the given process. Nothing is cached, so a result describes only the moment
 * of the call.
 */
#include "platform/ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace ProcessTree {
namespace {

// The parent id from /proc/<pid>/stat; the command name in field 2 may hold blanks and
// parentheses, so the fields after it are found from the last ')'.
bool parentOf(const QString &procRoot, uint processId, uint *parent)
{
    QFile stat(QStringLiteral("%1/%2/stat").arg(procRoot).arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    // For "12 (a) b) S 1 12" the text after the last ')' becomes "S 1 12", so field 0 is the state
    // and field 1 the parent id, 1.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return false;
    bool ok = false;
    *parent = fields.at(1).toUInt(&ok);
    return ok;
}

} // namespace

QSet<uint> withDescendants(uint processId, const QString &procRoot)
{
    QSet<uint> tree;
    if (processId == 0 || !QFileInfo::exists(QStringLiteral("%1/%2").arg(procRoot).arg(processId)))
        return tree;
    QMultiHash<uint, uint> children;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const uint pid = entry.toUInt(&isNumber);
        uint parent = 0;
        // A process may exit between the listing and this read; parentOf() then fails and the
        // entry is left out.
        if (isNumber && parentOf(procRoot, pid, &parent))
            children.insert(parent, pid);
    }
    QList<uint> pending{processId};
    while (!pending.isEmpty()) {
        const uint pid = pending.takeLast();
        // The stat files are read at different moments, so reused ids could form a loop; expanding
        // each id once makes the walk end regardless.
        if (tree.contains(pid))
            continue;
        tree.insert(pid);
        pending.append(children.values(pid));
    }
    return tree;
}

QString processName(uint processId, const QString &procRoot)
{
    if (processId == 0)
        return {};
    const QString base = QStringLiteral("%1/%2").arg(procRoot).arg(processId);
    const QString target = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
    // The link is preferred because the kernel cuts the comm name to 15 characters. It can be
    // unreadable, as for another user's process, and comm then serves as the fallback.
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    QFile comm(base + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromUtf8(comm.readAll()).trimmed();
    return {};
}

QString displayName(uint processId, const QString &processName)
{
    Q_UNUSED(processId)
    QString name = processName;
    if (name.isEmpty())
        return name;
    name[0] = name[0].toUpper();
    return name;
}

} // namespace ProcessTree
