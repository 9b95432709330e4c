/*
 * Checks SleepInhibitor against a fake login manager: that hold() asks for the right lock and
 * hands over its descriptor, and that a failure gives an invalid descriptor and a single line of
 * debug output. The fake records the requests and counts the locks still held, which shows when
 * the last copy of a descriptor has gone. Console output is captured only around the calls to
 * hold().
 */
#include "consolecapture.h"
#include "fakeloginmanager.h"
#include "system/sleepinhibitor.h"
#include "taskoutcome.h"

#include <QTemporaryDir>
#include <QTest>

using namespace pemora;

class TestSleepInhibitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockIsAskedForAndLastsAsLongAsTheDescriptor() {
        FakeLoginManager login;
        if (!login.start())
            QSKIP(qPrintable(login.errorString()));
        SleepInhibitor inhibitor(login.clientBus());

        // Declared outside the block, since the lock has to outlive the capture: dropping the
        // descriptor would release it.
        QDBusUnixFileDescriptor lock;
        QString printed;
        {
            ConsoleCapture console;
            lock = test::runToEnd(inhibitor.hold()).value;
            printed = console.text();
        }

        QCOMPARE(printed, QString());
        QVERIFY(lock.isValid());
        QCOMPARE(login.requests().size(), 1);
        const QStringList request = login.requests().constFirst();
        // The values follow the order of logind's Inhibit call: what, who, why and mode. The
        // reason is only required to be there, so its wording may change.
        QCOMPARE(request.value(0), QStringLiteral("sleep:idle:shutdown:handle-lid-switch"));
        QCOMPARE(request.value(1), QStringLiteral("Pemora01 Update App"));
        QVERIFY(!request.value(2).isEmpty());
        // With "block" the login manager holds the operations back until the lock goes; "delay"
        // would only postpone them for a limited time.
        QCOMPARE(request.value(3), QStringLiteral("block"));
        QCOMPARE(login.heldLocks(), 1);

        // A copy keeps the lock: only the last one releases it.
        QDBusUnixFileDescriptor copy = lock;
        // Copies share one descriptor, so emptying this one closes nothing while the other still
        // refers to it.
        lock = QDBusUnixFileDescriptor();
        QCOMPARE(login.heldLocks(), 1);
        copy = QDBusUnixFileDescriptor();
        // The bus may still hold the copy it passed on for a moment.
        QTRY_COMPARE(login.heldLocks(), 0);
    }

    void withoutALockItIsSaidOnce_data() {
        QTest::addColumn<QString>("where");
        // A part of the printed line that tells the failures apart.
        QTest::addColumn<QString>("reasonHolds");
        QTest::newRow("no bus") << "no bus"
                                << "Not connected";
        QTest::newRow("no login manager on the bus") << "no service"
                                                     << "login1";
        QTest::newRow("login manager refuses") << "refusing"
                                               << "Permission denied";
    }
    void withoutALockItIsSaidOnce() {
        QFETCH(QString, where);
        QFETCH(QString, reasonHolds);
        FakeLoginManager login;
        QTemporaryDir nowhere;
        std::unique_ptr<SleepInhibitor> inhibitor;
        if (where == "no bus") {
            // The temporary directory is empty, so there is no socket at this path and the
            // connection fails without touching a real bus.
            inhibitor = std::make_unique<SleepInhibitor>(QDBusConnection::connectToBus(
                QStringLiteral("unix:path=") + nowhere.filePath("bus"), QStringLiteral("nowhere")));
        } else {
            if (!login.start(where != "no service"))
                QSKIP(qPrintable(login.errorString()));
            login.setRefusing(true);
            inhibitor = std::make_unique<SleepInhibitor>(login.clientBus());
        }

        QStringList lines;
        {
            ConsoleCapture console;
            // The second attempt fails like the first but must stay silent, hence the single line
            // expected below.
            for (int attempt = 0; attempt < 2; ++attempt)
                QVERIFY(!test::runToEnd(inhibitor->hold()).value.isValid());
            lines = console.lines();
        }

        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith(QStringLiteral("DEBUG: No sleep inhibitor")),
                 qPrintable(lines.constFirst()));
        QVERIFY2(lines.constFirst().contains(reasonHolds), qPrintable(lines.constFirst()));
        QCOMPARE(login.heldLocks(), 0);
        // Connection names are shared by the whole process, so the name is given up before another
        // row runs.
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
};

QTEST_MAIN(TestSleepInhibitor)
#include "tst_sleepinhibitor.moc"
