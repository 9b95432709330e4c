/*
 * Builds the frame in its constructor: a bar of fixed height above the wizard view. The palette
 * set on the frame passes down to its children, while the bar takes its background and border from
 * its own style sheet.
 */
#include "appframe.h"

#include "widgets/picturearea.h"
#include "widgets/theme.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardtexts.h"

#include <QApplication>
#include <QStyle>
#include <QVBoxLayout>

namespace pemora {

namespace {

constexpr int topBarHeight = 56;
constexpr int logoBoxWidth = 150;
// Lower than the bar, so that the logo's white area leaves the bar's lower border showing.
constexpr int logoBoxHeight = 48;

// Starts from the style's standard palette and replaces three roles, so the others keep the
// style's colours.
QPalette frameTheme() {
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Highlight, theme::primary);
    palette.setColor(QPalette::Window, theme::surface);
    palette.setColor(QPalette::Base, theme::surface);
    return palette;
}

QWidget *topBar(QWidget *parent) {
    auto *bar = new QWidget(parent);
    // The style sheet below selects the bar by this name; change both together, or background and
    // border are lost.
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(topBarHeight);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("#topBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(theme::css(theme::surface), theme::css(theme::track)));
    bar->setAttribute(Qt::WA_StyledBackground);

    auto *logo = new PictureArea(QStringLiteral(":/assets/images/Pemora_logo.png"), logoBoxHeight,
                                 texts::logoName, bar);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedWidth(logoBoxWidth);

    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 0, 0);
    row->addWidget(logo);
    // Takes up the spare width, keeping the logo at the left.
    row->addStretch();
    return bar;
}

} // namespace

AppFrame::AppFrame(QWidget *parent) : QWidget(parent), m_view(new WizardView(this)) {
    setObjectName(QStringLiteral("appFrame"));
    setPalette(frameTheme());
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar(this));
    // The only stretch factor: in a frame 750 pixels high the view gets 750 - 56 = 694.
    layout->addWidget(m_view, 1);
}

} // namespace pemora
