#pragma once

#include "pressfilter.h"

#include <QList>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace pemora {

class ButtonRow;
class WizardState;
class StepRow;
class WizardPage;

// The update wizard: the step row, the page of the current step and the button row. It owns the
// wizard state, gives it the step actions, hands it what the user does, and refreshes its
// widgets from it whenever a rebuild is requested.
class UpdateWizard : public QWidget {
    Q_OBJECT

public:
    explicit UpdateWizard(QWidget *parent = nullptr);

    WizardState &state() const { return *m_state; }

    // Sets every widget from the state; called for each coalesced rebuild request.
    void rebuild();

    // Whether the page shown came up so recently, by a press, that a press now would be taken as
    // the second click of a double click and ignored.
    bool settling() const { return m_pressFilter.settling(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Return and Enter that no control took press the page's default button: "次へ" where it is
    // enabled, "終了" on the last page.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Hands a press of a button under the page to the state, when it is meant for the page shown.
    void press(const std::function<void()> &handle);
    Step shownStep() const;
    // Gives the keyboard focus to the heading of the page shown when it is new (or the first),
    // and announces the write's verdict once the writing page offers a way on or back again.
    void guideTheFocus(bool pageChanged);

    WizardState *m_state;
    StepRow *m_stepRow;
    QStackedWidget *m_pages;
    QList<WizardPage *> m_pageList;
    ButtonRow *m_buttons;
    QWidget *m_watchedWindow = nullptr;
    PressFilter m_pressFilter;
    bool m_focusGuided = false;
    bool m_writeRunningShown = false;
};

} // namespace pemora
