#include "pageframe.h"

#include "common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <optional>

namespace pemora {

namespace {

constexpr int ringSize = 70;
constexpr int ringStroke = 4;
constexpr int headerGap = 20;
constexpr int titlePixelSize = 30;
constexpr int ringLabelPixelSize = 18;

std::optional<double> ratioOf(const QVariantMap &description) {
    const QVariant value = description.value(headerkeys::circleRatio);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// The progress ring with "STEP" over the step number. A missing ratio turns the ring into a
// rotating arc.
class Indicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double drawnFraction READ drawnFraction)
    Q_PROPERTY(bool indeterminate READ indeterminate)

public:
    explicit Indicator(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)) {
        setObjectName(QStringLiteral("indicator"));
        setFixedSize(ringSize, ringSize);
        setAccessibleName(QStringLiteral("Linear progress indicator"));

        QFont labelFont = m_label->font();
        labelFont.setPixelSize(ringLabelPixelSize);
        m_label->setFont(labelFont);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setGeometry(rect());
        m_label->setObjectName(QStringLiteral("indicatorLabel"));

        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(1400);
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void setDescription(const QVariantMap &description) {
        m_ratio = ratioOf(description);
        m_label->setText(QStringLiteral("STEP\n") +
                         description.value(headerkeys::stepNum).toString());
        if (indeterminate())
            m_spin.start();
        else
            m_spin.stop();
        update();
    }

    // The clamped fraction the arc covers; 0 while indeterminate.
    double drawnFraction() const { return m_ratio ? std::clamp(*m_ratio, 0.0, 1.0) : 0.0; }
    bool indeterminate() const { return !m_ratio.has_value(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(ringStroke / 2.0, ringStroke / 2.0,
                                                    -ringStroke / 2.0, -ringStroke / 2.0);
        painter.setPen(QPen(theme::track, ringStroke));
        painter.drawEllipse(ring);

        // Qt counts angles counter-clockwise from three o'clock in 1/16 degree; the arc starts
        // at twelve o'clock and runs clockwise.
        constexpr int top = 90 * 16;
        int start = top;
        int span = -int(drawnFraction() * 360 * 16);
        if (indeterminate()) {
            start = top - int(m_spin.currentValue().toDouble() * 16);
            span = -90 * 16;
        }
        if (span == 0)
            return;
        painter.setPen(QPen(theme::primary, ringStroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(ring, start, span);
    }

private:
    QLabel *m_label;
    std::optional<double> m_ratio;
    QVariantAnimation m_spin;
};

} // namespace

class PageFrame::ContentHeader : public QWidget {
public:
    explicit ContentHeader(QWidget *parent)
        : QWidget(parent), m_indicator(new Indicator(this)), m_title(new QLabel(this)) {
        setObjectName(QStringLiteral("contentHeader"));
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(titlePixelSize);
        titleFont.setWeight(QFont::Bold);
        m_title->setFont(titleFont);
        m_title->setObjectName(QStringLiteral("headerTitle"));

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(m_indicator, 0, Qt::AlignVCenter);
        row->addSpacing(headerGap);
        row->addWidget(m_title, 0, Qt::AlignVCenter);
        row->addStretch();
    }

    void setDescription(const QVariantMap &description) {
        QVariantMap ring;
        if (description.contains(headerkeys::circleRatio))
            ring.insert(headerkeys::circleRatio, description.value(headerkeys::circleRatio));
        ring.insert(headerkeys::stepNum, description.value(headerkeys::stepNum));
        m_indicator->setDescription(ring);
        m_title->setText(description.value(headerkeys::headerText).toString());
    }

private:
    Indicator *m_indicator;
    QLabel *m_title;
};

PageFrame::PageFrame(Content content, QWidget *parent)
    : QWidget(parent), m_header(new ContentHeader(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 8);
    layout->setSpacing(16);
    layout->addWidget(m_header);

    auto *body = new QWidget;
    m_contentLayout = new QVBoxLayout(body);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(12);
    m_contentLayout->addStretch();

    if (content == Content::Scrolling) {
        m_scrollArea = new QScrollArea(this);
        m_scrollArea->setObjectName(QStringLiteral("contentArea"));
        m_scrollArea->setWidgetResizable(true);
        m_scrollArea->setFrameShape(QFrame::NoFrame);
        m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollArea->setWidget(body);
        layout->addWidget(m_scrollArea);
    } else {
        layout->addWidget(body);
    }
    layout->addStretch();
}

void PageFrame::addContent(QWidget *element) {
    m_contentLayout->insertWidget(m_contentLayout->count() - 1, element);
}

void PageFrame::setHeaderDescription(const QVariantMap &description) {
    m_header->setDescription(description);
}

void PageFrame::setWindowInnerHeight(int height) {
    if (m_scrollArea)
        m_scrollArea->setFixedHeight(int(height * contentHeightShare));
}

} // namespace pemora

#include "pageframe.moc"
