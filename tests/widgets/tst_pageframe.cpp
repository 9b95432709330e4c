/*
 * Builds a PageFrame on its own, gives it a header without a ratio and reads back the ring and its
 * label.
 */
#include "widgets/pageframe.h"

#include <QLabel>
#include <QTest>

using namespace pemora;

// The frame of a page, apart from the wizard.
class TestPageFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ringWithoutRatioIsIndeterminate() {
        const PageFrameTexts texts{QStringLiteral("STEP\n%1"), QStringLiteral("ring"),
                                   QStringLiteral("STEP %1 %2"), QStringLiteral("content")};
        PageFrame page(PageFrame::Content::Natural, texts);
        // Without a ratio the ring has no share to draw, so it must turn indeterminate, while "6"
        // still fills the %1 of "STEP\n%1".
        page.setHeader({std::nullopt, QStringLiteral("6"), QStringLiteral("完了")});
        QWidget *ring = page.findChild<QWidget *>("indicator");
        QVERIFY(ring->property("indeterminate").toBool());
        QCOMPARE(page.findChild<QLabel *>("indicatorLabel")->text(), QStringLiteral("STEP\n6"));
    }
};

QTEST_MAIN(TestPageFrame)
#include "tst_pageframe.moc"
