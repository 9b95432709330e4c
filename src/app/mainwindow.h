#pragma once

#include "system/interruptsignals.h"
#include "wizard/writeinterruption.h"

#include <QMainWindow>
#include <QPointer>

class QMessageBox;

namespace pemora {

// The program's window. Closing it while avrdude writes would cut the write short and can leave
// the device unusable, so it asks first; before anything is written (the write decrypts, asks for
// the port or waits for the device) leaving harms nothing and it quits at once; once avrdude has
// verified the flash or has ended, nothing is left to interrupt, and the program ends as soon as
// the write has avrdude's verdict, without a question; at any other time it closes at once. A
// request to end the program by a signal (a shutdown, Ctrl-C, a closed terminal) during a write
// stops it as quitting does and says on the console what that means for the device. A write left
// either way files its report before the program ends, and the program ends with 0 when the
// write ended written after all.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The exit status when the user quits in the middle of a write: the update did not finish.
    static constexpr int quitDuringWriteStatus = 1;
    static constexpr int writtenStatus = 0;

    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Takes the signals that end the program for as long as the wizard writes.
    void watchWrites();
    void interruptWrite(int signalNumber);

    // Opens the question without waiting for the answer; keeping on writing is the default and
    // what Escape chooses. The question closes by itself when the write ends first.
    void askToQuitWrite();

    // Leaves the write in that way and ends the program once the write is over.
    void quitWrite(WriteInterruption::Way way, const QString &signalName = {});
    void endOnceTheWriteIsOver();

    QPointer<QMessageBox> m_quitQuestion;
    InterruptSignals m_interrupts;
    bool m_watchingWrites = false;
    bool m_quitting = false;
    bool m_ended = false;
};

} // namespace pemora
