#pragma once

#include <QMainWindow>
#include <QPointer>

class QMessageBox;

namespace pemora {

// The program's window. Closing it while avrdude writes would cut the write short and can leave
// the device unusable, so it asks first; at any other time it closes at once.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The exit status when the user quits in the middle of a write: the update did not finish.
    static constexpr int quitDuringWriteStatus = 1;

    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Opens the question without waiting for the answer; keeping on writing is the default and
    // what Escape chooses. The question closes by itself when the write ends first.
    void askWhetherToQuitTheWrite();

    // Stops avrdude and ends the program once avrdude has ended.
    void quitTheWrite();

    QPointer<QMessageBox> m_quitQuestion;
};

} // namespace pemora
