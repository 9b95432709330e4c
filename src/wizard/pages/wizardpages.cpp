#include "wizardpages.h"

#include "common/userfolders.h"
#include "report/writereport.h"
#include "widgets/fittedtext.h"
#include "widgets/logview.h"
#include "widgets/picturearea.h"
#include "widgets/stepbutton.h"
#include "widgets/theme.h"
#include "widgets/toggleswitch.h"
#include "wizard/pagevariants.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardtexts.h"
#include "wizard/writeverdict.h"
#include "write/firmwarewriter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pemora {

namespace {

constexpr int textPixelSize = 24;
constexpr int introPixelSize = 49;
constexpr int logWidth = 800;
constexpr int normalLogHeight = 270;
constexpr int failureLogHeight = 200;

QLabel *pageText(const QString &text, QWidget *parent, bool bold = false) {
    auto *label = new QLabel(text, parent);
    QFont textFont = label->font();
    textFont.setPixelSize(textPixelSize);
    if (bold)
        textFont.setWeight(QFont::Bold);
    label->setFont(textFont);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A text that is shown only while it is not empty: a notice or a hint.
QLabel *advisoryText(const QString &objectName, QWidget *parent) {
    QLabel *label = pageText({}, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(theme::textStyle(theme::advisory));
    label->hide();
    return label;
}

void showAdvisory(QLabel *label, const QString &text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The status line without the dots that grow with every progress mark of a write: they are a
// moving picture, not words, and a screen reader reads the line once rather than at every mark.
QString spokenStatus(QString line) {
    while (line.endsWith(u'.'))
        line.chop(1);
    return line;
}

PageFrameTexts frameTexts() {
    return {texts::ringLabel, texts::ringName, texts::headingName, texts::pageContentName};
}

PageHeader headerOf(const WizardState &state, Step step, const QString &title) {
    return {state.progressRatio, pageNumber(step), title};
}

class IntroPage : public WizardPage {
public:
    explicit IntroPage(QWidget *parent) : WizardPage(Content::Scrolling, parent) {
        addContent(new FittedText(texts::introductionText, introPixelSize, this));
        addContent(new PictureArea(QStringLiteral(":/assets/images/STEP1.png"), 200,
                                   texts::introductionPicture, this));
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        setHeader(headerOf(state, Step::Introduction, texts::introductionTitle));
    }
};

// The pages whose next button looks at the serial ports; when it cannot, they say why on top,
// where the user looks after the press.
class PortPage : public WizardPage {
public:
    PortPage(Step step, const QString &title, QWidget *parent)
        : WizardPage(Content::Scrolling, parent), m_step(step), m_title(title),
          m_notice(advisoryText(QStringLiteral("portNotice"), this)) {
        addContent(m_notice);
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        setHeader(headerOf(state, m_step, m_title));
        showAdvisory(m_notice, state.portNotice);
    }

private:
    Step m_step;
    QString m_title;
    QLabel *m_notice;
};

class PreparationPage : public PortPage {
public:
    explicit PreparationPage(QWidget *parent)
        : PortPage(Step::Preparation, texts::preparationTitle, parent) {
        addContent(pageText(texts::switchOnInstruction, this));
        addContent(new PictureArea(QStringLiteral(":/assets/images/STEP2-1.png"), 150,
                                   texts::switchedOnPicture, this));
        addContent(pageText(texts::plugIntoComputerInstruction, this));
        addContent(new PictureArea(QStringLiteral(":/assets/images/STEP2-2.png"), 150,
                                   texts::pluggedIntoComputerPicture, this));
        addContent(pageText(texts::preparationDoneInstruction, this));
    }
};

class ConnectionPage : public PortPage {
public:
    explicit ConnectionPage(QWidget *parent)
        : PortPage(Step::Connection, texts::connectionTitle, parent),
          m_looking(pageText(texts::lookingForDevice, this, true)) {
        // On top, beside the notice: the buttons are waiting, and this says for what.
        m_looking->setObjectName(QStringLiteral("lookingForDevice"));
        m_looking->hide();
        addContent(m_looking);
        addContent(pageText(texts::plugIntoDeviceInstruction, this));
        addContent(new PictureArea(QStringLiteral(":/assets/images/STEP3_mac.png"), 300,
                                   texts::plugIntoDevicePicture, this));
        addContent(pageText(texts::connectionDoneInstruction, this));
    }

    void refresh(const WizardFlow &wizard) override {
        PortPage::refresh(wizard);
        m_looking->setVisible(wizard.state().deviceSearch == DeviceSearch::Looking);
    }

private:
    QLabel *m_looking;
};

class DetectionPage : public WizardPage {
public:
    explicit DetectionPage(QWidget *parent)
        : WizardPage(Content::Scrolling, parent),
          m_notice(advisoryText(QStringLiteral("portNotice"), this)),
          m_result(pageText({}, this, true)), m_advice(pageText({}, this)),
          // Another way than the line above it, not a further step.
          m_replugAdvice(pageText(texts::replugAdvice, this)) {
        m_result->setObjectName(QStringLiteral("detectionResult"));
        m_advice->setObjectName(QStringLiteral("detectionAdvice"));
        m_replugAdvice->setObjectName(QStringLiteral("replugAdvice"));
        m_replugAdvice->hide();
        // The page watches the ports while it shows the failure; when it cannot, it says why.
        addContent(m_notice);
        addContent(m_result);
        addContent(m_advice);
        addContent(m_replugAdvice);
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        const bool found =
            detectionVariant(state.portsBefore, state.portsAfter) == DetectionVariant::Success;
        setHeader(headerOf(state, Step::Detection,
                           found ? texts::detectionSuccessTitle : texts::detectionFailureTitle));
        m_result->setText(found ? texts::deviceFound : texts::deviceNotFound);
        m_advice->setText(found ? texts::updateStartAdvice : texts::detectAgainAdvice);
        m_replugAdvice->setVisible(!found && state.deviceSearch == DeviceSearch::Watching);
        showAdvisory(m_notice, state.portNotice);
    }

private:
    QLabel *m_notice;
    QLabel *m_result;
    QLabel *m_advice;
    QLabel *m_replugAdvice;
};

// The line naming the write's report, with the button that opens its folder; shown with the log,
// once the write has a report.
class ReportRow : public QWidget {
public:
    ReportRow(WizardPage *page, QWidget *parent) : QWidget(parent), m_line(new QLabel(this)) {
        setObjectName(QStringLiteral("reportRow"));
        m_line->setObjectName(QStringLiteral("reportLine"));
        m_line->setTextFormat(Qt::PlainText);
        m_line->setWordWrap(true);
        // The path is there to be copied into a message to support.
        m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_open = new StepButton(texts::openReportFolder, StepButton::Look::Outlined, this);
        m_open->setObjectName(QStringLiteral("openReportFolder"));
        m_open->setAccessibleName(texts::openReportFolderName);
        QObject::connect(m_open, &QPushButton::clicked, page, &WizardPage::reportFolderRequested);

        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_line, 1);
        layout->addWidget(m_open);
    }

    // A report that could not be saved is said whether the details are shown or not: the user
    // would otherwise look for it.
    void refresh(const WizardState &state) {
        const bool lost = !state.reportFailure.isEmpty();
        setVisible(lost || (state.showDetails && !state.reportPath.isEmpty()));
        m_open->setVisible(!lost);
        const QString line = lost ? reportNotSavedLine(state.reportFolderTried, state.reportFailure)
                                  : texts::reportLine.arg(withHomeAsTilde(state.reportPath));
        m_line->setText(line);
        m_line->setAccessibleName(line);
    }

private:
    QLabel *m_line;
    StepButton *m_open;
};

// The details switch and, under it, the log box or an empty space of the same height, and the
// report's line.
class DetailsPanel : public QWidget {
public:
    DetailsPanel(int logHeight, WizardPage *page, QWidget *parent)
        : QWidget(parent), m_switch(new ToggleSwitch(this)), m_log(new LogView(this)),
          m_report(new ReportRow(page, this)) {
        auto *label = new QLabel(texts::detailsLabel, this);
        label->setBuddy(m_switch);
        m_switch->setAccessibleName(label->text());
        m_switch->setObjectName(QStringLiteral("detailsSwitch"));
        QObject::connect(m_switch, &ToggleSwitch::toggled, page, &WizardPage::detailsToggled);

        auto *switchRow = new QHBoxLayout;
        switchRow->addStretch();
        switchRow->addWidget(label);
        switchRow->addWidget(m_switch);

        auto *logArea = new QWidget(this);
        logArea->setObjectName(QStringLiteral("logArea"));
        logArea->setFixedHeight(logHeight);
        auto *logRow = new QHBoxLayout(logArea);
        logRow->setContentsMargins(0, 0, 0, 0);
        m_log->setAccessibleName(texts::logName);
        // As wide as the page allows up to its full width, centred.
        m_log->setFixedHeight(logHeight);
        m_log->setMaximumWidth(logWidth);
        m_log->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        logRow->addWidget(m_log);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(switchRow);
        layout->addWidget(logArea);
        layout->addWidget(m_report);
    }

    void refresh(const WizardState &state, const LogText &log) {
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(state.showDetails);
        m_log->setVisible(state.showDetails);
        if (state.showDetails)
            m_log->showLog(log);
        m_report->refresh(state);
    }

private:
    ToggleSwitch *m_switch;
    LogView *m_log;
    ReportRow *m_report;
};

// One of the two variants of the writing page: its texts, the hint, and the details.
struct WritingVariantWidgets {
    QWidget *box;
    QLabel *hint;
    DetailsPanel *details;
};

class WritingPage : public WizardPage {
public:
    explicit WritingPage(QWidget *parent)
        : WizardPage(Content::Scrolling, parent), m_message(pageText({}, this, true)) {
        m_message->setObjectName(QStringLiteral("writeMessage"));
        m_normal = makeVariant(QStringLiteral("writingNormal"), {m_message}, normalLogHeight);

        QLabel *result = pageText(texts::failureResult, this, true);
        result->setObjectName(QStringLiteral("failureResult"));
        QLabel *advice = pageText(texts::failureAdvice, this);
        advice->setObjectName(QStringLiteral("failureAdvice"));
        m_failure =
            makeVariant(QStringLiteral("writingFailure"), {result, advice}, failureLogHeight);

        addContent(m_normal.box);
        addContent(m_failure.box);
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        const bool failed = writingVariant(state.writeOutcome) == WritingVariant::Failure;
        setHeader(headerOf(state, Step::Writing, writingPageTitle(state)));
        m_message->setText(state.writeMessage);
        m_message->setAccessibleName(spokenStatus(state.writeMessage));
        // A hidden variant takes no room in the layout, so it cannot make the shown one scroll.
        m_normal.box->setVisible(!failed);
        m_failure.box->setVisible(failed);
        // Only the shown variant is kept up to date; the other catches up when shown.
        const WritingVariantWidgets &shown = failed ? m_failure : m_normal;
        showAdvisory(shown.hint, state.writeHint);
        shown.details->refresh(state, wizard.writer().log());
    }

private:
    WritingVariantWidgets makeVariant(const QString &name, const QList<QLabel *> &texts,
                                      int logHeight) {
        auto *box = new QWidget(this);
        box->setObjectName(name);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QLabel *text : texts) {
            text->setParent(box);
            layout->addWidget(text);
        }
        QLabel *hint = advisoryText(QStringLiteral("writeHint"), box);
        layout->addWidget(hint);
        auto *details = new DetailsPanel(logHeight, this, box);
        layout->addWidget(details);
        return {box, hint, details};
    }

    QLabel *m_message;
    WritingVariantWidgets m_normal;
    WritingVariantWidgets m_failure;
};

class EndPage : public WizardPage {
public:
    explicit EndPage(QWidget *parent) : WizardPage(Content::Natural, parent) {
        addContent(pageText(texts::updateDone, this, true));
        addContent(pageText(texts::afterUpdateAdvice, this));
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        setHeader(headerOf(state, Step::End, texts::endTitle));
    }
};

} // namespace

WizardPage::WizardPage(Content content, QWidget *parent)
    : PageFrame(content, frameTexts(), parent) {}

WizardPage *buildStepPage(Step step, QWidget *parent) {
    switch (step) {
    case Step::Introduction:
        return new IntroPage(parent);
    case Step::Preparation:
        return new PreparationPage(parent);
    case Step::Connection:
        return new ConnectionPage(parent);
    case Step::Detection:
        return new DetectionPage(parent);
    case Step::Writing:
        return new WritingPage(parent);
    case Step::End:
        break;
    }
    return new EndPage(parent);
}

} // namespace pemora
