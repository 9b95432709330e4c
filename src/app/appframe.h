#pragma once

#include <QWidget>

namespace pemora {

class WizardView;

// The application frame: a white top bar with the logo over a white body holding the wizard.
class AppFrame : public QWidget {
    Q_OBJECT

public:
    explicit AppFrame(QWidget *parent = nullptr);

    WizardView *view() const { return m_view; }

private:
    WizardView *m_view;
};

} // namespace pemora
