#pragma once

// The colours, families and text helpers the program's screens share.

#include "ui/Fonts.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace korvel::ui {

inline const QColor Maroon(128, 0, 0);
inline const QColor Navy(0, 0, 128);

inline const QString SansSerif = QStringLiteral("MS Sans Serif");
inline const QString Serif = QStringLiteral("Times New Roman");
inline const QString Mono = QStringLiteral("Courier New");

inline void setTextColour(QWidget *widget, QColor colour, QPalette::ColorRole role = QPalette::WindowText)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

inline QFont styledFont(const QString &family, int pixelSize, bool bold = false, bool underline = false)
{
    QFont font = designFont(family, pixelSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace korvel::ui
