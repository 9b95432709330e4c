#include "mainwindow.h"

#include "common/appexit.h"
#include "myapp.h"
#include "wizard/mystatefulwidget.h"
#include "wizard/mystatefulwidgetstate.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pemora {

namespace {

// The wizard's state when the window holds the wizard; none when start-up left the window empty.
MyStatefulWidgetState *wizardState(const QMainWindow &window) {
    const auto *frame = qobject_cast<MyApp *>(window.centralWidget());
    return frame ? &frame->wizard()->state() : nullptr;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {}

void MainWindow::closeEvent(QCloseEvent *event) {
    const MyStatefulWidgetState *state = wizardState(*this);
    if (!state || !state->writeInProgress()) {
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

    connect(quit, &QPushButton::clicked, this, [this] {
        if (MyStatefulWidgetState *state = wizardState(*this))
            state->stopWrite();
        endApplication(quitDuringWriteStatus);
    });
    m_quitQuestion = question;
    question->open();
}

} // namespace pemora
