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
#include "wizard/spokentexts.h"
#include "wizard/wizardflow.h"
#include "wizard/writingtexts.h"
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

PageHeader headerOf(const WizardState &state, Step step, const QString &title) {
    return {state.progressRatio, pageNumber(step), title};
}

class IntroPage : public WizardPage {
public:
    explicit IntroPage(QWidget *parent) : WizardPage(Content::Scrolling, parent) {
        addContent(new FittedText(
            QStringLiteral("Pemora01 FirmwareUpdaterはPemora01のファームウェアをアップデートするた"
                           "めのアプリケーションです。\nPemora01とPCをUSBケーブルで接続し、Pemora0"
                           "1のファームウェアを最新のバージョンにアップデートできます。\n手順に従"
                           "って進めてください。"),
            introPixelSize, this));
        addContent(new PictureArea(
            QStringLiteral(":/assets/images/STEP1.svg"), 200,
            QStringLiteral("PCとPemora01をUSBケーブルでつないでアップデートする図"), this));
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        setHeader(headerOf(state, Step::Introduction, QStringLiteral("はじめに")));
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
        : PortPage(Step::Preparation, QStringLiteral("準備"), parent) {
        addContent(
            pageText(QStringLiteral("1. ツルを開いてPemora01の電源を入れてください。"), this));
        addContent(new PictureArea(QStringLiteral(":/assets/images/STEP2-1.svg"), 150,
                                   QStringLiteral("ツルを開いて電源を入れたPemora01"), this));
        addContent(pageText(QStringLiteral("2. PCにUSBケーブルを接続してください。\n（"
                                           "Pemora01にはまだUSBケーブルを接続しないでく"
                                           "ださい）"),
                            this));
        addContent(new PictureArea(
            QStringLiteral(":/assets/images/STEP2-2.svg"), 150,
            QStringLiteral("PCにだけ接続したUSBケーブル。Pemora01にはまだ接続しない"), this));
        addContent(pageText(QStringLiteral("3. 準備が完了したら「次へ」を押してください。"), this));
    }
};

class ConnectionPage : public PortPage {
public:
    explicit ConnectionPage(QWidget *parent)
        : PortPage(Step::Connection, QStringLiteral("接続"), parent),
          m_looking(pageText(QStringLiteral("Pemora01を探しています。しばらくお待ちください。"),
                             this, true)) {
        // On top, beside the notice: the buttons are waiting, and this says for what.
        m_looking->setObjectName(QStringLiteral("lookingForDevice"));
        m_looking->hide();
        addContent(m_looking);
        addContent(pageText(
            QStringLiteral("1. Pemora01の本体のUSB端子にケーブルを接続してください。"), this));
        addContent(new PictureArea(
            QStringLiteral(":/assets/images/STEP3_mac.svg"), 300,
            QStringLiteral("PCにつないだUSBケーブルをPemora01のUSB端子に接続する図"), this));
        addContent(pageText(QStringLiteral("2. 接続が完了したら「次へ」を押してください。"), this));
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
          m_replugAdvice(pageText(QStringLiteral("または、Pemora01に接続したUSBケーブルを一度抜い"
                                                 "て、もう一度接続してください。自動的に検出しま"
                                                 "す。"),
                                  this)) {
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
                           found ? QStringLiteral("検出成功") : QStringLiteral("検出失敗")));
        m_result->setText(found ? QStringLiteral("Pemora01を検出できました。")
                                : QStringLiteral("Pemora01を検出できませんでした。"));
        m_advice->setText(found ? QStringLiteral("アップデートを開始します。「次へ」を押してくだ"
                                                 "さい。\n通常、10秒程度で終了します。")
                                : writingtexts::deviceChecks +
                                      QStringLiteral("上記の項目を確認したら「戻る」ボタンを押し"
                                                     "て再度デバイスを検出してください。"));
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
        auto *open =
            new StepButton(writingtexts::openReportFolder, StepButton::Look::Outlined, this);
        open->setObjectName(QStringLiteral("openReportFolder"));
        open->setAccessibleName(writingtexts::openReportFolderName);
        QObject::connect(open, &QPushButton::clicked, page, &WizardPage::reportFolderRequested);

        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_line, 1);
        layout->addWidget(open);
    }

    void refresh(const WizardState &state) {
        setVisible(state.showDetails && !state.reportPath.isEmpty());
        const QString line = writingtexts::reportLine.arg(withHomeAsTilde(state.reportPath));
        m_line->setText(line);
        m_line->setAccessibleName(line);
    }

private:
    QLabel *m_line;
};

// The details switch and, under it, the log box or an empty space of the same height, and the
// report's line.
class DetailsPanel : public QWidget {
public:
    DetailsPanel(int logHeight, WizardPage *page, QWidget *parent)
        : QWidget(parent), m_switch(new ToggleSwitch(this)), m_log(new LogView(this)),
          m_report(new ReportRow(page, this)) {
        auto *label = new QLabel(writingtexts::detailsLabel, this);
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

        QLabel *result = pageText(writingtexts::failureResult, this, true);
        result->setObjectName(QStringLiteral("failureResult"));
        QLabel *advice = pageText(writingtexts::failureAdvice, this);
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
        addContent(
            pageText(QStringLiteral("ファームウェアのアップデートが完了しました！"), this, true));
        addContent(pageText(
            QStringLiteral("「終了」ボタンを押したあと本アプリケーションはゴミ箱に移動して削除して"
                           "ください。\n次回のアップデートの際は再度webサイトから最新のPemora01 "
                           "Update Appをダウンロードしてください。"),
            this));
    }

    void refresh(const WizardFlow &wizard) override {
        const WizardState &state = wizard.state();
        setHeader(headerOf(state, Step::End, QStringLiteral("完了")));
    }
};

WizardPage *pageFor(Step step, QWidget *parent) {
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

} // namespace

WizardPage::WizardPage(Content content, QWidget *parent)
    : PageFrame(content, spokentexts::pageContent, parent) {}

QList<WizardPage *> buildStepPages(QWidget *parent) {
    QList<WizardPage *> pages;
    for (const StepDefinition &definition : stepTable())
        pages.append(pageFor(definition.step, parent));
    return pages;
}

} // namespace pemora
