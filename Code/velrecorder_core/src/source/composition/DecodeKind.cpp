/*
 * Turns a decode kind number into the name shown in logs and in the kinds text. Any number without
 * a case of its own, not just DecodeSoftware, gets the software name.
 */
#include "composition/DecodeKind.h"

#include "media/VaapiDecoderOpen.h"

static_assert(DecodeVAAPI == kVaapiDecodeKind, "the decoders and the decoder manager name VAAPI alike");

QString decodeKindName(int kind, bool softwareAsCpu)
{
    switch (kind) {
    case DecodeCUDA:
        return QStringLiteral("CUDA");
    case DecodeQSV:
        return QStringLiteral("QSV");
    case DecodeD3D11VA:
        return QStringLiteral("D3D11VA");
    case DecodeDXVA2:
        return QStringLiteral("DXVA2");
    case DecodeVideoToolbox:
        return QStringLiteral("VideoToolbox");
    case DecodeVAAPI:
        return QStringLiteral("VAAPI");
    default:
        return softwareAsCpu ? QStringLiteral("CPU") : QStringLiteral("软件");
    }
}
