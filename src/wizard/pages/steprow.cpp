/*
 * Lays out one item per entry of the step table, with stretching spacers between them. A new
 * current step goes to each item, which sets its own marker and the name a screen reader reads.
 * The lines are no widgets: painting fills a thin bar inside the geometry the layout gave each
 * spacer. A factory, installed by the first row built, gives the row and its items their
 * accessible roles.
 */
#include "steprow.h"

#include "widgets/stepmarker.h"
#include "widgets/theme.h"
#include "wizard/wizardtexts.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pemora {

namespace {

constexpr int rowSpacing = 8;
constexpr int connectorMinimumWidth = 8;
constexpr int connectorThickness = 1;

// A step of the row as a screen reader reads it: one item, its marker and title no parts of
// their own.
class StepItemAccessible : public QAccessibleWidget {
public:
    explicit StepItemAccessible(QWidget *item) : QAccessibleWidget(item, QAccessible::ListItem) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// Qt offers the factory an object's class names from the most derived up to its bases. Returning
// null leaves the object to other factories or to the interface of a base class.
QAccessibleInterface *stepRowFactory(const QString &className, QObject *object) {
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("pemora::StepRow"))
        return new QAccessibleWidget(widget, QAccessible::List);
    if (className == QLatin1String("pemora::StepRow::Item"))
        return new StepItemAccessible(widget);
    return nullptr;
}

// With the current step at index 2, indexes 0 and 1 are done, 2 is current and 3 is still to come.
QString progressWord(qint64 index, qint64 current) {
    if (index < current)
        return texts::stepDone;
    return index == current ? texts::stepCurrent : texts::stepToCome;
}

} // namespace

// Q_OBJECT is needed although the class has no signals: without it the class name Qt reports would
// be that of QWidget, and stepRowFactory would not recognise the item.
class StepRow::Item : public QWidget {
    Q_OBJECT

public:
    Item(const StepDefinition &definition, QWidget *parent)
        : QWidget(parent), m_index(stepIndex(definition.step)), m_title(definition.title),
          m_marker(new StepMarker(pageNumber(definition.step), this)) {
        m_marker->setObjectName(QStringLiteral("stepMarker%1").arg(m_index));
        auto *title = new QLabel(m_title, this);
        title->setObjectName(QStringLiteral("stepTitle%1").arg(m_index));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(rowSpacing);
        layout->addWidget(m_marker);
        layout->addWidget(title);
    }

    void setCurrentStep(Step step) {
        const qint64 current = stepIndex(step);
        m_marker->setActive(current >= m_index);
        const QString name = texts::stepInRow.arg(m_title, progressWord(m_index, current));
        // Setting the name only when it differs keeps a refresh on the same step from reporting a
        // name change to a screen reader.
        if (accessibleName() != name)
            setAccessibleName(name);
    }

private:
    qint64 m_index;
    QString m_title;
    StepMarker *m_marker;
};

StepRow::StepRow(QWidget *parent) : QWidget(parent) {
    // A function-local static is initialised once per process, so further rows do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(stepRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("stepRow"));
    setAccessibleName(texts::stepRowName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(rowSpacing);
    for (const StepDefinition &definition : stepTable()) {
        if (!m_items.isEmpty()) {
            // The layout takes ownership of the spacer, and m_connectors only points to it for
            // painting. It comes before every item but the first, so n steps get n - 1 lines.
            auto *connector = new QSpacerItem(connectorMinimumWidth, connectorThickness,
                                              QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
            row->addItem(connector);
            // The layout puts its spacing between widgets only; the line keeps it on both sides.
            row->addSpacing(rowSpacing);
            m_connectors.append(connector);
        }
        auto *item = new Item(definition, this);
        row->addWidget(item);
        m_items.append(item);
    }
    setCurrentStep(firstStep);
}

void StepRow::setCurrentStep(Step step) {
    for (Item *item : std::as_const(m_items))
        item->setCurrentStep(step);
}

void StepRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    for (const QSpacerItem *connector : std::as_const(m_connectors)) {
        // Centred in the row's height, as a layout centres a widget of fixed height.
        const QRect gap = connector->geometry();
        painter.fillRect(gap.x(), gap.y() + (gap.height() - connectorThickness) / 2, gap.width(),
                         connectorThickness, theme::border);
    }
}

} // namespace pemora

#include "steprow.moc"
