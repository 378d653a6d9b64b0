/*
 * Drives the About box as a user would, typing a code and then pressing OK, Enter, Escape or
 * closing it, and compares the resulting signals, visibility, title colour, focus, geometry and
 * fonts. Each test and data row gets a new box whose code is "vexa", so no typed text or red title
 * carries over. Signal handlers write into one shared list and note the box's state at that
 * moment, so a single list comparison proves order and state together. Tests that depend on
 * keyboard focus first wait for the box to become the active window; the others just show it or
 * work on it unshown.
 */
#include "ui/About.h"
#include "ui/Fonts.h"
#include "ui/MinimiseGuard.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <memory>

using korvel::ui::TAboutBox;

namespace {

// Looks for an exact match, alpha included. Smoothed glyph edges blend with the background and do
// not count, so at least one pixel must carry the pure colour.
bool hasPixel(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

class TestAboutBox : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TAboutBox> box;
    // What the box reported, in order.
    QStringList events;

    // Focus checks and key handling need an active window; merely being visible is not enough. A
    // failed check leaves only this helper, so the caller still runs on, with the test already
    // marked as failed.
    void showAndActivate()
    {
        box->showAbout();
        QVERIFY(QTest::qWaitForWindowActive(box.get()));
    }

    void type(const QString &text)
    {
        box->MaskEdit1->setFocus();
        // Key by key, as typed; keyClicks knows only ASCII.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box->MaskEdit1, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Holds only if the field was empty before, since typing adds to what is there. A test
        // that types a second time has to clear the field first.
        QCOMPARE(box->MaskEdit1->text(), text);
    }

private Q_SLOTS:
    // Runs once before the other tests and points Qt's standard paths at test locations, away from
    // the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        box = std::make_unique<TAboutBox>(QStringLiteral("vexa"));
        events.clear();
        // The slot runs inside the emit, so the text tells whether the title had already turned
        // red when the acceptance was announced, not what it looked like afterwards.
        connect(box.get(), &TAboutBox::codeAccepted, this, [this] {
            events.append(box->titleIsRed() ? QStringLiteral("accepted, title red")
                                            : QStringLiteral("accepted, title not red"));
        });
        connect(box.get(), &TAboutBox::okFinished, this, [this] {
            events.append(box->isVisible() ? QStringLiteral("finished, box visible")
                                           : QStringLiteral("finished, box hidden"));
        });
        // Recorded to prove its absence: no expected list contains this entry, so an OK, Escape or
        // close that went through QDialog's own accept or reject would fail the comparison.
        connect(box.get(), &QDialog::finished, this,
            [this] { events.append(QStringLiteral("dialog finished")); });
    }

    void cleanup() { box.reset(); }

    void createdHidden() { QVERIFY(!box->isVisible()); }

    void okButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("code as set") << QStringLiteral("vexa") << true;
        QTest::newRow("upper case") << QStringLiteral("VEXA") << true;
        // The letters on the same keys as v, e, x, a in the Russian layout, for a user who forgot
        // to switch. Case must be uniform here too: "мучф" and "МУЧФ" pass, "Мучф" does not.
        QTest::newRow("Russian layout") << QStringLiteral("мучф") << true;
        QTest::newRow("Russian layout, upper case") << QStringLiteral("МУЧФ") << true;
        QTest::newRow("one letter in the other case") << QStringLiteral("vExa") << false;
        QTest::newRow("Russian layout, mixed case") << QStringLiteral("Мучф") << false;
        // From here on the rows show that the whole text must match: blanks are not trimmed, and
        // neither a part of the code nor a repetition of it is enough.
        QTest::newRow("blank before") << QStringLiteral(" vexa") << false;
        QTest::newRow("blank after") << QStringLiteral("vexa ") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("wrong code") << QStringLiteral("vexb") << false;
        QTest::newRow("part of the code") << QStringLiteral("vex") << false;
        QTest::newRow("code twice") << QStringLiteral("vexavexa") << false;
    }

    void okButton()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);

        box->showAbout();
        type(typed);
        QTest::mouseClick(box->OKButton, Qt::LeftButton);

        QStringList expected;
        // Acceptance comes first and with the title already red; the finish follows for right and
        // wrong codes alike, once the box is hidden.
        if (accepted)
            expected << QStringLiteral("accepted, title red");
        expected << QStringLiteral("finished, box hidden");
        QCOMPARE(events, expected);
        QCOMPARE(box->titleIsRed(), accepted);
    }

    void titleStaysRedAfterALaterWrongCode()
    {
        box->showAbout();
        type(QStringLiteral("vexa"));
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        QVERIFY(box->titleIsRed());

        box->showAbout();
        // The field still holds "vexa" from the first showing; without this the next text would be
        // added to it.
        box->MaskEdit1->clear();
        type(QStringLiteral("wrong"));
        // Drops the entries of the accepted round, so that the list below describes the wrong code
        // alone.
        events.clear();
        QTest::mouseClick(box->OKButton, Qt::LeftButton);

        QCOMPARE(events, QStringList(QStringLiteral("finished, box hidden")));
        QVERIFY(box->titleIsRed());
        // What is painted, not only the colour asked for.
        QVERIFY(hasPixel(box->WebLabel->grab().toImage(), QColor(255, 0, 0)));
    }

    // Also the counterpart to the painted check above: pure red is absent from the label until a
    // code is accepted, so finding it there means something.
    void titleIsNotRedBeforeAcceptance()
    {
        QVERIFY(!box->titleIsRed());
        QVERIFY(!hasPixel(box->WebLabel->grab().toImage(), QColor(255, 0, 0)));
    }

    void fieldKeepsItsContentAcrossShowings()
    {
        box->showAbout();
        type(QStringLiteral("abc"));
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        box->showAbout();
        QCOMPARE(box->MaskEdit1->text(), QStringLiteral("abc"));

        // The first round hid the box through OK, this one through closing; the text must survive
        // both.
        box->close();
        box->showAbout();
        QCOMPARE(box->MaskEdit1->text(), QStringLiteral("abc"));
    }

    // A selection would mark one cell per character typed.
    void shownAgainWithoutSelection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter in the field") << QStringLiteral("enter");
        QTest::newRow("OK clicked") << QStringLiteral("ok");
        QTest::newRow("closed") << QStringLiteral("close");
    }

    void shownAgainWithoutSelection()
    {
        QFETCH(QString, how);
        showAndActivate();
        type(QStringLiteral("abcdef"));
        // Moves the cursor from 6 to 5, so the position of 6 expected after the next showing
        // cannot be a mere leftover: showing the box has to put the cursor at the end.
        QTest::keyClick(box->MaskEdit1, Qt::Key_Left);
        if (how == u"enter")
            QTest::keyClick(box->MaskEdit1, Qt::Key_Return);
        else if (how == u"ok")
            QTest::mouseClick(box->OKButton, Qt::LeftButton);
        else
            box->close();
        QVERIFY(!box->isVisible());

        showAndActivate();
        QLineEdit *field = box->MaskEdit1;
        QVERIFY2(!field->hasSelectedText(), qPrintable(QString::number(field->selectedText().size())));
        QCOMPARE(field->cursorPosition(), 6);
        QCOMPARE(field->text(), QStringLiteral("abcdef"));
    }

    // Minimised, the box would be gone in a kiosk: no taskbar brings it back.
    void aDialogOfItsOwnerThatCannotBeMinimisedAway()
    {
        // Declared before the box it owns, so the box is destroyed first. The other way round, the
        // owner would try to delete a child that lives on the stack.
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TAboutBox owned(QStringLiteral("vexa"), &owner);
        owned.showAbout();
        QVERIFY(QTest::qWaitForWindowExposed(&owned));

        QCOMPARE(owned.windowType(), Qt::Dialog);
        QVERIFY(owned.windowHandle());
        QCOMPARE(owned.windowHandle()->transientParent(), owner.windowHandle());
        const Qt::WindowFlags flags = owned.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(
            !flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));

        korvel::ui::MinimiseGuard guard;
        // Installed on the application, the guard sees the events of every widget. It is destroyed
        // at the end of the test, and Qt then drops it as a filter.
        qApp->installEventFilter(&guard);
        owned.setWindowState(Qt::WindowMinimized);
        // Retried while events are processed, because the window state may be restored only after
        // the call that minimised it has returned.
        QTRY_VERIFY(!owned.isMinimized());
        QVERIFY(owned.isVisible());
    }

    void codeFieldShowsNothingLegible()
    {
        QLineEdit *field = box->MaskEdit1;
        // The picture of the empty field is the reference; typed text must leave it unchanged to
        // the pixel, so not even the number of characters can be seen.
        const QImage empty = field->grab().toImage();
        field->setText(QStringLiteral("vexa"));
        QVERIFY(field->displayText().trimmed().isEmpty());
        QCOMPARE(field->grab().toImage(), empty);

        // The same text in clear would have shown up in the picture.
        field->setEchoMode(QLineEdit::Normal);
        QVERIFY(field->grab().toImage() != empty);
    }

    void escapeDoesNothing_data()
    {
        QTest::addColumn<bool>("inField");
        QTest::newRow("focus on OK") << false;
        QTest::newRow("focus in the code field") << true;
    }

    void escapeDoesNothing()
    {
        QFETCH(bool, inField);
        showAndActivate();
        QWidget *target = inField ? static_cast<QWidget *>(box->MaskEdit1) : box->OKButton;
        target->setFocus();
        // A plain QDialog rejects itself on Escape, hiding the box and emitting finished; both are
        // checked below, from either focus position.
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(box->isVisible());
        QVERIFY(events.isEmpty());
    }

    void closeButtonOnlyHides()
    {
        box->showAbout();
        // The right code is typed on purpose: closing must not evaluate it, so there is no
        // acceptance, no finish and no red title.
        type(QStringLiteral("vexa"));
        QVERIFY(box->close());
        QVERIFY(!box->isVisible());
        QVERIFY(events.isEmpty());
        QVERIFY(!box->titleIsRed());
    }

    void enterPressesOk_data()
    {
        QTest::addColumn<bool>("inField");
        QTest::addColumn<int>("key");
        QTest::newRow("Return in the code field") << true << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in the code field") << true << int(Qt::Key_Enter);
        QTest::newRow("Return on OK") << false << int(Qt::Key_Return);
    }

    void enterPressesOk()
    {
        QFETCH(bool, inField);
        QFETCH(int, key);
        showAndActivate();
        type(QStringLiteral("VEXA"));
        QWidget *target = inField ? static_cast<QWidget *>(box->MaskEdit1) : box->OKButton;
        // Has to come after the typing, which moves the focus into the code field.
        target->setFocus();
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        const QStringList expected { QStringLiteral("accepted, title red"),
            QStringLiteral("finished, box hidden") };
        // Exactly one pair of entries, so one key press triggers OK once and not a second time
        // through the default button.
        QCOMPARE(events, expected);
        QVERIFY(box->OKButton->isDefault());
    }

    // The field and the button are the only two stops, so two Tabs lead back to the start.
    void tabOrderStartsWithOk()
    {
        showAndActivate();
        QCOMPARE(QApplication::focusWidget(), box->OKButton);
        QTest::keyClick(box->OKButton, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box->MaskEdit1);
        QTest::keyClick(box->MaskEdit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box->OKButton);
    }

    void oneModelessBoxCentredOnTheScreen()
    {
        box->showAbout();
        QVERIFY(!box->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(box->geometry().center(), box->screen()->geometry().center());

        // Asked for again while it is open: the same box, where the user left it.
        box->move(10, 20);
        // Read back instead of assuming 10, 20, as the window system may adjust a requested
        // position.
        const QPoint moved = box->pos();
        box->showAbout();
        QVERIFY(box->isVisible());
        QCOMPARE(box->pos(), moved);
    }

    void layout()
    {
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        QCOMPARE(box->size(), QSize(298, 225));
        // Equal limits mean that the user cannot resize the box, which the fixed positions below
        // rely on.
        QCOMPARE(box->minimumSize(), box->maximumSize());

        QCOMPARE(box->Panel2->parentWidget(), box.get());
        QCOMPARE(box->Panel2->geometry(), QRect(8, 8, 281, 185));
        QCOMPARE(box->OKButton->parentWidget(), box.get());
        QCOMPARE(box->OKButton->geometry(), QRect(111, 196, 75, 25));
        QCOMPARE(box->MaskEdit1->parentWidget(), box->Panel2);
        QCOMPARE(box->MaskEdit1->geometry(), QRect(204, 72, 65, 24));
        QCOMPARE(box->WebLabel->geometry(), QRect(56, 10, 185, 15));
        QCOMPARE(box->AppIcon->pixmap().size(), QSize(32, 32));

        // Label3's two lines fit, centred where the design centred them, and
        // stay inside the panel.
        const QFontMetrics metrics(box->Label3->font());
        // Text width depends on the font installed, so the fit is measured line by line and not
        // compared with a fixed rectangle.
        for (const QString &line : box->Label3->text().split(u'\n'))
            QVERIFY2(metrics.horizontalAdvance(line) <= box->Label3->width(), qPrintable(line));
        QVERIFY(box->Label3->height() >= 2 * metrics.height());
        // The design's span runs from 53 to 261, so its centre is 157. One pixel of leeway covers
        // the rounding between odd and even label widths.
        QVERIFY(qAbs(box->Label3->geometry().center().x() - QRect(53, 28, 209, 1).center().x()) <= 1);
        QVERIFY(box->Panel2->contentsRect().contains(box->Label3->geometry()));
    }

    void fonts()
    {
        const QString family = korvel::ui::installedFamily(QStringLiteral("MS Sans Serif"));
        // QFontInfo reports the font really in use, not the one asked for, so the expected name
        // must also be the family resolved for this machine.
        QCOMPARE(QFontInfo(box->font()).family(), family);
        QCOMPARE(box->font().pixelSize(), 11);
        QCOMPARE(box->MaskEdit1->font().pixelSize(), 13);
        QVERIFY(box->WebLabel->font().bold());
        QCOMPARE(box->WebLabel->font().pixelSize(), 11);
    }
};

// The class with Q_OBJECT lives in this source file, so the .moc include that follows has to stay:
// it supplies the meta-object through which the test slots are found.
QTEST_MAIN(TestAboutBox)
#include "tst_about.moc"
