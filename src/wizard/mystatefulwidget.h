#pragma once

#include "pressfilter.h"

#include <QList>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace pemora {

class ButtonRow;
class MyStatefulWidgetState;
class StepRow;
class WizardPage;

// The update wizard: the step row, the page of the current step and the button row. It owns the
// wizard state, gives it the step actions, hands it what the user does, and refreshes its
// widgets from it whenever a rebuild is requested.
class MyStatefulWidget : public QWidget {
    Q_OBJECT

public:
    explicit MyStatefulWidget(QWidget *parent = nullptr);

    MyStatefulWidgetState &state() const { return *m_state; }

    // Sets every widget from the state; called for each coalesced rebuild request.
    void rebuild();

    // Whether the page shown came up so recently, by a press, that a press now would be taken as
    // the second click of a double click and ignored.
    bool settling() const { return m_pressFilter.settling(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Hands a press of a button under the page to the state, when it is meant for the page shown.
    void press(const std::function<void()> &handle);
    Step shownStep() const;

    MyStatefulWidgetState *m_state;
    StepRow *m_stepRow;
    QStackedWidget *m_pages;
    QList<WizardPage *> m_pageList;
    ButtonRow *m_buttons;
    QWidget *m_watchedWindow = nullptr;
    PressFilter m_pressFilter;
};

} // namespace pemora
