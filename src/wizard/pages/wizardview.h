#pragma once

#include "pressfilter.h"

#include <QList>
#include <QWidget>
#include <functional>

class QStackedLayout;

namespace pemora {

class ButtonRow;
class StepRow;
class WizardFlow;
class WizardPage;

// The update wizard as the user sees it: the step row, the page of the current step and the
// button row. It owns the wizard, hands it what the user does, and refreshes its widgets from the
// wizard's state whenever that changed.
class WizardView : public QWidget {
    Q_OBJECT

public:
    explicit WizardView(QWidget *parent = nullptr);

    WizardFlow &flow() const { return *m_flow; }

    // Sets every widget from the wizard's state; runs for each coalesced change.
    void refresh();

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
    // A page costs its widgets and pictures only once the wizard first comes to it; the pages
    // before it are built with it, so that a page's place in the stack is its step's.
    void buildPagesUpTo(int index);
    // Hands a press of a button under the page to the wizard, when it is meant for the page shown.
    void press(const std::function<void()> &handle);
    Step shownStep() const;
    // Gives the keyboard focus to the heading of the page shown when it is new (or the first),
    // so that a screen reader reads where the user now is, and the page.
    void guideFocus(bool pageChanged);
    // Takes the focus off the page that is about to go, so that it goes to the next page's
    // heading alone rather than to the first control that Qt finds on the way.
    void leaveShownPage();

    WizardFlow *m_flow;
    StepRow *m_stepRow;
    // The pages, one shown at a time. A layout rather than a widget, so that screen readers find
    // each page straight under the view, with no container of their own to name.
    QStackedLayout *m_pages;
    // The pages built so far, in the order of the step table.
    QList<WizardPage *> m_pageList;
    ButtonRow *m_buttons;
    QWidget *m_watchedWindow = nullptr;
    PressFilter m_pressFilter;
    // The last press left the wizard looking for the device's port: the page it changes to when
    // the search ends counts as changed by that press.
    bool m_pressStillGoing = false;
    bool m_focusGuided = false;
};

} // namespace pemora
