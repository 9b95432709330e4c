#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

class QProcess;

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

// Whether the helper would grant the port to this user: an ordinary serial port (owned by root, of
// a group other than root and tty whose entry and the ACL's mask both read and write, with no
// entry of this user's own), judged by the helper's own rule (portrule.h), so that a port it would
// refuse costs the user no password. False when the port or its ACL cannot be read.
bool isGrantablePort(const QString &port);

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
    // All that pkexec and the helper wrote on standard error, its lines without the empty ones:
    // pkexec's last line alone is often only "This incident has been reported."
    QString message;
};

// Which authentication agents may ask the user for the password.
enum class AuthenticationAgent {
    // The desktop's dialog alone. pkexec's own text agent would prompt on the controlling
    // terminal of a program started from one, while its window waits without a word.
    DesktopOnly,
    // pkexec's text agent as well, on the controlling terminal: for a program used from a
    // terminal, where the user looks.
    TerminalToo,
};

// Which pkexec and helper a request runs, and which agents may ask.
struct PortAccessPrograms {
    // The system's pkexec and the helper installed beside the program.
    static PortAccessPrograms installed();

    QString pkexec;
    QString helper;
    AuthenticationAgent agent = AuthenticationAgent::DesktopOnly;
};

// Read and write on one USB serial port for a while, asked for through pkexec and an
// authentication agent: the helper that pkexec runs as root grants it and holds it for as long as
// its standard input, a pipe from this object, stays open, and no longer than the port stays
// plugged in or the helper's bound of ten minutes (after which avrdude's open port still works).
// Ending the object ends it: a pkexec still waiting for the password is ended, and the helper,
// which this user can no longer signal, sees its input close, gives the port back and exits by
// itself. Nothing here ever waits on the helper outside a coroutine, so the event loop is never
// held up by a process that cannot be killed.
//
// No shell is involved: the port reaches the helper as one argument, and the helper refuses
// anything but an ordinary USB serial port. pkexec gets a small fixed environment (a path and the
// locale), since it refuses some values a desktop session may carry (a SHELL not in /etc/shells,
// an XAUTHORITY with "..").
class PortAccessGrant {
public:
    explicit PortAccessGrant(PortAccessPrograms programs);
    ~PortAccessGrant();
    PortAccessGrant(const PortAccessGrant &) = delete;
    PortAccessGrant &operator=(const PortAccessGrant &) = delete;

    // Runs pkexec with the helper and the port and completes once the helper has granted, or
    // pkexec or the helper has ended without it, however long the user takes over the dialog.
    // Once granted, the access lasts until end() or the object's end. Asks once per object.
    QCoro::Task<PortAccessResult> ask(QString port);

    // Ends the request or the access, without waiting for either to be over.
    void end();

    // Ends the access and waits, up to bound, for the helper to have given the port back. An
    // empty text when it has; otherwise why not, in one line.
    QCoro::Task<QString> giveBack(std::chrono::milliseconds bound);

    bool granted() const { return m_granted; }

private:
    // The environment pkexec gets, whatever this program's own holds.
    static QStringList environment();
    bool grantAnnounced();
    PortAccessResult resultOfEnd() const;

    PortAccessPrograms m_programs;
    // Owned; handed over to itself at the object's end when it still runs, to go once it has
    // ended, since a process that became root cannot be killed and QProcess would wait on it.
    QProcess *m_process = nullptr;
    QByteArray m_output;
    bool m_granted = false;
};

} // namespace pemora
