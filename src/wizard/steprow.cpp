/*
 * Lays out the steps as a row of numbered circles, titles and joining lines, and shows progress by
 * the circles' colour. The row is built once from the step table; afterwards setCurrentStep()
 * switches the markers, which repaint themselves when their state differs.
 */
#include "steprow.h"

#include "common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pemora {

namespace {

constexpr int markerDiameter = 24;

// The thin line that joins one step to the next.
QWidget *connector(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setMinimumWidth(8);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(theme::border)));
    return line;
}

} // namespace

StepMarker::StepMarker(const QString &number, QWidget *parent) : QWidget(parent), m_number(number) {
    setFixedSize(markerDiameter, markerDiameter);
}

void StepMarker::setActive(bool active) {
    // An unchanged marker schedules no repaint, so the row can simply set every marker on each
    // step change.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void StepMarker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_active ? theme::primary : theme::inactiveMarker);
    painter.drawEllipse(rect());
    QFont numberFont = font();
    // Set in pixels like the circle, so the number keeps its proportion to the 24-pixel marker
    // whatever the widget's font size.
    numberFont.setPixelSize(12);
    painter.setFont(numberFont);
    painter.setPen(theme::onPrimary);
    painter.drawText(rect(), Qt::AlignCenter, m_number);
}

StepRow::StepRow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stepRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(8);
    for (const StepDefinition &definition : stepTable()) {
        const qint64 index = stepIndex(definition.step);
        if (index > 0)
            row->addWidget(connector(this));
        auto *marker = new StepMarker(pageNumber(definition.step), this);
        marker->setObjectName(QStringLiteral("stepMarker%1").arg(index));
        auto *title = new QLabel(definition.title, this);
        title->setObjectName(QStringLiteral("stepTitle%1").arg(index));
        row->addWidget(marker);
        row->addWidget(title);
        m_markers.append(marker);
    }
    // Has to follow the loop, since it walks the markers just appended.
    setCurrentStep(firstStep);
}

void StepRow::setCurrentStep(Step step) {
    // For Connection, index 2, markers 0 to 2 turn active and 3 to 5 inactive, so going back
    // clears the later ones too.
    for (qsizetype index = 0; index < m_markers.size(); ++index)
        m_markers.at(index)->setActive(stepIndex(step) >= index);
}

} // namespace pemora
