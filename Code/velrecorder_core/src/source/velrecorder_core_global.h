/*
 * Exports symbols while building the library and imports them for its users.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELRECORDER_CORE_LIBRARY)
#define VELRECORDER_CORE_EXPORT Q_DECL_EXPORT
#else
#define VELRECORDER_CORE_EXPORT Q_DECL_IMPORT
#endif
