#pragma once

#include <QString>

namespace BrevantApp {

// The per-user folder for the instance lock and the hand-over socket. Only a folder that
// belongs to this user and that nobody else may write to is used: anyone who could write
// there could put their own socket in the place of ours and be asked to show "the" window.
class UserRuntimeDirectory {
public:
    // $XDG_RUNTIME_DIR when it is such a folder, else /tmp/quorel-<uid> (created 0700, or
    // taken when it already is ours). Empty when neither is safe.
    static QString path();

    // A directory (symbolic links followed only when followLinks) owned by the effective
    // user, with no write right for group or others.
    static bool isPrivateFolder(const QString& path, bool followLinks);

    // /tmp/quorel-<uid>, created 0700 when missing; empty when it exists and is not ours.
    static QString fallbackPath();
};

} // namespace BrevantApp
