#pragma once

#include "project/BackgroundSettings.h"
#include "project/LayerProperties.h"

#include <QDateTime>
#include <QList>
#include <QString>

class LayerInfo;
class LayerListModel;

// What a recording's project file says of the layers it began with: the project's name, the
// layers' properties at the start and the background an image layer sets (its picture copied
// into the session folder, so the project does not depend on where it came from).
class RecordProjectDescription
{
public:
    // "Full Screen …", "Window <name> …", "Custom …" after the first screen layer, else
    // "Recording …", with the start time.
    static QString projectName(const LayerListModel *layers, const QDateTime &startTime);
    static QList<LayerProperties> initialLayers(const LayerListModel *layers);
    // Fills `background` from an image layer: its colour, or its picture copied into
    // `sessionFolder`. A picture that cannot be copied leaves `background` as it was.
    static void copyBackground(const LayerInfo *layer, const QString &sessionFolder, BackgroundSettings &background);
};
