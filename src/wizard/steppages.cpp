/*
 * Builds the six wizard pages and the titles of their steps. Each page creates its widgets once,
 * in its constructor, and its refresh then copies the current state into the header and into those
 * widgets whose content varies. The first three pages and the last change only their header, while
 * the detection and writing pages also choose between a success or normal form and a failure form.
 * The writing page further depends on avrdudeReturnCode and avrdudeLog, which are read at each
 * refresh rather than taken from the state passed in.
 */
#include "steppages.h"

#include "common/sharedvariables.h"
#include "fittedtext.h"
#include "logview.h"
#include "mystatefulwidgetstate.h"
#include "pagevariants.h"
#include "picturearea.h"
#include "toggleswitch.h"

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
// The failure variant has more text above its log, and its log box is 70 pixels lower than the
// normal one.
constexpr int failureLogHeight = 200;

// Shared by the failed detection and the failed write. It ends in an empty line, so the sentence
// that each of them appends stands apart from the bullets.
const QString checkList =
    QStringLiteral("• Pemora01の電源がオンになっていることを確認してください。(ツルが開いている) \n"
                   "• USBケーブルがしっかり接続されていることを確認してください。\n\n");

// Makes a label in the pages' common text style. The parent owns it, and a caller may pass empty
// text and fill the label in later, as the pages with changing text do.
QLabel *pageText(const QString &text, QWidget *parent, bool bold = false) {
    auto *label = new QLabel(text, parent);
    QFont textFont = label->font();
    textFont.setPixelSize(textPixelSize);
    if (bold)
        textFont.setWeight(QFont::Bold);
    label->setFont(textFont);
    label->setWordWrap(true);
    // Plain text keeps Qt from guessing the format, so a message that happens to contain markup
    // appears as written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Packs the values under the keys that setHeaderDescription expects; a misspelt key would still
// compile. The page number goes in as text, and the ratio comes straight from the state, so each
// page shows the progress reached so far.
QVariantMap headerDescription(const MyStatefulWidgetState &state, int pageNumber,
                              const QString &title) {
    return {{QStringLiteral("circleRatio"), state.progressRatio},
            {QStringLiteral("stepNum"), QString::number(pageNumber)},
            {QStringLiteral("headerText"), title}};
}

// The wording and picture are fixed at construction, so refresh has only the header to bring up to
// date.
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
            QStringLiteral(":/assets/images/STEP1.png"), 200,
            QStringLiteral("PCとPemora01をUSBケーブルでつないでアップデートする図"), this));
    }

    void refresh(MyStatefulWidgetState &state) override {
        setHeaderDescription(headerDescription(state, 1, QStringLiteral("はじめに")));
    }
};

// The instructions alternate with their pictures in the order of the addContent calls, since each
// call appends below the previous one.
class PreparationPage : public WizardPage {
public:
    explicit PreparationPage(QWidget *parent) : WizardPage(Content::Scrolling, parent) {
        addContent(
            pageText(QStringLiteral("1. ツルを開いてPemora01の電源を入れてください。"), this));
        addContent(new PictureArea(QStringLiteral(":/assets/images/STEP2-1.png"), 150,
                                   QStringLiteral("ツルを開いて電源を入れたPemora01"), this));
        addContent(pageText(QStringLiteral("2. PCにUSBケーブルを接続してください。\n（"
                                           "Pemora01にはまだUSBケーブルを接続しないでく"
                                           "ださい）"),
                            this));
        addContent(new PictureArea(
            QStringLiteral(":/assets/images/STEP2-2.png"), 150,
            QStringLiteral("PCにだけ接続したUSBケーブル。Pemora01にはまだ接続しない"), this));
        addContent(pageText(QStringLiteral("3. 準備が完了したら「次へ」を押してください。"), this));
    }

    void refresh(MyStatefulWidgetState &state) override {
        setHeaderDescription(headerDescription(state, 2, QStringLiteral("準備")));
    }
};

class ConnectionPage : public WizardPage {
public:
    explicit ConnectionPage(QWidget *parent) : WizardPage(Content::Scrolling, parent) {
        addContent(pageText(
            QStringLiteral("1. Pemora01の本体のUSB端子にケーブルを接続してください。"), this));
        addContent(new PictureArea(
            QStringLiteral(":/assets/images/STEP3_mac.png"), 300,
            QStringLiteral("PCにつないだUSBケーブルをPemora01のUSB端子に接続する図"), this));
        addContent(pageText(QStringLiteral("2. 接続が完了したら「次へ」を押してください。"), this));
    }

    void refresh(MyStatefulWidgetState &state) override {
        setHeaderDescription(headerDescription(state, 3, QStringLiteral("接続")));
    }
};

// Tells the user whether the device was found. Both labels start empty and get their words only
// from refresh, so the page needs one refresh before it has anything to say.
class DetectionPage : public WizardPage {
public:
    explicit DetectionPage(QWidget *parent)
        : WizardPage(Content::Scrolling, parent), m_result(pageText({}, this, true)),
          m_advice(pageText({}, this)) {
        m_result->setObjectName(QStringLiteral("detectionResult"));
        addContent(m_result);
        addContent(m_advice);
    }

    void refresh(MyStatefulWidgetState &state) override {
        // The same port counts decide the header, the result and the advice, so one flag drives
        // all three. With one port before and two after, the page reports success; with one port
        // both times, it shows the check list and asks the user to go back.
        const bool found =
            detectionVariant(state.portsBefore, state.portsAfter) == DetectionVariant::Success;
        setHeaderDescription(headerDescription(
            state, 4, found ? QStringLiteral("検出成功") : QStringLiteral("検出失敗")));
        m_result->setText(found ? QStringLiteral("Pemora01を検出できました。")
                                : QStringLiteral("Pemora01を検出できませんでした。"));
        m_advice->setText(found ? QStringLiteral("アップデートを開始します。「次へ」を押してくだ"
                                                 "さい。\n通常、10秒程度で終了します。")
                                : checkList + QStringLiteral("上記の項目を確認したら「戻る」ボタ"
                                                             "ンを押して再度デバイスを検出して"
                                                             "ください。"));
    }

private:
    QLabel *m_result;
    QLabel *m_advice;
};

// The details switch and, under it, the log box or an empty space of the same height.
class DetailsPanel : public QWidget {
public:
    // The panel keeps a reference to the state inside the switch's connection, so the state must
    // outlive the panel. The log height is a parameter because the two variants of the writing
    // page use different ones.
    DetailsPanel(int logHeight, MyStatefulWidgetState &state, QWidget *parent)
        : QWidget(parent), m_switch(new ToggleSwitch(this)), m_log(new LogView(this)) {
        auto *label = new QLabel(QStringLiteral("詳細表示"), this);
        label->setBuddy(m_switch);
        m_switch->setAccessibleName(label->text());
        m_switch->setObjectName(QStringLiteral("detailsSwitch"));
        // The switch does not show or hide the log itself: it only records the choice through
        // setState, and the log follows when refresh next reads showDetails. Having the panel as
        // context object ends the connection when the panel is destroyed.
        QObject::connect(m_switch, &ToggleSwitch::toggled, this, [&state](bool on) {
            state.setState([&state, on] { state.showDetails = on; });
        });

        auto *switchRow = new QHBoxLayout;
        switchRow->addStretch();
        switchRow->addWidget(label);
        switchRow->addWidget(m_switch);

        auto *logArea = new QWidget(this);
        logArea->setObjectName(QStringLiteral("logArea"));
        // The container keeps its height while the log inside it is hidden, so flipping the switch
        // does not move the rest of the page.
        logArea->setFixedHeight(logHeight);
        auto *logRow = new QHBoxLayout(logArea);
        logRow->setContentsMargins(0, 0, 0, 0);
        m_log->setFixedSize(logWidth, logHeight);
        logRow->addWidget(m_log, 0, Qt::AlignHCenter);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(switchRow);
        layout->addWidget(logArea);
    }

    void refresh(const MyStatefulWidgetState &state) {
        // Setting the switch from the state would otherwise emit toggled and call setState again
        // from within a refresh. The blocker lasts until the method returns.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(state.showDetails);
        m_log->setVisible(state.showDetails);
        // A hidden log is not filled. It gets the whole current text at the first refresh after
        // the details are switched on, so nothing is lost meanwhile.
        if (state.showDetails)
            m_log->showLog(avrdudeLog);
    }

private:
    ToggleSwitch *m_switch;
    LogView *m_log;
};

// Holds the normal and failure variants side by side as two child widgets and shows one at a time.
// Each has its own details panel, but both panels read and write the same showDetails, so the
// user's choice carries over when the variant changes.
class WritingPage : public WizardPage {
public:
    // The message label takes m_normal as its parent in the initializer list, so m_normal must
    // stay declared before m_message: members are initialized in the order of their declaration.
    WritingPage(MyStatefulWidgetState &state, QWidget *parent)
        : WizardPage(Content::Scrolling, parent), m_normal(new QWidget(this)),
          m_failure(new QWidget(this)), m_message(pageText({}, m_normal, true)) {
        m_message->setObjectName(QStringLiteral("writeMessage"));

        QWidget *normal = m_normal;
        normal->setObjectName(QStringLiteral("writingNormal"));
        auto *normalLayout = new QVBoxLayout(normal);
        normalLayout->setContentsMargins(0, 0, 0, 0);
        normalLayout->addWidget(m_message);
        m_normalDetails = new DetailsPanel(normalLogHeight, state, normal);
        normalLayout->addWidget(m_normalDetails);

        QWidget *failure = m_failure;
        failure->setObjectName(QStringLiteral("writingFailure"));
        auto *failureLayout = new QVBoxLayout(failure);
        failureLayout->setContentsMargins(0, 0, 0, 0);
        failureLayout->addWidget(
            pageText(QStringLiteral("ファームウェアの書き込みに失敗しました。"), failure, true));
        // This text is fixed, unlike the normal variant's message, so refresh does not touch it.
        failureLayout->addWidget(pageText(
            checkList + QStringLiteral("上記の項目を確認したら「戻る」ボタンを押して再度ファーム"
                                       "ウェアを書き込んでください。"),
            failure));
        m_failureDetails = new DetailsPanel(failureLogHeight, state, failure);
        failureLayout->addWidget(m_failureDetails);

        addContent(normal);
        addContent(failure);
    }

    void refresh(MyStatefulWidgetState &state) override {
        // One flag selects the header, the visible variant and the panel to refresh, which keeps
        // the three in step.
        const bool failed = writingVariant(avrdudeReturnCode) == WritingVariant::Failure;
        setHeaderDescription(headerDescription(
            state, 5, failed ? QStringLiteral("書き込み失敗") : state.writeHeaderText));
        // Set even while the failure variant is shown, so the normal one already has the current
        // message when it returns.
        m_message->setText(state.writeMessage);
        // A hidden variant takes no room in the layout, so it cannot make the shown one scroll.
        m_normal->setVisible(!failed);
        m_failure->setVisible(failed);
        // Only the shown variant keeps its log box up to date; the other catches up when shown.
        (failed ? m_failureDetails : m_normalDetails)->refresh(state);
    }

private:
    QWidget *m_normal;
    QWidget *m_failure;
    QLabel *m_message;
    DetailsPanel *m_normalDetails;
    DetailsPanel *m_failureDetails;
};

// Uses the natural content layout, so its text follows the header without a scrolling area.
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

    void refresh(MyStatefulWidgetState &state) override {
        setHeaderDescription(headerDescription(state, 6, QStringLiteral("完了")));
    }
};

} // namespace

// The order here must match stepTitles and the page numbers that each refresh passes to its
// header: the fourth entry is the detection page, which calls itself 4. The parent owns the pages
// and the list only points to them. The state must outlive the writing page, whose switches keep a
// reference to it.
QList<WizardPage *> buildStepPages(MyStatefulWidgetState &state, QWidget *parent) {
    return {new IntroPage(parent),     new PreparationPage(parent),    new ConnectionPage(parent),
            new DetectionPage(parent), new WritingPage(state, parent), new EndPage(parent)};
}

// One title for each page, in the same order. These are separate from the header titles, which can
// differ: the fourth step keeps one name here, while its page header states success or failure.
QStringList stepTitles() {
    return {QStringLiteral("はじめに"), QStringLiteral("準備"),     QStringLiteral("接続"),
            QStringLiteral("検出"),     QStringLiteral("書き込み"), QStringLiteral("終了")};
}

} // namespace pemora
