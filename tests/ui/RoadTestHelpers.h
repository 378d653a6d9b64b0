#pragma once

// Drives the main window the way a user does (About box, form list, edits,
// buttons, menu) and reads back what the window shows.

#include "ScriptedDialogs.h"

#include "records/ProgramSettings.h"
#include "ui/About.h"
#include "ui/SummaryPanel.h"
#include "ui/u360.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace road {

inline const QColor Maroon(128, 0, 0);

// A fresh program: its folder is a temporary directory, its desktop and
// dialogs are scripted.
struct Program
{
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    korvel::records::ProgramSettings settings = korvel::records::defaultProgramSettings();
    std::unique_ptr<korvel::ui::TForm1> window;
    std::unique_ptr<korvel::ui::TAboutBox> about;

    Program()
    {
        window = std::make_unique<korvel::ui::TForm1>(dialogs, shell, settings, folder.path() + u'/');
        about = std::make_unique<korvel::ui::TAboutBox>(settings.viewerAccessCode);
        window->setAboutBox(about.get());
        window->show();
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    QString recordFolder() const { return folder.filePath(QStringLiteral("Данные")); }

    // The system menu's "О программе", then OK with what is typed.
    void aboutOk(const QString &code)
    {
        shell.showAbout();
        about->MaskEdit1->setText(code);
        QTest::mouseClick(about->OKButton, Qt::LeftButton);
    }

    void chooseForm(int kind) { window->cbForm->setCurrentIndex(kind); }

    struct People
    {
        QString subjectName, subjectJob, assessorName, assessorJob;
    };

    // The About box, a form and the texts, then "Enter - Ввод".
    void registerAndEnter(int kind, const People &people)
    {
        aboutOk({});
        chooseForm(kind);
        retype(window->edSubjectName, people.subjectName);
        retype(window->edSubjectJob, people.subjectJob);
        retype(window->edAssessorName, people.assessorName);
        retype(window->edAssessorJob, people.assessorJob);
        QTest::mouseClick(window->BtnEnter, Qt::LeftButton);
    }

    void rate(int position) { QTest::mouseClick(window->scaleButtons[position - 1], Qt::LeftButton); }
    void clickName(int competency)
    {
        QTest::mouseClick(window->competencyLabels[static_cast<std::size_t>(competency)], Qt::LeftButton);
    }

    static void type(QWidget *widget, const QString &text)
    {
        // keyClicks would squeeze every character through Latin-1.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        type(edit, text);
    }
};

enum class Screen { Registration, Rating, Chart, Summary, None };

inline const char *screenName(Screen s)
{
    switch (s) {
    case Screen::Registration:
        return "registration";
    case Screen::Rating:
        return "rating";
    case Screen::Chart:
        return "chart";
    case Screen::Summary:
        return "summary";
    case Screen::None:
        break;
    }
    return "none";
}

// Which screen is in front, from the panels' stacking order.
inline Screen screenOf(const korvel::ui::TForm1 &w)
{
    QWidget *front = w.frontPanel();
    if (front == w.paRegistration)
        return Screen::Registration;
    if (front == w.paSelfAsses)
        return Screen::Rating;
    if (front == w.paSummary)
        return Screen::Summary;
    if (front == w.paComp) {
        // The chart screen is paComp on paChart; below paChart may lie anything.
        const QObjectList &order = w.centralArea->children();
        const qsizetype comp = order.indexOf(w.paComp);
        for (qsizetype i = comp - 1; i >= 0; --i) {
            auto *widget = qobject_cast<QWidget *>(order[i]);
            if (widget && !widget->isHidden())
                return widget == w.paChart ? Screen::Chart : Screen::None;
        }
    }
    return Screen::None;
}

// The visible menu items in order, a greyed one marked with '*':
// "Новый сеанс|Сохранить данные*".
inline QString menuState(const korvel::ui::TForm1 &w)
{
    QStringList shown;
    for (QAction *item : { w.mmNew, w.mmSaveData, w.mmOpen, w.mmData, w.mmChart, w.mmSaveChart }) {
        if (item->isVisible())
            shown.append(item->text() + (item->isEnabled() ? QString() : QStringLiteral("*")));
    }
    return shown.join(u'|');
}

inline bool sameImage(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

inline bool showsGlyph(const QToolButton *button, const QString &resource)
{
    const QPixmap glyph(resource);
    return sameImage(button->icon().pixmap(glyph.size()).toImage(), glyph.toImage());
}

// The pressed scale position (0 for none) after checking that every button
// agrees with itself: pressed, mark 1 and "CHECKBOX" go together. Returns -1
// and says why when they do not.
inline int pressedPosition(const korvel::ui::TForm1 &w)
{
    int pressed = 0;
    for (int k = 0; k < 13; ++k) {
        const QToolButton *b = w.scaleButtons[static_cast<std::size_t>(k)];
        const bool checked = b->isChecked();
        const int mark = b->property("tag").toInt();
        const bool glyphOk
            = showsGlyph(b, checked ? QStringLiteral(":/CHECKBOX") : QStringLiteral(":/UNCHECKBOX"));
        if (mark != (checked ? 1 : 0) || !glyphOk || (checked && pressed != 0)) {
            qWarning("scale button %d: checked %d, mark %d, glyph right %d", k + 1, checked, mark, glyphOk);
            return -1;
        }
        if (checked)
            pressed = k + 1;
    }
    return pressed;
}

// The highlighted competency label (maroon, bold), after checking that all
// others are black and regular; -1 when that does not hold.
inline int highlightedLabel(const korvel::ui::TForm1 &w)
{
    int found = -2;
    for (int i = 0; i < 16; ++i) {
        const QLabel *label = w.competencyLabels[static_cast<std::size_t>(i)];
        const QColor colour = label->palette().color(QPalette::WindowText);
        const bool bold = label->font().bold();
        if (colour == Maroon && bold && found == -2)
            found = i;
        else if (colour != QColor(Qt::black) || bold)
            return -1;
    }
    return found == -2 ? -1 : found;
}

// "1011..." for the 16 rated marks, 1 where shown.
inline QString markState(const korvel::ui::TForm1 &w)
{
    QString marks;
    for (const QLabel *mark : w.ratedMarks)
        marks.append(mark->isHidden() ? u'0' : u'1');
    return marks;
}

inline QString statementsShown(const korvel::ui::TForm1 &w)
{
    QStringList texts;
    for (const QTextEdit *memo : w.statementMemos)
        texts.append(memo->toPlainText());
    return texts.join(u'|');
}

} // namespace road
