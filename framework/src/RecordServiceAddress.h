#pragma once

#include <QString>

// Where the recorder hosts its record service and where editors look for it: a socket in the
// user's private runtime folder (PrivateRuntimeFolder).
class RecordServiceAddress
{
public:
    // "local:<folder>/recordservice"; empty when no private folder can be had (logged).
    static QString url();
};
