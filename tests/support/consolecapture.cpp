#include "consolecapture.h"

#include <QFile>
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
