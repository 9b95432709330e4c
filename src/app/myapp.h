#pragma once

#include <QWidget>

namespace pemora {

class MyStatefulWidget;

// The application frame: a white top bar with the logo over a white body holding the wizard.
class MyApp : public QWidget {
    Q_OBJECT

public:
    explicit MyApp(QWidget *parent = nullptr);

    MyStatefulWidget *wizard() const { return m_wizard; }

private:
    MyStatefulWidget *m_wizard;
};

} // namespace pemora
