#include "childprocesses.h"
#include "common/sharedvariables.h"
#include "fakeloginmanager.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "scriptfile.h"
#include "system/sleepinhibitor.h"
#include "taskoutcome.h"
#include "wizard/wizardflow.h"
#include "workdirectory.h"
#include "write/firmwarewriter.h"
#include "writerresults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemora;
using test::processExists;

namespace {

// The stand-in avrdude tells its process id and that it is ready, then waits at a gate the test
// opens; ending means what the row asks for.
QByteArray gatedAvrdude(const QByteArray &beforeReady, const QByteArray &afterGate) {
    return beforeReady + "echo $$ > pid\n: > ready\nread line < gate\n" + afterGate;
}

QString avrdudeFile(const QString &name) {
    return test::WorkDirectory::avrdudeFolder() + name;
}

QByteArray linkOf(const QByteArray &path) {
    char target[256];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

// Makes this process's end of the pipe that a child writes its error output into unreadable,
// as a failing pipe would be: it is swapped for a directory, which no read accepts.
bool breakErrorOutputOf(qint64 pid) {
    const QByteArray pipe = linkOf("/proc/" + QByteArray::number(pid) + "/fd/2");
    if (!pipe.startsWith("pipe:"))
        return false;
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        if (linkOf("/proc/self/fd/" + QByteArray::number(descriptor)) != pipe)
            continue;
        const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool swapped = directory >= 0 && ::dup2(directory, descriptor) == descriptor;
        ::close(directory);
        return swapped;
    }
    return false;
}

} // namespace

// The write as the window and the desktop see it: whether avrdude runs, stopping it, and the
// sleep lock held for exactly as long.
class TestWriteInProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_work = std::make_unique<test::WorkDirectory>();
        QVERIFY(m_work->isValid());
        m_login = std::make_unique<FakeLoginManager>();
        if (!m_login->start())
            QSKIP(qPrintable(m_login->errorString()));
        m_wizard = std::make_unique<WizardFlow>();
        writer().setSleepInhibitor(std::make_unique<SleepInhibitor>(m_login->clientBus()));
        QVERIFY(test::WorkDirectory::writePayload(avrdudeConfAssetName, "# configuration\n"));
        QVERIFY(test::WorkDirectory::writePayload(firmwareAssetName, ":00000001FF\n"));
        QCOMPARE(::mkfifo(qPrintable(avrdudeFile(QStringLiteral("gate"))), 0600), 0);
    }
    void cleanup() {
        m_wizard.reset();
        m_login.reset();
        m_work.reset();
    }

    void runningWriteHoldsTheLockUntilItEnds_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("returnCode");

        QTest::newRow("avrdude succeeds")
            << gatedAvrdude("", "printf 'avrdude done.  Thank you.\\n' >&2\n") << false << "0";
        QTest::newRow("avrdude fails")
            << gatedAvrdude("", "printf 'programmer is not responding\\n' >&2\nexit 1\n") << false
            << "1";
        QTest::newRow("stopped") << gatedAvrdude("", "") << true << "-15";
        QTest::newRow("stopped, ignoring the request to end")
            << gatedAvrdude("trap '' TERM\n", "") << true << "-9";
    }
    void runningWriteHoldsTheLockUntilItEnds() {
        QFETCH(QByteArray, script);
        QFETCH(bool, stop);
        QFETCH(QString, returnCode);
        QVERIFY(test::writeScript(avrdudeFile(QStringLiteral("avrdude")), script, false));
        QSignalSpy changes(&writer(), &FirmwareWriter::runningChanged);
        QVERIFY(!writer().running());

        QCoro::Task<WriteOutcome> write = writer().write(QStringLiteral("/dev/ttyACM0"));
        QTRY_VERIFY(QFile::exists(avrdudeFile(QStringLiteral("ready"))));
        QVERIFY(writer().running());
        QCOMPARE(m_login->heldLocks(), 1);
        QCOMPARE(changes.size(), 1);
        const qint64 pid =
            test::WorkDirectory::readFile(QStringLiteral("pid")).trimmed().toLongLong();
        QVERIFY(pid > 0);

        if (stop) {
            // Returns at once, avrdude not yet ended: its end reaches the write through the event
            // loop, and nothing of it is left once the write has ended.
            QVERIFY(!writer().stop());
        } else {
            QFile gate(avrdudeFile(QStringLiteral("gate")));
            QVERIFY(gate.open(QIODevice::WriteOnly));
            gate.write("go\n");
        }
        QCOMPARE(test::runToEnd(std::move(write)).error, QString());

        QVERIFY(!writer().running());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
        QCOMPARE(test::returnCodeOf(m_wizard->state()), returnCode);
        // The bus may still hold the copy it passed on for a moment.
        QTRY_COMPARE(m_login->heldLocks(), 0);
        QCOMPARE(m_login->requests().size(), 1);
        QVERIFY(!processExists(pid));
    }

    // The write may outlive the wizard (the window closes, a test ends): avrdude goes with the
    // wizard's writer, and the write ends without touching what is gone.
    void wizardGoingFirstEndsTheWrite() {
        QVERIFY(
            test::writeScript(avrdudeFile(QStringLiteral("avrdude")), gatedAvrdude("", ""), false));
        QCoro::Task<WriteOutcome> write = writer().write(QStringLiteral("/dev/ttyACM0"));
        QTRY_VERIFY(QFile::exists(avrdudeFile(QStringLiteral("ready"))));
        const qint64 pid =
            test::WorkDirectory::readFile(QStringLiteral("pid")).trimmed().toLongLong();
        QVERIFY(processExists(pid));

        m_wizard.reset();

        QTRY_VERIFY(!processExists(pid));
        const test::TaskOutcome<WriteOutcome> ended = test::runToEnd(std::move(write));
        QCOMPARE(ended.error, QString());
        QVERIFY(ended.value.ending != WriteOutcome::Ending::AvrdudeExited);
        QTRY_COMPARE(m_login->heldLocks(), 0);
    }

    // A write that ends before avrdude could decide leaves the page saying so, with the log
    // telling why and the back button as the way on.
    void earlyEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("logHolds");
        QTest::newRow("avrdude cannot start") << "folder gone"
                                              << "could not be started";
        QTest::newRow("its error output fails") << "output breaks"
                                                << "Reading the error output";
        QTest::newRow("work directory refused at write time")
            << "work directory replaced"
            << "Refusing to use the work directory";
    }
    void earlyEnds() {
        QFETCH(QString, how);
        QFETCH(QString, logHolds);
        QVERIFY(
            test::writeScript(avrdudeFile(QStringLiteral("avrdude")), gatedAvrdude("", ""), false));
        const QString work = workDirectory();
        if (how == "folder gone") {
            // While the write waits for the sleep lock, between chmod and avrdude.
            m_login->setBeforeAnswer(
                [] { QDir(test::WorkDirectory::avrdudeFolder()).removeRecursively(); });
        } else if (how == "work directory replaced") {
            // Someone swapped the private folder for a link to one of their own.
            const QString elsewhere = tempDirPath + QStringLiteral("/elsewhere");
            QVERIFY(QDir().rename(work, elsewhere));
            QVERIFY(QFile::link(elsewhere, work.chopped(1)));
        }
        m_wizard->update([](WizardState &state) {
            state.writeHeaderText = QStringLiteral("書き込み中");
            state.nextEnabled = state.backEnabled = false;
        });

        QCoro::Task<WriteOutcome> write = writer().write(QStringLiteral("/dev/ttyACM0"));
        if (how == "output breaks") {
            QTRY_VERIFY(QFile::exists(avrdudeFile(QStringLiteral("ready"))));
            const qint64 pid =
                test::WorkDirectory::readFile(QStringLiteral("pid")).trimmed().toLongLong();
            QVERIFY(breakErrorOutputOf(pid));
        }
        QCOMPARE(test::runToEnd(std::move(write)).error, QString());

        const WizardState &state = m_wizard->state();
        QCOMPARE(state.writeHeaderText, QStringLiteral("エラーが発生しました"));
        QCOMPARE(state.writeMessage,
                 QStringLiteral("戻るボタンを押下しはじめからやり直してください。"));
        QVERIFY(state.backEnabled);
        QVERIFY(!state.nextEnabled);
        QVERIFY2(writer().log().contains(logHolds), qPrintable(writer().log().text()));
        QCOMPARE(test::returnCodeOf(m_wizard->state()), QString());
        QVERIFY(!writer().running());
        QTRY_COMPARE(m_login->heldLocks(), 0);
    }

    // Once avrdude has said that the flash is verified, a stop interrupts nothing: it returns at
    // once, leaves avrdude to exit by itself, ends it only after a short bound, and the write
    // ends once, written.
    void verifiedWriteIsNotInterrupted_data() {
        QTest::addColumn<bool>("exitsByItself");
        QTest::addColumn<QString>("returnCode");
        QTest::newRow("avrdude exits by itself") << true << "0";
        QTest::newRow("avrdude does not exit") << false << "-15";
    }
    void verifiedWriteIsNotInterrupted() {
        QFETCH(bool, exitsByItself);
        QFETCH(QString, returnCode);
        QVERIFY(test::writeScript(
            avrdudeFile(QStringLiteral("avrdude")),
            gatedAvrdude("printf 'avrdude: 9000 bytes of flash verified\\n' >&2\n",
                         "printf 'avrdude done.  Thank you.\\n' >&2\n"),
            false));
        QList<WriteOutcome> endings;
        connect(&writer(), &FirmwareWriter::finished, this,
                [&endings](const WriteOutcome &outcome) { endings.append(outcome); });
        QCoro::Task<WriteOutcome> write = writer().write(QStringLiteral("/dev/ttyACM0"));
        QTRY_VERIFY(QFile::exists(avrdudeFile(QStringLiteral("ready"))));
        QTRY_COMPARE(writer().stage(), FirmwareWriter::Stage::VerifiedAndExiting);
        const qint64 pid =
            test::WorkDirectory::readFile(QStringLiteral("pid")).trimmed().toLongLong();

        QVERIFY(!writer().stop());

        QVERIFY(processExists(pid));
        QVERIFY(writer().running());
        if (exitsByItself) {
            QFile gate(avrdudeFile(QStringLiteral("gate")));
            QVERIFY(gate.open(QIODevice::WriteOnly));
            gate.write("go\n");
        }
        QCOMPARE(test::runToEnd(std::move(write)).error, QString());
        QCOMPARE(endings.size(), 1);
        QVERIFY(endings.first().ending == WriteOutcome::Ending::AvrdudeExited);
        QVERIFY(endings.first().avrdude.result == AvrdudeResult::Succeeded);
        QCOMPARE(test::returnCodeOf(m_wizard->state()), returnCode);
        QCOMPARE(m_wizard->state().writeHeaderText, QStringLiteral("書き込み完了"));
        QVERIFY(!processExists(pid));
        // A stop once avrdude has ended changes nothing.
        QVERIFY(writer().stop());
        QCOMPARE(endings.size(), 1);
    }

    void stoppingWithoutAWriteDoesNothing() {
        QVERIFY(!writer().running());
        QVERIFY(writer().stop());
        QVERIFY(!writer().running());
        QCOMPARE(m_login->requests().size(), 0);
    }

    void writeWithoutALoginManagerGoesOn() {
        QVERIFY(test::writeScript(avrdudeFile(QStringLiteral("avrdude")),
                                  QByteArray("printf 'avrdude done.  Thank you.\\n' >&2\n"),
                                  false));
        m_login->setRefusing(true);
        QCOMPARE(test::runToEnd(writer().write(QStringLiteral("/dev/ttyACM0"))).error, QString());
        QCOMPARE(test::returnCodeOf(m_wizard->state()), QStringLiteral("0"));
        QCOMPARE(m_login->requests().size(), 1);
    }

private:
    FirmwareWriter &writer() { return m_wizard->writer(); }

    std::unique_ptr<test::WorkDirectory> m_work;
    std::unique_ptr<FakeLoginManager> m_login;
    std::unique_ptr<WizardFlow> m_wizard;
};

QTEST_MAIN(TestWriteInProgress)
#include "tst_writeinprogress.moc"
