#pragma once

#include <QPlainTextEdit>

namespace pemora {

class LogText;

// The read-only, selectable log box; its owner names it for screen readers. Refreshing it from a
// log that only grew appends just the new tail, so the cost follows the new text, and the user's
// selection and scroll position stay.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LogView(QWidget *parent = nullptr);

    void showLog(const LogText &log);

private:
    void appendTail(const QString &tail);

    quint64 m_epoch = 0;
    qsizetype m_shownLength = 0;
};

} // namespace pemora
