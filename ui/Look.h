#pragma once

// The colours, families and text helpers the program's screens share.

#include "ui/Fonts.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QString>
#include <QTableView>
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

// A sortable table of people to read, not edit: one whole row chosen at a
// time, each row one line high.
inline void setUpPeopleTable(QTableView *table)
{
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

} // namespace korvel::ui
