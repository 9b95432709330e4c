#pragma once

#include <QColor>
#include <QString>

// Every colour the program draws with. Widgets and style sheets take their colours from here, so
// that the product colour and its companions change in one place.
namespace pemora::theme {

// The product colour: the frame's primary colour, the ring's arc, the active step markers, the
// switch and the buttons.
inline const QColor primary{0x37, 0x7a, 0x8a};
// A filled button that has the keyboard focus, and one under the mouse.
inline const QColor primaryFocus{0x1b, 0x3d, 0x45};
inline const QColor primaryHover{0x3f, 0x89, 0x99};
// The wash of a light button that has the focus, and a lighter one under the mouse.
inline const QColor primaryWash{0xe6, 0xf0, 0xf2};
inline const QColor primaryWashLight{0xf0, 0xf6, 0xf7};

inline const QColor surface{0xff, 0xff, 0xff};
inline const QColor onPrimary{0xff, 0xff, 0xff};
// The ring's track, the fill of a disabled button and thin dividing lines.
inline const QColor track{0xe0, 0xe0, 0xe0};
inline const QColor disabledText{0x9e, 0x9e, 0x9e};
inline const QColor inactiveMarker{0x9e, 0x9e, 0x9e};
inline const QColor border{0xbd, 0xbd, 0xbd};
// The switch's thumb when off, and its outline.
inline const QColor thumbOff{0xfa, 0xfa, 0xfa};
inline const QColor thumbOutline{0x00, 0x00, 0x00, 0x3c};
// Notices and hints that ask the user to do something; dark enough to read on white.
inline const QColor advisory{0x9a, 0x3b, 0x00};

// A colour as a style sheet writes it.
inline QString css(const QColor &colour) {
    return colour.alpha() == 0xff ? colour.name(QColor::HexRgb)
                                  : QStringLiteral("rgba(%1, %2, %3, %4)")
                                        .arg(colour.red())
                                        .arg(colour.green())
                                        .arg(colour.blue())
                                        .arg(colour.alpha());
}

inline QString textStyle(const QColor &colour) {
    return QStringLiteral("color: %1;").arg(css(colour));
}

} // namespace pemora::theme
