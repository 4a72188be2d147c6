/*
 * Holds one subtitle: number, text and time span in milliseconds.
 */
#pragma once

#include <QString>

#include <cstdint>

struct SrtEntry
{
    int index = 0;
    int64_t startMs = 0;
    int64_t endMs = 0;
    QString text;
};
