#pragma once

#include <QDialog>

namespace pemora {

// Tells the user that the shipped firmware's version is not supported. Its only way out is "OK",
// which ends the application; Escape, the window's close button and clicks elsewhere do nothing.
class UnsupportedVersionDialog : public QDialog {
    Q_OBJECT

public:
    explicit UnsupportedVersionDialog(QWidget *parent);

    // Shows a new dialog over the wizard without waiting for it.
    static UnsupportedVersionDialog *showOver(QWidget *parent);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace pemora
