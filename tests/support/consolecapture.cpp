#include "consolecapture.h"

#include <QByteArray>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A capture that silently captured nothing would let a test pass or fail for the wrong reason.
int openCaptureFile() {
    const int fd = memfd_create("console-capture", MFD_CLOEXEC);
    if (fd < 0)
        qFatal("ConsoleCapture: no capture file: %s", std::strerror(errno));
    return fd;
}

// By position, so that the stream's own offset, shared with the capture, stays at the end.
QByteArray readFromStart(int fd) {
    QByteArray contents;
    char buffer[4096];
    ssize_t count;
    while ((count = pread(fd, buffer, sizeof buffer, off_t(contents.size()))) > 0)
        contents.append(buffer, count);
    return contents;
}

} // namespace

ConsoleCapture::ConsoleCapture(Stream stream)
    : m_stream(int(stream)), m_saved(dup(m_stream)), m_capture(openCaptureFile()) {
    std::fflush(nullptr);
    if (dup2(m_capture, m_stream) < 0)
        qFatal("ConsoleCapture: cannot redirect stream %d: %s", m_stream, std::strerror(errno));
}

ConsoleCapture::~ConsoleCapture() {
    std::fflush(nullptr);
    dup2(m_saved, m_stream);
    close(m_saved);
    // A failure reported while capturing went into the capture too; without this it would be lost.
    if (QTest::currentTestFailed()) {
        const QByteArray captured = readFromStart(m_capture);
        [[maybe_unused]] const ssize_t written =
            write(m_stream, captured.constData(), captured.size());
    }
    close(m_capture);
}

QString ConsoleCapture::text() const {
    std::fflush(nullptr);
    return QString::fromUtf8(readFromStart(m_capture));
}

QStringList ConsoleCapture::lines() const {
    return text().split(u'\n', Qt::SkipEmptyParts);
}
