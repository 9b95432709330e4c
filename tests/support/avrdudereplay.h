#pragma once

#include <QByteArray>
#include <QString>

// Puts a stand-in in the place of the avrdude the program staged, one that replays what the real
// avrdude said in a recorded run and exits as it did, so that a test of what the program makes of
// that run need not wait the run out: a silent device keeps the real avrdude trying for about a
// minute. The port, the configuration file and the home folder of the recording become those of
// the replay, and each attempt to reach the device comes a moment after the one before, as a
// chunk of its own. The staged avrdude comes back when the replay goes.
//
// The recordings, in recordings/, are the real avrdude's standard error, taken with the program's
// own command line against the simulated device.
class AvrdudeReplay {
public:
    // avrdude 7.1 on a device that never answers: ten attempts to get in sync, then exit status 1.
    enum class Run { SilentDevice };

    // Made once the first page has started staging: waits for staging to have written the avrdude
    // it replaces; isValid() tells whether it could.
    explicit AvrdudeReplay(Run run);
    ~AvrdudeReplay();

    AvrdudeReplay(const AvrdudeReplay &) = delete;
    AvrdudeReplay &operator=(const AvrdudeReplay &) = delete;

    bool isValid() const { return m_valid; }

private:
    QString m_stagedPath;
    QByteArray m_staged;
    bool m_valid = false;
};
