#pragma once

#include <QString>

// FFmpeg's text for an error code, for log lines and error signals.
QString avErrorText(int errorCode);
