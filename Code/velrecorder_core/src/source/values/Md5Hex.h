#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// Lower-case hexadecimal MD5 of the text's UTF-8 bytes: the stable ids of images and colours.
VELRECORDER_CORE_EXPORT QString md5Hex(const QString &text);
