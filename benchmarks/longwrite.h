#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <unistd.h>

// What the window's benchmarks share: a stand-in avrdude with a long log, and a wait that keeps
// the event loop running.

// The stand-in avrdude's body: a successful write whose progress bar takes size bytes, one write
// per line of marks.
inline int emitLongAvrdudeOutput(qsizetype size) {
    constexpr qsizetype chunkSize = 64;
    QByteArray chunk(chunkSize, '#');
    chunk.back() = '\n';
    const QByteArray start = "avrdude: writing flash (4608 bytes):\n\nWriting | ";
    const QByteArray end = " | 100% 0.50s\n\navrdude done.  Thank you.\n";
    if (::write(STDERR_FILENO, start.constData(), size_t(start.size())) < 0)
        return 1;
    for (qsizetype written = 0; written < size; written += chunk.size())
        if (::write(STDERR_FILENO, chunk.constData(), size_t(chunk.size())) < 0)
            return 1;
    return ::write(STDERR_FILENO, end.constData(), size_t(end.size())) < 0 ? 1 : 0;
}

// Runs the event loop until done() holds or the limit has passed. Not QTest::qWaitFor: it sleeps
// between rounds of events, and the program would not read avrdude's output meanwhile.
inline bool runLoopUntil(const std::function<bool()> &done, int limitMs) {
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}
