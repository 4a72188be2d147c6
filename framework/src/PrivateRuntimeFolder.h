#pragma once

#include <QString>

// The folder of this user's sockets and locks (the record service, the single-instance locks
// and their servers): one only this user can enter, so another user of the machine can neither
// take a name first nor talk to what listens there.
class PrivateRuntimeFolder
{
public:
    // $XDG_RUNTIME_DIR when it is an owner-only folder of this user, else a folder of our own
    // in the temporary folder, made with owner-only access. Empty when neither can be used
    // (logged).
    static QString path();

    // True when path is a real folder (not a link) owned by this user that nobody else may
    // enter or list.
    static bool isPrivate(const QString &path);
};
