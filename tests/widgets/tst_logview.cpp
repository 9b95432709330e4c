/*
 * Shows a LogText in a LogView, changes the text and shows it again: once grown by append, where
 * the selection has to survive, and once replaced by assign.
 */
#include "common/logtext.h"
#include "widgets/logview.h"

#include <QTest>
#include <QTextCursor>

using namespace pemora;

// The log box: a log that only grew shows its new tail without disturbing the reader.
class TestLogView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appendsKeepTheSelection() {
        LogText text;
        text.assign(QStringLiteral("avrdude: Version 7.1\n"));
        LogView view;
        view.showLog(text);
        QCOMPARE(view.toPlainText(), text.text());

        QTextCursor selection = view.textCursor();
        selection.setPosition(0);
        // Selects characters 0 to 7, "avrdude". Setting the whole text anew would lose this
        // selection.
        selection.setPosition(7, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        text.append(QStringLiteral("Writing | ####"));
        view.showLog(text);

        QCOMPARE(view.toPlainText(), text.text());
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("avrdude"));
    }

    void aReplacedLogIsShownWhole() {
        LogText text;
        text.assign(QStringLiteral("an earlier write"));
        LogView view;
        view.showLog(text);
        // The new text is longer, 21 characters against 16, but no continuation. Adding only what
        // lies beyond the old length would show "an earlier write 7.1".
        text.assign(QStringLiteral("avrdude: Version 7.1\n"));
        view.showLog(text);
        QCOMPARE(view.toPlainText(), text.text());
    }
};

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
