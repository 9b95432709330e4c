/*
 * Builds a modal message whose single button ends the application with exit code 0. The usual ways
 * of dismissing a dialog, rejecting and closing, are overridden to do nothing, so it stays up
 * until that button is clicked.
 */
#include "versiondialog.h"

#include "buttonrow.h"
#include "common/appexit.h"
#include "wizard/wizardtexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pemora {

UnsupportedVersionDialog::UnsupportedVersionDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("unsupportedVersionDialog"));
    setWindowTitle(texts::unsupportedVersionTitle);
    // Modality has to be set before the dialog is shown; on a visible window it would not take
    // effect until the next show.
    setWindowModality(Qt::ApplicationModal);
    // No close button in the title bar: "OK" is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    auto *message = new QLabel(texts::applicationEnds, this);

    auto *ok = new StepButton(texts::okButton, StepButton::Look::Text, this);
    ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, it is also pressed by Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [] { endApplication(0); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
}

// Each call creates another dialog, owned by its parent. show() returns at once, so the caller
// goes on running while the modality blocks input to the other windows.
UnsupportedVersionDialog *UnsupportedVersionDialog::showOver(QWidget *parent) {
    auto *dialog = new UnsupportedVersionDialog(parent);
    dialog->show();
    return dialog;
}

void UnsupportedVersionDialog::reject() {
    // Escape lands here; the dialog stays until "OK" ends the application.
}

void UnsupportedVersionDialog::closeEvent(QCloseEvent *event) {
    // An ignored close event keeps the window open, which also covers close requests from the
    // window system that do not pass through Escape.
    event->ignore();
}

} // namespace pemora
