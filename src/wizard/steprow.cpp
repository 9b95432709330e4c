#include "steprow.h"

#include "common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pemora {

namespace {

constexpr int markerDiameter = 24;

// A numbered circle, filled in the theme colour when active.
class Marker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ active)

public:
    Marker(int number, QWidget *parent) : QWidget(parent), m_number(number) {
        setFixedSize(markerDiameter, markerDiameter);
    }

    bool active() const { return m_active; }
    void setActive(bool active) {
        if (m_active == active)
            return;
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_active ? theme::primary : theme::inactiveMarker);
        painter.drawEllipse(rect());
        QFont numberFont = font();
        numberFont.setPixelSize(12);
        painter.setFont(numberFont);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_active = false;
};

// The thin line that joins one step to the next.
QWidget *connector(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setMinimumWidth(8);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setStyleSheet(QStringLiteral("background: #bdbdbd;"));
    return line;
}

} // namespace

StepRow::StepRow(const QStringList &titles, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stepRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(8);
    for (int index = 0; index < titles.size(); ++index) {
        if (index > 0)
            row->addWidget(connector(this));
        auto *marker = new Marker(index + 1, this);
        marker->setObjectName(QStringLiteral("stepMarker%1").arg(index));
        auto *title = new QLabel(titles.at(index), this);
        title->setObjectName(QStringLiteral("stepTitle%1").arg(index));
        row->addWidget(marker);
        row->addWidget(title);
        m_markers.append(marker);
    }
    setCurrentStep(0);
}

void StepRow::setCurrentStep(qint64 step) {
    for (int index = 0; index < m_markers.size(); ++index)
        static_cast<Marker *>(m_markers.at(index))->setActive(step >= index);
}

} // namespace pemora

#include "steprow.moc"
