#pragma once

#include <QString>

// Where the recorder hosts its record service and where editors look for it: a socket in a
// folder only this user can enter, so another user of the machine can neither take the name
// nor talk to the service.
class RecordServiceAddress
{
public:
    // "local:<folder>/recordservice"; empty when no private folder can be had (logged).
    static QString url();

    // $XDG_RUNTIME_DIR when it is an owner-only folder of this user, else a folder of our own
    // in the temporary folder, made with owner-only access. Empty when neither can be used.
    static QString folder();

    // True when path is a real folder (not a link) owned by this user that nobody else may
    // enter or list.
    static bool isPrivateFolder(const QString &path);
};
