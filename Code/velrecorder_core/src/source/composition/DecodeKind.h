#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// How a layer video is decoded.
enum DecodeKind : int {
    DecodeSoftware = 0,
    DecodeCUDA = 1,
    DecodeQSV = 2,
    DecodeD3D11VA = 3,
    DecodeDXVA2 = 4,
    DecodeVideoToolbox = 5,
    DecodeVAAPI = 6,
};

// "CUDA", "QSV", "VAAPI", ...; software is "软件" in the open log and "CPU" in the kinds text.
VELRECORDER_CORE_EXPORT QString decodeKindName(int kind, bool softwareAsCpu);
