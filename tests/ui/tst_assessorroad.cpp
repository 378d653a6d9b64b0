/*
 * Drives the main window along the assessor's road: about box, choice of form, registration,
 * sixteen ratings, saving, and registration of the next subject. A test builds a fresh Program,
 * queues yes/no answers in its scripted dialogs, then clicks or triggers menu items and compares
 * the widgets, the session, the questions asked and the record files. Answers must be queued
 * before the action that asks for them, and a leftover answer shows that a question did not come.
 * Small helpers turn screen and folder state into strings or lists, so that one comparison covers
 * a whole state.
 */
#include "RoadTestHelpers.h"

#include "model/UnitResorce.h"
#include "records/RecordFile.h"
#include "session/Registration.h"
#include "tests/FailingDisk.h"

#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QtTest>

#include <optional>
#include <vector>

using korvel::ui::TForm1;
using road::Program;
using road::Screen;

namespace {

const QString MainCaption
    = QStringLiteral("KORVEL.360-Vavedev - Оценка эффективности деятельности менеджеров ZAR");
// The two save questions are told apart by caption: the first asks whether to save at all, the
// second whether to save although some competencies are unrated.
const QString SaveQuestion = QStringLiteral("Сохранение данных");
const QString IncompleteQuestion = QStringLiteral("Сохранение неполных данных");

// The order is subject name, subject job, assessor name, assessor job. The assessor's pair stays
// empty in Self because a self-assessment shows no assessor group.
const Program::People Colleague { QStringLiteral("Петров П.П."), QStringLiteral("Мастер участка"),
    QStringLiteral("Сидоров С.С."), QStringLiteral("Начальник цеха") };
const Program::People Self { QStringLiteral("Иванов И.И."), QStringLiteral("Инженер-механик"), {}, {} };
// A record is named after the subject, then " - " and the assessor. The double full stop is right:
// one ends the initials, the other begins the extension. A self-assessment has the subject's name
// alone, as in "Иванов И.И..cry".
const QString ColleagueRecord = QStringLiteral("Петров П.П. - Сидоров С.С..cry");

// Competencies count from 0 but levels from 1 to 7. The joined form has to match what
// road::statementsShown gives for the widgets.
QString statementsOf(int c)
{
    QStringList texts;
    for (int level = 1; level <= 7; ++level)
        texts.append(korvel::model::statement(c, level).toString());
    return texts.join(u'|');
}

// Relies on a rating moving on to the next competency, so the first one must be current on entry.
// The positions run 1 to 13 and start over: competency 12 gets 13, competency 13 gets 1 and
// competency 15 gets 3.
void rateAll(Program &p)
{
    for (int c = 0; c < 16; ++c)
        p.rate(c % 13 + 1);
}

// The record files in the record folder, by name.
QStringList recordsWritten(const Program &p)
{
    // Hidden files are listed too, so that a temporary file left by a failed save would be
    // noticed. A folder that does not exist gives an empty list, which lets tests call this before
    // anything is saved.
    return QDir(p.recordFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The line of the registration screen about the last session's record;
// empty while it is hidden.
QString savedLine(const TForm1 &w)
{
    // isHidden() asks about the label's own state, not that of the panels around it. An empty
    // result on the rating screen therefore means that the label itself was hidden, not merely
    // covered along with its panel.
    return w.laSaved->isHidden() ? QString() : w.laSaved->text();
}

// Keeps the order in which the questions came, so a comparison also checks which was asked first.
QStringList captionsAsked(const ScriptedDialogs &d)
{
    QStringList captions;
    for (const auto &q : d.questions)
        captions.append(q.caption);
    return captions;
}

} // namespace

// QtTest runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row with a Program of its own.
class AssessorRoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void startsOnEmptyRegistration();
    void aboutOkWithoutCodeOffersFormChoice_data();
    void aboutOkWithoutCodeOffersFormChoice();
    void formChoiceAdaptsRegistration_data();
    void formChoiceAdaptsRegistration();
    void formListTextOnlyCountsAsItsItem();
    void validationMessageStaysInCaption_data();
    void validationMessageStaysInCaption();

    void sessionStartFillsRatingScreen();
    void sixteenRatingsInOrder();
    void jumpsAndReRatings();

    void newSession_data();
    void newSession();
    void ratingsAfterAnEarlySaveAreAskedFor();
    void yesWritesRecordThatReadsBack();
    void saveFallingShortKeepsSession_data();
    void saveFallingShortKeepsSession();
    void takenNamesCountOn();
    void savedLineNamesTheSubjectAsText_data();
    void savedLineNamesTheSubjectAsText();
    void nextSubjectKeepsAssessor();

    void editsRefuseWhatRecordsCannotHold_data();
    void editsRefuseWhatRecordsCannotHold();
    void minimisedWindowComesBack();
    void closingRestoresScreen_data();
    void closingRestoresScreen();
};

void AssessorRoadTest::initTestCase()
{
    // Test mode moves the standard locations away from the user's own folders. It has to be set
    // before a Program asks for one of them.
    QStandardPaths::setTestModeEnabled(true);
    // A missing resource yields a null pixmap rather than an error, so both glyphs are checked
    // here once, before tests depend on them.
    const QPixmap checked(QStringLiteral(":/CHECKBOX")), unchecked(QStringLiteral(":/UNCHECKBOX"));
    QVERIFY(!checked.isNull() && !unchecked.isNull());
    // The glyph checks below tell the two apart by their pixels.
    QVERIFY(!road::sameImage(checked.toImage(), unchecked.toImage()));
}

void AssessorRoadTest::startsOnEmptyRegistration()
{
    Program p;
    TForm1 &w = *p.window;
    // These calls come from start-up alone, as no input has been given yet. The list is compared
    // whole, so their order counts.
    QCOMPARE(p.shell.calls,
        (QStringList {
            QStringLiteral("layout"), QStringLiteral("about-command"), QStringLiteral("take-over") }));
    QCOMPARE(w.windowTitle(), MainCaption);
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(road::menuState(w), QString());

    // Back to front as the creation sequence leaves them.
    QList<QWidget *> order;
    // Qt keeps child widgets in stacking order and moves a raised one to the end of children().
    // The last panel in the list is therefore the topmost, which is how paRegistration covers
    // paSelfAsses although both fill the whole area.
    for (QObject *child : w.centralArea->children()) {
        if (child == w.paChart || child == w.paComp || child == w.paSelfAsses || child == w.paRegistration)
            order.append(static_cast<QWidget *>(child));
    }
    QCOMPARE(order, (QList<QWidget *> { w.paChart, w.paComp, w.paSelfAsses, w.paRegistration }));
    QVERIFY(w.paComp->isHidden());

    for (QWidget *hidden : { static_cast<QWidget *>(w.gbForm), static_cast<QWidget *>(w.gbSubject),
             static_cast<QWidget *>(w.gbAssessor), static_cast<QWidget *>(w.BtnEnter),
             static_cast<QWidget *>(w.BtnExit) })
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    // The text is a prompt and not an item, hence the index of -1 beside it. The session likewise
    // holds -1 until a form is chosen.
    QCOMPARE(w.cbForm->currentText(), QStringLiteral("Форма оценки"));
    QCOMPARE(w.cbForm->currentIndex(), -1);
    QCOMPARE(w.session().formKind, -1);
    QCOMPARE(w.cbComp->currentText(), QStringLiteral("12 Competency"));
    QCOMPARE(w.cbComp->count(), 16);
    QCOMPARE(w.cbComp->itemText(15), QStringLiteral("16 Competency"));
    QCOMPARE(w.meComp->toPlainText(), QStringLiteral("meComp"));

    // The minimum holds the chart panel whole: it ends at 72 + 657 = 729 downwards and at 1023
    // across.
    QVERIFY(w.centralArea->width() >= 1024 && w.centralArea->height() >= 730);
    QCOMPARE(w.paRegistration->geometry(), w.centralArea->rect());
    QCOMPARE(w.paSelfAsses->geometry(), w.centralArea->rect());
    QCOMPARE(w.sbShotInstr->geometry(), QRect(0, w.paSelfAsses->height() - 22, w.paSelfAsses->width(), 22));
    QCOMPARE(w.paChart->geometry(), QRect(0, 72, 1023, 657));
    // The image leaves a border of one pixel on all sides of the panel: 1 + 1021 + 1 = 1023 and 1
    // + 655 + 1 = 657.
    QCOMPARE(w.Image360->geometry(), QRect(1, 1, 1021, 655));

    // The runtime controls at the places their formulas give.
    QCOMPARE(w.competencyLabels[7]->pos(), QPoint(80, 287));
    QCOMPARE(w.competencyLabels[8]->pos(), QPoint(576, 56));
    QCOMPARE(w.ratedMarks[9]->geometry(), QRect(546, 92, 20, 16));
    // High indices are used here and for the scale button because an error in the step from one
    // control to the next adds up along the row.
    QCOMPARE(w.statementMemos[6]->geometry(), QRect(860, 36, 138, 200));
    QCOMPARE(w.scaleButtons[12]->geometry(), QRect(908, 245, 40, 36));
    QCOMPARE(w.gbAnswer->title(), korvel::model::competencyHeadlines[0].toString());
    QCOMPARE(road::pressedPosition(w), 0);
    // One digit per competency in index order, 1 for rated and 0 for unrated.
    QCOMPARE(road::markState(w), QStringLiteral("0000000000000000"));
}

void AssessorRoadTest::aboutOkWithoutCodeOffersFormChoice_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << QString();
    // The upper-case form changes the case of the whole code, so a single capital in the middle
    // matches neither spelling.
    QTest::newRow("one letter in the other case") << QStringLiteral("vExa");
    // The entry is compared as typed, without trimming, so a blank at the end makes it a different
    // code.
    QTest::newRow("trailing blank") << QStringLiteral("vexa ");
    QTest::newRow("another word") << QStringLiteral("open");
}

void AssessorRoadTest::aboutOkWithoutCodeOffersFormChoice()
{
    QFETCH(QString, code);
    Program p;
    p.aboutOk(code);
    QVERIFY(p.about->isHidden());
    // A code that is not accepted is no error: the about box closes and the assessor's road goes
    // on. Just the form list appears at first; the subject group waits for a form to be chosen.
    QVERIFY(!p.window->gbForm->isHidden());
    QVERIFY(!p.window->session().viewerMode);
    QCOMPARE(road::menuState(*p.window), QString());
    QCOMPARE(road::screenOf(*p.window), Screen::Registration);
    QVERIFY(p.window->gbSubject->isHidden());
}

void AssessorRoadTest::formChoiceAdaptsRegistration_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("subjectCaption");
    QTest::addColumn<bool>("assessorShown");
    // The kind equals the item's index in the form list. Kind 0 is the one where subject and
    // assessor are the same person, so the subject group takes the title "Ваши данные" and the
    // assessor group is not shown.
    QTest::newRow("self") << 0 << QStringLiteral("Ваши данные") << false;
    QTest::newRow("by manager") << 1 << QStringLiteral("Данные оцениваемого") << true;
    QTest::newRow("by subordinate") << 2 << QStringLiteral("Данные оцениваемого") << true;
    QTest::newRow("by colleague") << 3 << QStringLiteral("Данные оцениваемого") << true;
    QTest::newRow("by client") << 4 << QStringLiteral("Данные оцениваемого") << true;
}

void AssessorRoadTest::formChoiceAdaptsRegistration()
{
    QFETCH(int, kind);
    QFETCH(QString, subjectCaption);
    QFETCH(bool, assessorShown);
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk({});
    // A form with the other layout first: the choice must undo it.
    p.chooseForm(kind == 0 ? 3 : 0);
    p.chooseForm(kind);
    QCOMPARE(w.session().formKind, kind);
    QVERIFY(!w.gbSubject->isHidden());
    QCOMPARE(w.gbSubject->title(), subjectCaption);
    // For kind 0 the form before was 3, so the assessor group must be hidden again. For kinds 1 to
    // 4 it was 0, so the group must appear and the subject group must lose its "Ваши данные"
    // title.
    QCOMPARE(!w.gbAssessor->isHidden(), assessorShown);
    QCOMPARE(w.gbAssessor->title(), QStringLiteral("Ваши данные"));
    QVERIFY(!w.BtnEnter->isHidden());
    QVERIFY(!w.BtnExit->isHidden());
    QCOMPARE(road::menuState(w), QString());
}

void AssessorRoadTest::formListTextOnlyCountsAsItsItem()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk({});

    // Typed text that is no item: no form, groups untouched, buttons offered.
    w.cbForm->lineEdit()->clear();
    Program::type(w.cbForm->lineEdit(), QStringLiteral("Оценка друга"));
    QCOMPARE(w.session().formKind, -1);
    QVERIFY(w.gbSubject->isHidden());
    // Any text in the list brings up the buttons, so Enter can be clicked without a valid form.
    // The check for a form therefore has to be made on Enter, and its message appears in the
    // window caption.
    QVERIFY(!w.BtnEnter->isHidden());
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(w.windowTitle(), korvel::session::MsgNoForm.toString());

    // An item chosen, then its text edited: no longer that form.
    p.chooseForm(3);
    QCOMPARE(w.session().formKind, 3);
    // The edit leaves the list's index at 3 while the text no longer equals item 3. The session's
    // formKind follows the text, so code that needs the form must read it there and not from
    // currentIndex().
    Program::type(w.cbForm->lineEdit(), QStringLiteral("!"));
    QCOMPARE(w.cbForm->currentIndex(), 3);
    QCOMPARE(w.session().formKind, -1);
    QVERIFY(!w.gbAssessor->isHidden());
}

void AssessorRoadTest::validationMessageStaysInCaption_data()
{
    using namespace korvel::session;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts"); // subject name, subject job, assessor name, assessor job
    QTest::addColumn<QString>("message");
    // All four texts are filled, so the missing form is the one thing that can be reported.
    QTest::newRow("no form") << -1
                             << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("d") }
                             << MsgNoForm.toString();
    // The assessor texts are filled although a self-assessment does not use them. This shows that
    // the message about one's own name depends on the subject edit when the kind is 0.
    QTest::newRow("self, no name") << 0
                                   << QStringList { {}, QStringLiteral("b"), QStringLiteral("c"),
                                          QStringLiteral("d") }
                                   << MsgOwnName.toString();
    QTest::newRow("self, no job") << 0
                                  << QStringList { QStringLiteral("a"), {}, QStringLiteral("c"),
                                         QStringLiteral("d") }
                                  << MsgOwnJob.toString();
    // With everything empty just the first gap is reported. The rows together give the order:
    // subject name, subject job, assessor name, assessor job.
    QTest::newRow("other, all empty") << 2 << QStringList { {}, {}, {}, {} } << MsgSubjectName.toString();
    QTest::newRow("other, no subject job")
        << 1 << QStringList { QStringLiteral("a"), {}, {}, {} } << MsgSubjectJob.toString();
    // For kinds other than 0 the message about one's own name belongs to the assessor edit, so the
    // same text stands for different edits depending on the form.
    QTest::newRow("other, no assessor name")
        << 3 << QStringList { QStringLiteral("a"), QStringLiteral("b"), {}, QStringLiteral("d") }
        << MsgOwnName.toString();
    QTest::newRow("other, no assessor job")
        << 4 << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {} }
        << MsgOwnJob.toString();
}

void AssessorRoadTest::validationMessageStaysInCaption()
{
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk({});
    // No form is chosen in this row, but Enter is hidden until the list's text changes. Typing a
    // character that makes no item's text brings the button up and keeps formKind at -1.
    if (kind < 0) {
        Program::type(w.cbForm->lineEdit(), QStringLiteral("?"));
    } else {
        p.chooseForm(kind);
    }
    QLineEdit *edits[] = { w.edSubjectName, w.edSubjectJob, w.edAssessorName, w.edAssessorJob };
    for (int i = 0; i < 4; ++i)
        Program::retype(edits[i], texts[i]);
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(w.windowTitle(), message);
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(road::menuState(w), QString());
    // A refused Enter must leave the entries alone, so that the assessor has just the gap to fill.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(edits[i]->text(), texts[i]);

    // Blanks count as filled; the caption keeps the message through the session.
    p.chooseForm(kind < 0 ? 3 : kind);
    // Fills the gaps and leaves the other entries as they are. Three blanks are enough because the
    // check is for empty text and does not trim.
    for (QLineEdit *edit : edits) {
        if (edit->text().isEmpty())
            Program::type(edit, QStringLiteral("   "));
    }
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(w.windowTitle(), message);
}

void AssessorRoadTest::sessionStartFillsRatingScreen()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(3, Colleague);
    QCOMPARE(w.windowTitle(), MainCaption);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QVERIFY(w.paRegistration->isHidden());
    // The asterisk stands at the save item as long as the session has no rating. Once a competency
    // is rated the item is reported without it, as later tests show.
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные*"));

    QCOMPARE(w.laSubjectName->text(), Colleague.subjectName);
    QCOMPARE(w.laSubjectJob->text(), Colleague.subjectJob);
    QCOMPARE(w.laAssessorName->text(), Colleague.assessorName);
    QCOMPARE(w.laAssessorJob->text(), Colleague.assessorJob);
    QVERIFY(!w.laAssessorName->isHidden() && !w.laAssessorJob->isHidden());
    QCOMPARE(w.laAssInfo->text(), QStringLiteral("Оценка коллеги"));
    // QRect::right() is the last pixel inside the rectangle, one less than the edge, hence the +
    // 1. The edge is fixed at 571 and the left side moves with the length of the text.
    QCOMPARE(w.laAssInfo->geometry().right() + 1, 571);
    QCOMPARE(w.laDate->text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // The session keeps the date as the text shown, in the system's short format, and that same
    // text is what a record is later expected to give back.
    QCOMPARE(w.session().dateText, w.laDate->text());
    QVERIFY(!w.session().isSaved);

    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::statementsShown(w), statementsOf(0));
    QCOMPARE(w.gbAnswer->title(), korvel::model::competencyHeadlines[0].toString());
    QCOMPARE(road::pressedPosition(w), 0);
    QCOMPARE(road::markState(w), QStringLiteral("0000000000000000"));

    // About OK on the rating screen offers the form choice again, behind it.
    p.aboutOk({});
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные*"));
}

void AssessorRoadTest::sixteenRatingsInOrder()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(0, Self);
    QVERIFY(w.laAssessorName->isHidden() && w.laAssessorJob->isHidden());
    QCOMPARE(w.laAssInfo->text(), QStringLiteral("Самооценка"));

    // Each pass rates the current competency and expects the next one to be ready with nothing
    // pressed. After the pass for c = 2, for example, the marks read three ones and thirteen
    // zeros, and competency 3 is highlighted.
    for (int c = 0; c < 16; ++c) {
        const int position = c % 13 + 1;
        p.rate(position);
        QCOMPARE(int(w.session().scores[c]), position);
        QCOMPARE(road::markState(w), QString(c + 1, u'1') + QString(15 - c, u'0'));
        if (c < 15) {
            QCOMPARE(road::highlightedLabel(w), c + 1);
            QCOMPARE(road::statementsShown(w), statementsOf(c + 1));
            QCOMPARE(w.gbAnswer->title(), korvel::model::competencyHeadlines[c + 1].toString());
            QCOMPARE(road::pressedPosition(w), 0);
        }
    }
    // The last competency stays current with its position pressed.
    QCOMPARE(road::highlightedLabel(w), 15);
    // The last rating was 15 % 13 + 1 = 3. There is no next competency to move to, so the position
    // just clicked stays visible.
    QCOMPARE(road::pressedPosition(w), 3);
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные"));
    QCOMPARE(road::screenOf(w), Screen::Rating);
    // Rating the last competency does not start a save by itself; that waits for a menu item.
    QVERIFY(p.dialogs.questions.empty());

    // With the last competency still current, another click replaces its score, 3 becoming 9,
    // instead of wrapping round to the first.
    p.rate(9);
    QCOMPARE(int(w.session().scores[15]), 9);
    QCOMPARE(road::highlightedLabel(w), 15);
    QCOMPARE(road::pressedPosition(w), 9);
}

void AssessorRoadTest::jumpsAndReRatings()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(1, Colleague);
    // Competencies 0, 1 and 2 now hold 7, 2 and 13, and competency 3 is current. The positions
    // expected below come from these three.
    p.rate(7);
    p.rate(2);
    p.rate(13);
    QCOMPARE(road::highlightedLabel(w), 3);

    // Back to a rated one: its position pressed; the pressed one clicked
    // again keeps the score and still moves on.
    p.clickName(0);
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::statementsShown(w), statementsOf(0));
    QCOMPARE(road::pressedPosition(w), 7);
    p.rate(7);
    QCOMPARE(int(w.session().scores[0]), 7);
    QCOMPARE(road::highlightedLabel(w), 1);
    QCOMPARE(road::pressedPosition(w), 2);

    // Re-rated with another position: the next one, rated or not, is current.
    p.rate(5);
    // The new 5 replaces the earlier 2. Moving on then shows competency 2 with its stored 13 and
    // does not skip ahead to the first unrated one.
    QCOMPARE(int(w.session().scores[1]), 5);
    QCOMPARE(road::highlightedLabel(w), 2);
    QCOMPARE(road::pressedPosition(w), 13);

    // The current one's name changes nothing.
    p.clickName(2);
    QCOMPARE(road::highlightedLabel(w), 2);
    QCOMPARE(road::pressedPosition(w), 13);

    // An unrated one: nothing pressed, every button unchecked.
    p.clickName(11);
    QCOMPARE(road::highlightedLabel(w), 11);
    QCOMPARE(road::pressedPosition(w), 0);
    // Jumping to competency 11 does not mark it: marks follow ratings, not visits, so just the
    // first three stay set.
    QCOMPARE(road::markState(w), QStringLiteral("1110000000000000"));
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные"));
}

void AssessorRoadTest::newSession_data()
{
    QTest::addColumn<bool>("allRated");
    QTest::addColumn<bool>("savedFirst"); // through "Сохранить данные"
    // Answers are used up in the order of the questions. The number of them must match the
    // questions the row expects, as the test checks that none is left.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("written");

    // The file was written by the save item before the new session, so no question comes and yet a
    // record is there.
    QTest::newRow("saved before: no question") << true << true << QList<bool> {} << QStringList {} << true;
    QTest::newRow("No saves nothing")
        << true << false << QList<bool> { false } << QStringList { SaveQuestion } << false;
    QTest::newRow("No, incomplete, saves nothing")
        << false << false << QList<bool> { false } << QStringList { SaveQuestion } << false;
    QTest::newRow("Yes, all rated") << true << false << QList<bool> { true } << QStringList { SaveQuestion }
                                    << true;
    // The question about unrated competencies follows a Yes to the first one. After a No it is not
    // asked, as the row above shows.
    QTest::newRow("Yes, incomplete, Yes") << false << false << QList<bool> { true, true }
                                          << QStringList { SaveQuestion, IncompleteQuestion } << true;
}

void AssessorRoadTest::newSession()
{
    QFETCH(bool, allRated);
    QFETCH(bool, savedFirst);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, written);

    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(2, Colleague);
    if (allRated)
        rateAll(p);
    else
        p.rate(4);
    if (savedFirst) {
        if (!allRated)
            p.dialogs.yesNoAnswers.push_back(true);
        // The save item asks no general question, because choosing it already says that the data
        // is to be saved. It also stays on the rating screen, unlike the new session item.
        w.mmSaveData->trigger();
        QVERIFY(w.session().isSaved);
        QCOMPARE(road::screenOf(w), Screen::Rating);
        QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные"));
    }
    for (bool answer : answers)
        p.dialogs.yesNoAnswers.push_back(answer);
    w.mmNew->trigger();

    QCOMPARE(captionsAsked(p.dialogs), questions);
    // An empty queue together with the captions proves that the questions came in the right number
    // and that each took the answer meant for it.
    QVERIFY(p.dialogs.yesNoAnswers.empty());
    QVERIFY(p.dialogs.saveRequests.empty());
    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(recordsWritten(p), written ? QStringList { ColleagueRecord } : QStringList {});
    QCOMPARE(savedLine(w), written ? QStringLiteral("Оценка «Петров П.П.» сохранена.") : QString());
    if (!questions.isEmpty())
        QCOMPARE(p.dialogs.questions.front().text,
            QStringLiteral("Данные оценки деятельности не сохранены в файле. Сохранить?"));
    if (questions.size() > 1)
        QCOMPARE(
            p.dialogs.questions[1].text, QStringLiteral("Вы оценили не все компетенции. Сохранить данные?"));

    // Whatever the save did, the next subject's registration follows.
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QVERIFY(!w.paRegistration->isHidden());
    QCOMPARE(road::menuState(w), QString());
    // The flag is true after a No as well. On this screen it means that nothing is waiting to be
    // saved, not that a record was written.
    QVERIFY(w.session().isSaved);
    // The subject is cleared in both the edits and the session. If just one were cleared, the next
    // Enter could check or record the previous subject.
    QVERIFY(w.edSubjectName->text().isEmpty() && w.edSubjectJob->text().isEmpty());
    QVERIFY(w.session().subjectName.isEmpty() && w.session().subjectJob.isEmpty());
    QVERIFY(!w.gbForm->isHidden() && !w.gbSubject->isHidden() && !w.BtnEnter->isHidden());
}

void AssessorRoadTest::ratingsAfterAnEarlySaveAreAskedFor()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(0, Self);
    p.rate(7);
    const QString file = p.recordFolder() + QStringLiteral("/Иванов И.И..cry");
    p.dialogs.yesNoAnswers = { true }; // save although not all are rated
    w.mmSaveData->trigger();
    QVERIFY(w.session().isSaved);

    // Looking at competencies is no change.
    p.clickName(9);
    p.clickName(1);
    // Moving between competencies must leave the flag alone, or a saved session would be asked
    // about again after a mere look.
    QVERIFY(w.session().isSaved);

    // The last jump made competency 1 current, so the ratings from here fill 1 to 15 while
    // competency 0 keeps its 7.
    for (int c = 1; c < 16; ++c)
        p.rate(c % 13 + 1);
    QVERIFY(!w.session().isSaved);
    // A copy, not a reference: the new session below clears the window's session before the record
    // is compared with it.
    const korvel::session::AssessmentSession rated = w.session();
    p.dialogs.yesNoAnswers = { true };
    w.mmNew->trigger();

    // The early save asked just about the unrated competencies. The second save is complete, so it
    // asks just the general question.
    QCOMPARE(captionsAsked(p.dialogs), (QStringList { IncompleteQuestion, SaveQuestion }));
    QVERIFY(p.dialogs.errors.isEmpty());
    QVERIFY(p.dialogs.saveRequests.empty());
    // The session's own record, brought up to date: one record of it.
    QCOMPARE(recordsWritten(p), QStringList { QStringLiteral("Иванов И.И..cry") });
    const korvel::records::RecordOpenResult read
        = korvel::records::readRecordFile(file, p.settings.recordKey, korvel::session::NoForm);
    QVERIFY2(read.record.has_value(), qPrintable(read.error));
    QVERIFY(read.record->scores == rated.scores);
    QCOMPARE(road::screenOf(w), Screen::Registration);
}

void AssessorRoadTest::yesWritesRecordThatReadsBack()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(3, Colleague);
    rateAll(p);
    const korvel::session::AssessmentSession rated = w.session();
    const QString expected = p.recordFolder() + QStringLiteral("/") + ColleagueRecord;
    // The folder must be absent here, so that its presence after the save shows that saving
    // creates it.
    QVERIFY(!QFileInfo::exists(p.recordFolder()));
    p.dialogs.yesNoAnswers = { true };
    w.mmNew->trigger();

    // Straight into the record folder: no dialog shows the assessor what
    // the folder holds.
    QVERIFY(p.dialogs.saveRequests.empty());
    QVERIFY(p.dialogs.errors.isEmpty());
    QVERIFY(QFileInfo(p.recordFolder()).isDir());
    QCOMPARE(recordsWritten(p), QStringList { ColleagueRecord });

    const korvel::records::RecordOpenResult read
        = korvel::records::readRecordFile(expected, p.settings.recordKey, korvel::session::NoForm);
    QVERIFY2(read.record.has_value(), qPrintable(read.error));
    // Goes field by field so that a failure names the field. The texts are compared with what was
    // typed, the date and scores with the copy taken before the session was cleared.
    QCOMPARE(read.record->dateText, rated.dateText);
    QCOMPARE(read.record->subjectName, Colleague.subjectName);
    QCOMPARE(read.record->subjectJob, Colleague.subjectJob);
    QCOMPARE(read.record->formKind, 3);
    QCOMPARE(read.record->assessorName, Colleague.assessorName);
    QCOMPARE(read.record->assessorJob, Colleague.assessorJob);
    QVERIFY(read.record->scores == rated.scores);
}

// The ways a save can end without a file: the assessor says No to the unrated question, a plain
// file stands where the record folder should be, or the write itself fails part of the way.
enum class ShortOfAFile { UnratedNo, FolderIsAFile, WriteCutShort };
// Lets QtTest hold the enum in its data table. The macro has to stand at namespace scope, ahead of
// the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(ShortOfAFile)

void AssessorRoadTest::saveFallingShortKeepsSession_data()
{
    QTest::addColumn<bool>("viaNewSession");
    QTest::addColumn<ShortOfAFile>("cause");

    // Crosses both menu items with the three causes, giving six rows. The two items ask different
    // questions beforehand but must leave the session in the same state when the save fails.
    for (bool viaNewSession : { true, false }) {
        const char *via = viaNewSession ? "new session" : "save item";
        QTest::addRow("%s, No to the unrated question", via) << viaNewSession << ShortOfAFile::UnratedNo;
        QTest::addRow("%s, record folder is a file", via) << viaNewSession << ShortOfAFile::FolderIsAFile;
        QTest::addRow("%s, write cut short", via) << viaNewSession << ShortOfAFile::WriteCutShort;
    }
}

void AssessorRoadTest::saveFallingShortKeepsSession()
{
    QFETCH(bool, viaNewSession);
    QFETCH(ShortOfAFile, cause);

    Program p;
    TForm1 &w = *p.window;
    if (cause == ShortOfAFile::FolderIsAFile) {
        // Opening for writing creates an empty file at the folder's path, so the folder cannot be
        // made there. Later the test removes it to let the second try succeed.
        QFile blocker(p.recordFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    p.registerAndEnter(4, Colleague);
    const bool oneUnrated = cause == ShortOfAFile::UnratedNo;
    // In the unrated case the loop stops after competency 14, so the last one stays open and the
    // marks end in 0.
    for (int c = 0; c < (oneUnrated ? 15 : 16); ++c)
        p.rate(c % 13 + 1);
    // Moves away from the end of the list, so that a failed save which resets the current
    // competency would show. Competency 5 holds 5 % 13 + 1 = 6, the position expected further
    // down.
    p.clickName(5);
    const korvel::session::AssessmentSession before = w.session();
    const QString marks = oneUnrated ? QString(15, u'1') + u'0' : QString(16, u'1');

    // Yes to saving; then No when asked about the unrated competency.
    if (viaNewSession)
        p.dialogs.yesNoAnswers.push_back(true);
    if (oneUnrated)
        p.dialogs.yesNoAnswers.push_back(false);
    {
        // The limit may exist just around the trigger. Leaving the block ends it, so that the
        // second try can write its file; the optional leaves it unset for the other causes.
        std::optional<failing_disk::FileSizeLimit> limit;
        if (cause == ShortOfAFile::WriteCutShort) {
            limit.emplace(16);
            if (!limit->active())
                QSKIP("no file size limit on this system");
        }
        (viaNewSession ? w.mmNew : w.mmSaveData)->trigger();
    }

    QVERIFY(p.dialogs.yesNoAnswers.empty());
    QVERIFY(p.dialogs.saveRequests.empty());
    if (oneUnrated) {
        // A No is the assessor's own decision and not a failure, so no error is shown for it.
        QVERIFY(p.dialogs.errors.isEmpty());
    } else {
        // Says why, naming what could not be written.
        QCOMPARE(p.dialogs.errors.size(), 1);
        // A blocked folder is reported by its own path, a failed write by the full path of the
        // record. Both are compared with native separators, since the message is meant to be read
        // by people.
        const QString named = QDir::toNativeSeparators(cause == ShortOfAFile::FolderIsAFile
                ? p.recordFolder()
                : p.recordFolder() + QStringLiteral("/") + ColleagueRecord);
        QVERIFY2(p.dialogs.errors.front().contains(named), qPrintable(p.dialogs.errors.front()));
    }
    // A write that was cut short must leave nothing behind, not even a hidden temporary file, or
    // the next try would find its name taken.
    QCOMPARE(recordsWritten(p), QStringList());

    // The session as it was.
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные"));
    QVERIFY(!w.session().isSaved);
    QCOMPARE(w.session().subjectName, before.subjectName);
    QCOMPARE(w.edSubjectName->text(), Colleague.subjectName);
    QCOMPARE(w.edSubjectJob->text(), Colleague.subjectJob);
    QVERIFY(w.session().scores == before.scores);
    QCOMPARE(road::highlightedLabel(w), 5);
    QCOMPARE(road::pressedPosition(w), 6);
    QCOMPARE(road::markState(w), marks);

    // The next try saves it.
    if (cause == ShortOfAFile::FolderIsAFile)
        QVERIFY(QFile::remove(p.recordFolder()));
    // Cleared so that the later comparison sees errors of the second try alone.
    p.dialogs.errors.clear();
    if (viaNewSession)
        p.dialogs.yesNoAnswers.push_back(true);
    // Now the answer about the unrated competency is Yes, so this case too ends with a record, one
    // that holds an unrated score.
    if (oneUnrated)
        p.dialogs.yesNoAnswers.push_back(true);
    (viaNewSession ? w.mmNew : w.mmSaveData)->trigger();
    QVERIFY(p.dialogs.yesNoAnswers.empty());
    QVERIFY(p.dialogs.saveRequests.empty());
    QCOMPARE(p.dialogs.errors, QStringList());
    QCOMPARE(recordsWritten(p), QStringList { ColleagueRecord });
    const korvel::records::RecordOpenResult read
        = korvel::records::readRecordFile(p.recordFolder() + QStringLiteral("/") + ColleagueRecord,
            p.settings.recordKey, korvel::session::NoForm);
    QVERIFY2(read.record.has_value(), qPrintable(read.error));
    QVERIFY(read.record->scores == before.scores);
    // After success the two items part ways: the new session item goes on to registration, the
    // save item stays with the ratings.
    QCOMPARE(road::screenOf(w), viaNewSession ? Screen::Registration : Screen::Rating);
    QVERIFY(w.session().isSaved);
}

void AssessorRoadTest::takenNamesCountOn()
{
    // The same assessor rates the same subject twice, where a record of that
    // name is already: each record gets the next number, none is replaced.
    Program p;
    TForm1 &w = *p.window;
    QVERIFY(QDir().mkpath(p.recordFolder()));
    const QString earlier = p.recordFolder() + QStringLiteral("/") + ColleagueRecord;
    {
        // The block closes the file before the program looks at the folder, so its content is on
        // disk by then. The text is no valid record, which makes any replacement easy to see.
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier record");
    }
    std::vector<korvel::session::AssessmentSession> rated;
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            p.registerAndEnter(3, Colleague);
        } else {
            // In the second round the form and the assessor are still in place, so the subject
            // alone has to be typed again.
            Program::retype(w.edSubjectName, Colleague.subjectName);
            Program::retype(w.edSubjectJob, Colleague.subjectJob);
            QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
        }
        QCOMPARE(road::screenOf(w), Screen::Rating);
        // The shift by round gives the two records different scores: competency 0 gets 1 in the
        // first round and 2 in the second. Swapped or overwritten files would therefore be found
        // out below.
        for (int c = 0; c < 16; ++c)
            p.rate((c + round) % 13 + 1);
        rated.push_back(w.session());
        p.dialogs.yesNoAnswers = { true };
        w.mmNew->trigger();
        QCOMPARE(road::screenOf(w), Screen::Registration);
        QCOMPARE(savedLine(w), QStringLiteral("Оценка «Петров П.П.» сохранена."));
    }
    QVERIFY(p.dialogs.saveRequests.empty());
    QVERIFY(p.dialogs.errors.isEmpty());
    // The numbered names sort first because they continue with a blank after "С.С.", and a blank
    // comes before the full stop of the plain name.
    QCOMPARE(recordsWritten(p),
        (QStringList { QStringLiteral("Петров П.П. - Сидоров С.С. (2).cry"),
            QStringLiteral("Петров П.П. - Сидоров С.С. (3).cry"), ColleagueRecord }));
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("an earlier record"));
    // Numbering begins at 2, the plain name counting as the first, so round 0 is in the file
    // marked (2) and round 1 in (3).
    for (int round = 0; round < 2; ++round) {
        const korvel::records::RecordOpenResult read = korvel::records::readRecordFile(
            p.recordFolder() + QStringLiteral("/Петров П.П. - Сидоров С.С. (%1).cry").arg(round + 2),
            p.settings.recordKey, korvel::session::NoForm);
        QVERIFY2(read.record.has_value(), qPrintable(read.error));
        QVERIFY(read.record->scores == rated[std::size_t(round)].scores);
    }
}

void AssessorRoadTest::savedLineNamesTheSubjectAsText_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("line");
    QTest::newRow("a name") << QStringLiteral("Петров П.П.")
                            << QStringLiteral("Оценка «Петров П.П.» сохранена.");
    // Tags and entities must appear letter for letter, as the name is shown as text and not
    // rendered.
    QTest::newRow("markup") << QStringLiteral("<b>Петров</b> &amp;")
                            << QStringLiteral("Оценка «<b>Петров</b> &amp;» сохранена.");
    // The tab is shown as a backslash and the letter t, two visible characters, so that the line
    // reveals what the name contains.
    QTest::newRow("a tab") << QStringLiteral("Петров\tП.П.")
                           << QStringLiteral("Оценка «Петров\\tП.П.» сохранена.");
}

void AssessorRoadTest::savedLineNamesTheSubjectAsText()
{
    QFETCH(QString, subject);
    QFETCH(QString, line);
    Program p;
    TForm1 &w = *p.window;
    QCOMPARE(savedLine(w), QString());
    p.aboutOk({});
    p.chooseForm(3);
    // Set directly because a tab sent as a key press would move the focus instead of entering the
    // text.
    w.edSubjectName->setText(subject);
    Program::retype(w.edSubjectJob, Colleague.subjectJob);
    Program::retype(w.edAssessorName, Colleague.assessorName);
    Program::retype(w.edAssessorJob, Colleague.assessorJob);
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    rateAll(p);
    p.dialogs.yesNoAnswers = { true };
    w.mmNew->trigger();

    QCOMPARE(road::screenOf(w), Screen::Registration);
    // A label's default format guesses whether its text is rich, and a name with tags would then
    // be rendered as markup.
    QCOMPARE(w.laSaved->textFormat(), Qt::PlainText);
    QCOMPARE(savedLine(w), line);
    QVERIFY(w.laSaved->isVisible());
    // The escaped or unusually long line must still fit in the panel, or part of it would be cut
    // off.
    QVERIFY(w.paRegistration->rect().contains(w.laSaved->geometry()));

    // Another registration begun: the line stays until the session starts.
    Program::type(w.edSubjectName, QStringLiteral("Кузнецов К.К."));
    Program::type(w.edSubjectJob, QStringLiteral("Технолог"));
    QCOMPARE(savedLine(w), line);
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    // The line is hidden when the session starts. Otherwise, after a No, the next registration
    // would show the previous subject's save as if it were this one's.
    QCOMPARE(savedLine(w), QString());

    // Left unsaved: no line on the next registration.
    p.rate(4);
    p.dialogs.yesNoAnswers = { false };
    w.mmNew->trigger();
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(savedLine(w), QString());
}

void AssessorRoadTest::nextSubjectKeepsAssessor()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(2, Colleague);
    // Two ratings leave scores, marks and a current competency of 2 behind, so the checks for a
    // fresh start further down have something to find.
    p.rate(6);
    p.rate(8);
    p.dialogs.yesNoAnswers = { false };
    w.mmNew->trigger();

    QCOMPARE(w.edAssessorName->text(), Colleague.assessorName);
    QCOMPARE(w.edAssessorJob->text(), Colleague.assessorJob);
    QCOMPARE(w.cbForm->currentIndex(), 2);
    // The form list and the session must agree on the kept form, since Enter is clicked below
    // without choosing it again.
    QCOMPARE(w.session().formKind, 2);
    QVERIFY(!w.gbAssessor->isHidden());

    Program::type(w.edSubjectName, QStringLiteral("Кузнецов К.К."));
    Program::type(w.edSubjectJob, QStringLiteral("Технолог"));
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные*"));
    QCOMPARE(w.laSubjectName->text(), QStringLiteral("Кузнецов К.К."));
    QCOMPARE(w.laAssessorName->text(), Colleague.assessorName);
    QVERIFY(!w.laAssessorName->isHidden());
    QCOMPARE(w.laAssInfo->text(), QStringLiteral("Оценка подчиненного"));
    // Compares with a value-initialised object of the same type, in which all scores are zero.
    // That covers the sixteen at once, whatever type holds them.
    QVERIFY(w.session().scores == decltype(w.session().scores) {});
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::pressedPosition(w), 0);
    QCOMPARE(road::markState(w), QStringLiteral("0000000000000000"));
    QVERIFY(!w.session().isSaved);

    // Asked once per unsaved session.
    p.dialogs.yesNoAnswers = { false };
    w.mmNew->trigger();
    // One question from each of the two sessions. The second was asked about although nothing had
    // been rated in it.
    QCOMPARE(p.dialogs.questions.size(), std::size_t(2));
}

void AssessorRoadTest::editsRefuseWhatRecordsCannotHold_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::newRow("typed, CJK") << false << QStringLiteral("Ив中ан") << QStringLiteral("Иван");
    // This sign takes two UTF-16 units, and both must be refused; keeping one would leave half a
    // character in the name.
    QTest::newRow("typed, outside the BMP") << false << QStringLiteral("Ян😀") << QStringLiteral("Ян");
    QTest::newRow("typed, Windows-1251 signs") << false << QStringLiteral("№ 5 €") << QStringLiteral("№ 5 €");
    // The break is dropped without a blank in its place, so the words on either side run together.
    QTest::newRow("pasted, line break")
        << true << QStringLiteral("Петров\nП.П.") << QStringLiteral("ПетровП.П.");
    QTest::newRow("pasted, CR LF and CJK") << true << QStringLiteral("a\r\nb中c") << QStringLiteral("abc");
    QTest::newRow("pasted, all refused") << true << QStringLiteral("中文") << QString();
}

void AssessorRoadTest::editsRefuseWhatRecordsCannotHold()
{
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    Program p;
    TForm1 &w = *p.window;
    // A reference, so the field pointers below follow the live session while the edits change.
    const korvel::session::AssessmentSession &s = w.session();
    const std::pair<QLineEdit *, const QString *> edits[] = {
        { w.edSubjectName, &s.subjectName },
        { w.edSubjectJob, &s.subjectJob },
        { w.edAssessorName, &s.assessorName },
        { w.edAssessorJob, &s.assessorJob },
    };
    for (const auto &[edit, field] : edits) {
        // The leading X shows that refused input leaves earlier text in place. It also keeps the
        // row where everything is refused from passing merely because the edit was empty.
        Program::type(edit, QStringLiteral("X"));
        if (pasted) {
            QGuiApplication::clipboard()->setText(input);
            // Confirms that the clipboard kept the text, line breaks included, so that a
            // difference after pasting is the edit's doing.
            QCOMPARE(QGuiApplication::clipboard()->text(), input);
            edit->paste();
        } else {
            Program::type(edit, input);
        }
        QCOMPARE(edit->text(), QStringLiteral("X") + kept);
        // The session takes over the filtered text, not the raw input, so the two cannot drift
        // apart before Enter.
        QCOMPARE(*field, edit->text());
    }
}

void AssessorRoadTest::minimisedWindowComesBack()
{
    // The full-screen window of a kiosk: no taskbar would bring it back.
    Program p;
    TForm1 &w = *p.window;
    w.setWindowState(Qt::WindowFullScreen);
    // The full-screen flag is kept beside the minimised one, as it is the state the window has to
    // return to.
    w.setWindowState(Qt::WindowMinimized | Qt::WindowFullScreen);
    // Polled because the window comes back through the event loop, some time after
    // setWindowState() has returned.
    QTRY_VERIFY(!w.isMinimized());
    QVERIFY(w.isFullScreen());
    QVERIFY(w.isVisible());

    // A message box over it, minimised with its owner as a window manager
    // does: both come back, the box keeps the keyboard.
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("KORVEL.360"), QStringLiteral("Ошибка"), QMessageBox::Ok, &w);
    // open() shows the box and returns at once. exec() would wait for an answer here, and the
    // steps below would not run.
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setWindowState(Qt::WindowMinimized);
    w.setWindowState(Qt::WindowMinimized | Qt::WindowFullScreen);
    QTRY_VERIFY(!box.isMinimized() && !w.isMinimized());
    QVERIFY(box.isVisible());
    // Bringing the owner back could take the focus from the box, which would leave the assessor
    // typing into a window that the box blocks. Activation arrives as an event, hence the retries.
    QTRY_COMPARE(QApplication::activeWindow(), &box);
    box.close();
}

void AssessorRoadTest::closingRestoresScreen_data()
{
    QTest::addColumn<bool>("inSession");
    QTest::newRow("Esc - Выход on registration") << false;
    QTest::newRow("window closed while rating") << true;
}

void AssessorRoadTest::closingRestoresScreen()
{
    QFETCH(bool, inSession);
    Program p;
    TForm1 &w = *p.window;
    if (inSession) {
        p.registerAndEnter(0, Self);
        p.rate(3);
        // The session holds an unsaved rating at this point, and yet the check at the end expects
        // no question: closing the window does not go through the save that a new session asks
        // about.
        w.close();
    } else {
        p.aboutOk({});
        p.chooseForm(0);
        QTest::mouseClick(w.BtnExit, Qt::LeftButton);
    }
    QVERIFY(!w.isVisible());
    // The restore call must be the last one, as a later change to the layout would leave the
    // screen altered after the program has gone.
    QCOMPARE(p.shell.calls.last(), QStringLiteral("restore"));
    QVERIFY(p.dialogs.questions.empty());
}

// Widgets need a full QApplication, which this macro creates. The include after it brings in the
// meta-object code for the class, needed here because Q_OBJECT stands in a source file and not in
// a header.
QTEST_MAIN(AssessorRoadTest)
#include "tst_assessorroad.moc"
