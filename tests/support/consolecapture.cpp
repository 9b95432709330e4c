#include "consolecapture.h"

#include <QFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

ConsoleCapture::ConsoleCapture(Stream stream) : m_fd(int(stream)), m_saved(dup(int(stream))) {
    std::fflush(nullptr);
    m_file.open();
    dup2(m_file.handle(), m_fd);
}

ConsoleCapture::~ConsoleCapture() {
    std::fflush(nullptr);
    dup2(m_saved, m_fd);
    close(m_saved);
    // A failure reported while capturing went into the capture too; without this it would be lost.
    if (QTest::currentTestFailed()) {
        const QByteArray captured = text().toUtf8();
        [[maybe_unused]] const ssize_t written = write(m_fd, captured.constData(), captured.size());
    }
}

QString ConsoleCapture::text() const {
    std::fflush(nullptr);
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    return QString::fromUtf8(reader.readAll());
}

QStringList ConsoleCapture::lines() const {
    return text().split(u'\n', Qt::SkipEmptyParts);
}
