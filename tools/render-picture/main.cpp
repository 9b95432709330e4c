// Draws an SVG into a PNG at build time, with the renderer the program used to draw it with at run
// time, so that the program needs no SVG library to show its pictures.
//
//   pemora-render-picture SVG OUT.png SIZE [BACKGROUND]
//
// SIZE is WIDTHxHEIGHT in pixels, or @RATIO for the SVG's own size times RATIO (a high-density
// screen's copy). BACKGROUND is the colour of what the picture will always be shown on (#rrggbb):
// drawn straight onto it, as on the screen, its edges and its words come out as they would
// there; without one the picture is transparent.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cstdio>
#include <optional>

namespace {

std::optional<QSize> pixelSize(const QString &size, const QSize &natural) {
    static const QRegularExpression ratio(QStringLiteral("^@([0-9]+)$"));
    static const QRegularExpression pixels(QStringLiteral("^([0-9]+)x([0-9]+)$"));
    if (const auto match = ratio.match(size); match.hasMatch())
        return natural * match.captured(1).toInt();
    if (const auto match = pixels.match(size); match.hasMatch())
        return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return std::nullopt;
}

int fail(const QString &why) {
    std::fprintf(stderr, "pemora-render-picture: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // The logo's word is set in a font: the renderer needs the font database a GUI application
    // brings, but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList words = QCoreApplication::arguments();
    if (words.size() != 4 && words.size() != 5)
        return fail(QStringLiteral("usage: pemora-render-picture SVG OUT.png SIZE [BACKGROUND]"));
    QSvgRenderer picture(words[1]);
    if (!picture.isValid())
        return fail(QStringLiteral("cannot read ") + words[1]);
    const std::optional<QSize> size = pixelSize(words[3], picture.defaultSize());
    if (!size || size->isEmpty())
        return fail(QStringLiteral("not a size: ") + words[3]);

    const QColor background = words.size() == 5 ? QColor(words[4]) : QColor(Qt::transparent);
    if (!background.isValid())
        return fail(QStringLiteral("not a colour: ") + words[4]);
    QImage image(*size, background.alpha() == 255 ? QImage::Format_RGB32
                                                  : QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    picture.render(&painter, QRectF(QPointF(0, 0), QSizeF(*size)));
    painter.end();
    if (!image.save(words[2], "PNG"))
        return fail(QStringLiteral("cannot write ") + words[2]);
    return 0;
}
