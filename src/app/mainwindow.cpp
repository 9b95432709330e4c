#include "mainwindow.h"

#include "appframe.h"
#include "common/appexit.h"
#include "common/console.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "write/firmwarewriter.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pemora {

namespace {

// The wizard's writer when the window holds the wizard; none when start-up left the window empty.
FirmwareWriter *firmwareWriter(const QMainWindow &window) {
    const auto *frame = qobject_cast<AppFrame *>(window.centralWidget());
    return frame ? &frame->view()->flow().writer() : nullptr;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    connect(&m_interrupts, &InterruptSignals::interrupted, this, &MainWindow::interruptTheWrite);
}

void MainWindow::showEvent(QShowEvent *event) {
    // Start-up puts the wizard in before it shows the window.
    watchTheWizardsWrites();
    QMainWindow::showEvent(event);
}

void MainWindow::watchTheWizardsWrites() {
    FirmwareWriter *writer = firmwareWriter(*this);
    if (!writer || m_watchingWrites)
        return;
    m_watchingWrites = true;
    connect(writer, &FirmwareWriter::runningChanged, this, [this](bool running) {
        if (running)
            m_interrupts.arm();
        else
            m_interrupts.disarm();
    });
}

void MainWindow::interruptTheWrite(int signalNumber) {
    debugLine(QStringLiteral("%1 received during the write: the write is interrupted and the "
                             "firmware is not completely written. Update the Pemora01 again.")
                  .arg(InterruptSignals::signalName(signalNumber)));
    quitTheWrite();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    const FirmwareWriter *writer = firmwareWriter(*this);
    if (!writer || !writer->running()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    askWhetherToQuitTheWrite();
}

void MainWindow::askWhetherToQuitTheWrite() {
    if (m_quitQuestion) {
        m_quitQuestion->raise();
        m_quitQuestion->activateWindow();
        return;
    }
    auto *question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setWindowTitle(QStringLiteral("ファームウェアを書き込んでいます"));
    question->setText(QStringLiteral("ファームウェアを書き込んでいます"));
    question->setInformativeText(QStringLiteral(
        "書き込みの途中で終了すると、Pemora01が正しく動かなくなることがあります。終了しますか？"));
    QPushButton *keepWriting =
        question->addButton(QStringLiteral("書き込みを続ける"), QMessageBox::RejectRole);
    keepWriting->setObjectName(QStringLiteral("keepWritingButton"));
    QPushButton *quit = question->addButton(QStringLiteral("終了する"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("quitButton"));
    question->setDefaultButton(keepWriting);
    question->setEscapeButton(keepWriting);
    question->setWindowModality(Qt::WindowModal);

    connect(quit, &QPushButton::clicked, this, &MainWindow::quitTheWrite);
    // The question is moot once the write has ended: the page then shows how it went.
    if (FirmwareWriter *writer = firmwareWriter(*this)) {
        connect(writer, &FirmwareWriter::runningChanged, question, [question](bool running) {
            if (!running)
                question->close();
        });
    }
    m_quitQuestion = question;
    question->open();
}

void MainWindow::quitTheWrite() {
    FirmwareWriter *writer = firmwareWriter(*this);
    if (!writer || writer->stop()) {
        endApplication(quitDuringWriteStatus);
        return;
    }
    // A process that outlives even being killed (a device stuck in the kernel) must not be left
    // running behind the program: it quits once the write has seen avrdude end.
    debugLine(QStringLiteral("avrdude has not ended yet; quitting once it has."));
    connect(writer, &FirmwareWriter::runningChanged, this, [](bool running) {
        if (!running)
            endApplication(quitDuringWriteStatus);
    });
}

} // namespace pemora
