#pragma once

#include "velrecorder_core_global.h"

#include <QByteArray>
#include <QString>

// The whole text of a shader file: first from the core's resources, then from the "shaders"
// folder beside the program (only when an application object exists). Empty when neither opens.
VELRECORDER_CORE_EXPORT QByteArray loadShaderSource(const QString &name);
