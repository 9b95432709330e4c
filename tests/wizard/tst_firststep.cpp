/*
 * Checks that pressing next on a fresh WizardFlow moves it to the preparation step and puts the
 * embedded avrdude assets into the work directory, that a failed staging doesn't hold the wizard
 * back, and that the unsupported-version dialog can be left only through OK. The two staging tests
 * drive WizardFlow without a window; the dialog test shows a WizardView and emits the flow's
 * signal itself. The step is checked right after the press, while files and error output are
 * waited for.
 */
#include "common/appexit.h"
#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"
#include "wizard/pages/versiondialog.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace pemora;

// The next button on the first page: staging, the version check and its dialog.
class TestFirstStep : public QObject {
    Q_OBJECT

private:
    // A file that can't be opened reads as empty, just like an empty one, so callers must rule out
    // empty data before they compare two results.
    static QByteArray bytesOf(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test function, so every test gets its
    // own fixture.
    void init() { m_temporary = std::make_unique<pemora::test::TemporaryDirectoryFixture>(); }
    void cleanup() { m_temporary.reset(); }

    void nextStagesThePayloadAndAdvances() {
        WizardFlow wizard;
        const WizardState &state = wizard.state();
        // The spy records only what is emitted after it is attached, so it has to exist before the
        // press.
        QSignalSpy unsupported(&wizard, &WizardFlow::unsupportedFirmwareVersion);

        wizard.handleNext();

        QCOMPARE(state.currentStep, Step::Preparation);
        QCOMPARE(state.progressRatio, 0.2);
        QCOMPARE(unsupported.size(), 0);
        const QString folder = workDirectory() + QStringLiteral("avrdude/");
        const QStringList staged = {QStringLiteral("avrdude"), QStringLiteral("Pemora01_V1200.enc"),
                                    QStringLiteral("avrdude.enc")};
        // Pairs with the list above by index: the asset linux/avrdude is staged as plain avrdude,
        // the other two keep their names.
        const QStringList assets = {QStringLiteral("linux/avrdude"),
                                    QStringLiteral("Pemora01_V1200.enc"),
                                    QStringLiteral("avrdude.enc")};
        for (int i = 0; i < staged.size(); ++i) {
            QTRY_VERIFY(QFile::exists(folder + staged.at(i)));
            const QByteArray shipped = bytesOf(QStringLiteral(":/assets/avrdude/") + assets.at(i));
            QVERIFY(!shipped.isEmpty());
            QCOMPARE(bytesOf(folder + staged.at(i)), shipped);
        }
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(workDirectory()).constData(), &info), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so the
        // folder must be open to its owner alone.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }

    void stagingFailureIsReportedAndTheWizardMovesOn() {
        // Unregisters the embedded assets so that staging finds nothing. The guard registers them
        // again even when a failed check returns early, since later tests share the process.
        Q_CLEANUP_RESOURCE(avrdude_payload);
        const auto restore = qScopeGuard([] { Q_INIT_RESOURCE(avrdude_payload); });
        WizardFlow wizard;
        const WizardState &state = wizard.state();

        ConsoleCapture errors(ConsoleCapture::Stream::Error);
        wizard.handleNext();

        QCOMPARE(state.currentStep, Step::Preparation);
        QTRY_VERIFY(
            errors.text().contains(QStringLiteral("The asset does not exist or has empty data.")));
        QVERIFY(errors.text().contains(QStringLiteral("assets/avrdude/linux/avrdude")));
    }

    void unsupportedVersionDialogOnlyEndsWithOk() {
        QList<int> statuses;
        // Records the exit status instead of letting OK end the test process. The guard is
        // declared after the list, so the old handler is back before the captured list is
        // destroyed.
        const ExitHandler previous = setExitHandler([&](int status) { statuses.append(status); });
        const auto restore = qScopeGuard([&] { setExitHandler(previous); });
        QMainWindow window;
        auto *wizard = new WizardView(&window);
        window.setCentralWidget(wizard);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Q_EMIT wizard->flow().unsupportedFirmwareVersion();
        auto *dialog = window.findChild<UnsupportedVersionDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("非対応のファームウェアバージョンです。"));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("アプリケーションを終了します。")));
        const auto buttons = dialog->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("OK"));

        QTest::keyClick(dialog, Qt::Key_Escape);
        // close() returns false when the dialog refuses the close event.
        QVERIFY(!dialog->close());
        QTest::mouseClick(wizard, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(statuses.isEmpty());

        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        // One entry also proves that the exit was requested only once.
        QCOMPARE(statuses, QList<int>{0});
    }

private:
    std::unique_ptr<pemora::test::TemporaryDirectoryFixture> m_temporary;
};

QTEST_MAIN(TestFirstStep)
#include "tst_firststep.moc"
