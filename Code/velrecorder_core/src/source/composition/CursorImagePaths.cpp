/*
 * Picks the path field that belongs to a cursor type and falls back to the arrow's when that field
 * is empty or the value matches no case.
 */
#include "CursorImagePaths.h"

QString CursorImagePaths::pathForType(CursorImageType type) const
{
    const QString *path = nullptr;
    // Without a default label, compilers that check enum switches can warn when a new type has no
    // case.
    switch (type) {
    case CursorImageType::Arrow: path = &arrowPath; break;
    case CursorImageType::Pointer: path = &pointerPath; break;
    case CursorImageType::Text: path = &textPath; break;
    case CursorImageType::Wait: path = &waitPath; break;
    case CursorImageType::Cross: path = &crossPath; break;
    case CursorImageType::SizeNS: path = &sizeNSPath; break;
    case CursorImageType::SizeWE: path = &sizeWEPath; break;
    case CursorImageType::SizeNWSE: path = &sizeNWSEPath; break;
    case CursorImageType::SizeNESW: path = &sizeNESWPath; break;
    case CursorImageType::SizeAll: path = &sizeAllPath; break;
    case CursorImageType::No: path = &noPath; break;
    case CursorImageType::OpenHand: path = &openHandPath; break;
    case CursorImageType::ClosedHand: path = &closedHandPath; break;
    case CursorImageType::Help: path = &helpPath; break;
    case CursorImageType::Progress: path = &progressPath; break;
    }
    // The result is still empty when the style has no arrow image either.
    return (path && !path->isEmpty()) ? *path : arrowPath;
}
