#pragma once

#include <QCoroTask>
#include <QString>

namespace pemora {

// Whether this user may read and write a serial port right now.
enum class PortPermission {
    Usable,
    // The port is there, but its owner, group and ACL let this user neither read nor write it.
    Denied,
    // Anything else, such as a port that is gone: asking for access would not help.
    Unknown,
};

// Judges the port with the effective user and groups, without opening it: opening a serial port
// resets the device on the other end.
PortPermission portPermission(const QString &port);

// How asking for access to a port ended.
enum class PortAccessAnswer {
    Granted,
    // The user closed the authentication dialog (pkexec's 126).
    Cancelled,
    // pkexec got no authorization: no authentication agent answered, or the user may not
    // authenticate (pkexec's 127, which stands for both).
    NotAuthorized,
    PkexecMissing,
    // pkexec ran the helper, and the helper refused; exitStatus is its refusal.
    HelperRefused,
};

struct PortAccessResult {
    PortAccessAnswer answer = PortAccessAnswer::NotAuthorized;
    int exitStatus = 0;
    // The last line pkexec or the helper wrote on standard error, for the console.
    QString message;
};

// Asks, through pkexec and the desktop's authentication dialog, for the helper to give this user
// read and write on one USB serial port. No shell is involved: the port reaches the helper as one
// argument, and the helper refuses anything but a USB serial port.
class PortAccessRequest {
public:
    // The system's pkexec and the helper installed beside the program.
    PortAccessRequest();

    // Other programs in their place, for tests: a stand-in for pkexec, and the helper as built.
    void setPrograms(const QString &pkexec, const QString &helper);

    // Runs pkexec with the helper and the port and completes once it has ended, however long
    // the user takes over the dialog. The request object may go meanwhile.
    QCoro::Task<PortAccessResult> ask(QString port) const;

private:
    QString m_pkexec;
    QString m_helper;
};

} // namespace pemora
