/*
 * The view remembers the epoch and length of the log it last showed, and from these decides
 * whether to do nothing, replace everything or append the new tail.
 */
#include "logview.h"

#include "common/logtext.h"
#include "theme.h"

#include <QScrollBar>
#include <QTextCursor>

namespace pemora {

LogView::LogView(QWidget *parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Nothing here is ever undone: an undo stack would only keep a second copy of every chunk.
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setObjectName(QStringLiteral("logView"));
    setStyleSheet(QStringLiteral("QPlainTextEdit#logView { border: 1px solid %1;"
                                 " border-radius: 4px; padding: 6px; background: %2; }")
                      .arg(theme::css(theme::border), theme::css(theme::surface)));
}

void LogView::showLog(const LogText &log) {
    const QString &text = log.text();
    if (log.epoch() == m_epoch && text.size() == m_shownLength)
        return;
    // A different epoch or a shorter text means that what is shown is no longer the beginning of
    // the log. Otherwise, with 100 characters shown and 130 in the log, only the last 30 are
    // inserted.
    if (log.epoch() != m_epoch || text.size() < m_shownLength) {
        setPlainText(text);
        // The end of the log tells how the write went.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        m_epoch = log.epoch();
    } else {
        appendTail(text.mid(m_shownLength));
    }
    m_shownLength = text.size();
}

void LogView::appendTail(const QString &tail) {
    QScrollBar *bar = verticalScrollBar();
    // Read before the insertion, which can raise the maximum and make a view at the end look
    // scrolled up. A log too short to scroll counts as at its end.
    const bool followingEnd = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(tail);
    if (followingEnd)
        bar->setValue(bar->maximum());
}

} // namespace pemora
