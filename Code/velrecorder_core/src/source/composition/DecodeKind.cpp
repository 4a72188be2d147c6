#include "composition/DecodeKind.h"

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
    default:
        return softwareAsCpu ? QStringLiteral("CPU") : QStringLiteral("软件");
    }
}
