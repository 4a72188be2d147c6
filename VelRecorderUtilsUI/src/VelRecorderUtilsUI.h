#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The module's own painted item: a red square of 100 x 100. No screen creates it; it shows that
// the module's native types are registered.
class VelRecorderUtilsUI : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit VelRecorderUtilsUI(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
