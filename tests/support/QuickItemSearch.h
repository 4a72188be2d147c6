#pragma once

#include <QQuickItem>
#include <QString>

namespace VelRecTest {

// An item by objectName below `from` (itself included), also the delegates of views, which hang
// in the item tree only.
inline QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace VelRecTest
