#include "wizard/pagevariants.h"
#include "wizard/stepperbuttons.h"

#include <QTest>

using namespace pemora;
using Kind = StepperElement::Kind;

class TestPageVariants : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detectionVariantFollowsTheCountsOnly_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("success");
        QTest::newRow("both empty") << QStringList{} << QStringList{} << false;
        QTest::newRow("one new") << QStringList{"A"} << QStringList{"A", "B"} << true;
        QTest::newRow("one vanished, two new")
            << QStringList{"A", "B"} << QStringList{"B", "C", "D"} << true;
        QTest::newRow("two more") << QStringList{"A"} << QStringList{"A", "B", "C"} << false;
        QTest::newRow("same count") << QStringList{"A"} << QStringList{"B"} << false;
        QTest::newRow("fewer") << QStringList{"A", "B"} << QStringList{"A"} << false;
    }
    void detectionVariantFollowsTheCountsOnly() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, success);
        QCOMPARE(detectionVariant(before, after) == DetectionVariant::Success, success);
    }

    void writingVariantComparesTheReturnCodeExactly_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("normal");
        QTest::newRow("nothing written yet") << QString() << true;
        QTest::newRow("clean exit") << "0" << true;
        QTest::newRow("failure") << "1" << false;
        QTest::newRow("double zero") << "00" << false;
        QTest::newRow("leading space") << " 0" << false;
        QTest::newRow("negative") << "-1" << false;
    }
    void writingVariantComparesTheReturnCodeExactly() {
        QFETCH(QString, code);
        QFETCH(bool, normal);
        QCOMPARE(writingVariant(code) == WritingVariant::Normal, normal);
    }

    void buttonRowPerStep_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<QList<StepperElement>>("expected");
        const StepperElement gap{Kind::Gap};
        QTest::newRow("first") << Step::Introduction << true << true
                               << QList<StepperElement>{gap, {Kind::Next, true}};
        QTest::newRow("preparation ignores backEnabled")
            << Step::Preparation << true << false
            << QList<StepperElement>{{Kind::Back, true}, gap, {Kind::Next, true}};
        QTest::newRow("failed detection")
            << Step::Detection << false << true
            << QList<StepperElement>{{Kind::Back, true}, gap, {Kind::Next, false}};
        QTest::newRow("writing in progress")
            << Step::Writing << false << false
            << QList<StepperElement>{{Kind::Back, false}, gap, {Kind::Next, false}};
        QTest::newRow("written") << Step::Writing << true << false
                                 << QList<StepperElement>{
                                        {Kind::Back, false}, gap, {Kind::Next, true}};
        QTest::newRow("end") << Step::End << false << false
                             << QList<StepperElement>{{Kind::Finish, true}};
    }
    void buttonRowPerStep() {
        QFETCH(Step, step);
        QFETCH(bool, nextEnabled);
        QFETCH(bool, backEnabled);
        QFETCH(QList<StepperElement>, expected);
        QCOMPARE(buildStepperButtons(step, nextEnabled, backEnabled), expected);
    }
};

QTEST_GUILESS_MAIN(TestPageVariants)
#include "tst_pagevariants.moc"
