#pragma once

#include <QWidget>

namespace pemora {

class UpdateWizard;

// The application frame: a white top bar with the logo over a white body holding the wizard.
class AppFrame : public QWidget {
    Q_OBJECT

public:
    explicit AppFrame(QWidget *parent = nullptr);

    UpdateWizard *wizard() const { return m_wizard; }

private:
    UpdateWizard *m_wizard;
};

} // namespace pemora
