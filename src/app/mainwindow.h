#pragma once

#include "interruptsignals.h"

#include <QMainWindow>
#include <QPointer>

class QMessageBox;

namespace pemora {

// The program's window. Closing it while avrdude writes would cut the write short and can leave
// the device unusable, so it asks first; at any other time it closes at once. A request to end
// the program by a signal (a shutdown, Ctrl+C, a closed terminal) during the write stops avrdude
// as quitting does and says on the console that the device must be updated again.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The exit status when the user quits in the middle of a write: the update did not finish.
    static constexpr int quitDuringWriteStatus = 1;

    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Takes the signals that end the program for as long as the wizard writes.
    void watchTheWizardsWrites();
    void interruptTheWrite(int signalNumber);

    // Opens the question without waiting for the answer; keeping on writing is the default and
    // what Escape chooses. The question closes by itself when the write ends first.
    void askWhetherToQuitTheWrite();

    // Stops avrdude and ends the program once avrdude has ended.
    void quitTheWrite();

    QPointer<QMessageBox> m_quitQuestion;
    InterruptSignals m_interrupts;
    bool m_watchingWrites = false;
};

} // namespace pemora
