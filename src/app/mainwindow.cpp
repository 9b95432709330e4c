#include "mainwindow.h"

#include "appframe.h"
#include "common/appexit.h"
#include "common/console.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardstate.h"
#include "wizard/wizardtexts.h"
#include "wizard/writeverdict.h"
#include "write/firmwarewriter.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pemora {

namespace {

// The wizard when the window holds it; none when start-up left the window empty.
WizardFlow *wizardFlow(const QMainWindow &window) {
    const auto *frame = qobject_cast<AppFrame *>(window.centralWidget());
    return frame ? &frame->view()->flow() : nullptr;
}

FirmwareWriter *firmwareWriter(const QMainWindow &window) {
    WizardFlow *flow = wizardFlow(window);
    return flow ? &flow->writer() : nullptr;
}

// A write is under way, or its avrdude still runs.
bool writeUnderWay(const FirmwareWriter &writer) {
    return writer.inProgress() || writer.running();
}

// Whether the write the program was left in ended written after all: avrdude had verified the
// flash, or had ended with success, before the write could be left.
bool lastWriteSucceeded(const WizardFlow &flow) {
    const std::optional<WriteOutcome> &outcome = flow.state().writeOutcome;
    if (!outcome)
        return false;
    const std::optional<WriteVerdict> verdict = verdictFor(*outcome);
    return verdict && verdict->succeeded;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    connect(&m_interrupts, &InterruptSignals::interrupted, this, &MainWindow::interruptWrite);
}

void MainWindow::showEvent(QShowEvent *event) {
    // Start-up puts the wizard in before it shows the window.
    watchWrites();
    QMainWindow::showEvent(event);
}

void MainWindow::watchWrites() {
    FirmwareWriter *writer = firmwareWriter(*this);
    if (!writer || m_watchingWrites)
        return;
    m_watchingWrites = true;
    const auto followWrite = [this, writer] {
        if (writeUnderWay(*writer))
            m_interrupts.arm();
        else
            m_interrupts.disarm();
    };
    connect(writer, &FirmwareWriter::started, this, followWrite);
    connect(writer, &FirmwareWriter::runningChanged, this, followWrite);
    connect(writer, &FirmwareWriter::finished, this, followWrite);
}

void MainWindow::interruptWrite(int signalNumber) {
    quitWrite(WriteInterruption::Way::Signal, InterruptSignals::signalName(signalNumber));
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (m_quitting) {
        // The program ends as soon as the write it has left is over.
        event->ignore();
        return;
    }
    const FirmwareWriter *writer = firmwareWriter(*this);
    if (writer && writer->outcomeSettled()) {
        // Nothing is left to interrupt: the program ends once the write has its verdict, which
        // takes a bounded while.
        event->ignore();
        quitWrite(WriteInterruption::Way::Quitting);
        return;
    }
    const WizardFlow *flow = wizardFlow(*this);
    if (flow && flow->state().writePhase == WritePhase::BeforeWriting) {
        // Nothing is written yet: leaving is as harmless as going back, and asks nothing.
        event->ignore();
        quitWrite(WriteInterruption::Way::Quitting);
        return;
    }
    if (!writer || !writer->running()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    askToQuitWrite();
}

void MainWindow::askToQuitWrite() {
    if (m_quitQuestion) {
        m_quitQuestion->raise();
        m_quitQuestion->activateWindow();
        return;
    }
    auto *question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setWindowTitle(texts::quitQuestionTitle);
    question->setText(texts::quitQuestionTitle);
    question->setInformativeText(texts::quitQuestionWarning);
    QPushButton *keepWriting =
        question->addButton(texts::keepWritingButton, QMessageBox::RejectRole);
    keepWriting->setObjectName(QStringLiteral("keepWritingButton"));
    QPushButton *quit = question->addButton(texts::quitButton, QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("quitButton"));
    question->setDefaultButton(keepWriting);
    question->setEscapeButton(keepWriting);
    question->setWindowModality(Qt::WindowModal);

    connect(quit, &QPushButton::clicked, this,
            [this] { quitWrite(WriteInterruption::Way::Quitting); });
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

void MainWindow::quitWrite(WriteInterruption::Way way, const QString &signalName) {
    if (std::exchange(m_quitting, true))
        return;
    if (WizardFlow *flow = wizardFlow(*this)) {
        // A process that outlives even being killed (a device stuck in the kernel) must not be
        // left running behind the program: it quits once the write has seen avrdude end.
        if (!flow->leaveWrite(way, signalName))
            debugLine(QStringLiteral("avrdude has not ended yet; quitting once it has."));
        connect(flow, &WizardFlow::writeEnded, this, &MainWindow::endOnceTheWriteIsOver);
        connect(&flow->writer(), &FirmwareWriter::runningChanged, this,
                &MainWindow::endOnceTheWriteIsOver);
    }
    endOnceTheWriteIsOver();
}

void MainWindow::endOnceTheWriteIsOver() {
    const FirmwareWriter *writer = firmwareWriter(*this);
    if (m_ended || (writer && writeUnderWay(*writer)))
        return;
    m_ended = true;
    const WizardFlow *flow = wizardFlow(*this);
    endApplication(flow && lastWriteSucceeded(*flow) ? writtenStatus : quitDuringWriteStatus);
}

} // namespace pemora
