/*
 * Draws a person's competencies as a window of two by two fields, by self-rating and by the
 * ratings of others, each against its own average. The constructor builds the fixed captions and,
 * for each field, a label for numbers inside the picture and a label for names below it, kept in
 * m_numbers and m_names under the same index. setPerson then only fills, empties, shows or hides
 * these labels, so the widget can be reused for one person after another.
 */
#include "ui/SelfOthersWindowView.h"

#include "report/ReportText.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvel::ui {

namespace {

// Text is shown as typed, never as markup, and can be selected with the mouse. Pass wrap as false
// where a text has to stay on one line.
QLabel *textLabel(const QString &name, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(wrap);
    return label;
}

} // namespace

SelfOthersWindowView::SelfOthersWindowView(QWidget *parent)
    : QWidget(parent)
{
    using summary::WindowField;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);

    m_absence = textLabel(QStringLiteral("laWindowAbsence"), this);
    layout->addWidget(m_absence);

    m_picture = new QWidget(this);
    m_picture->setObjectName(QStringLiteral("windowPicture"));
    auto *grid = new QGridLayout(m_picture);
    grid->setContentsMargins(0, 0, 0, 0);
    // Without spacing the four frames touch and read as one window; row 0 and column 0 hold the
    // captions of the halves.
    grid->setSpacing(0);
    auto *selfLow = textLabel(QStringLiteral("laWindowSelfBelow"), m_picture);
    selfLow->setText(QStringLiteral("Самооценка ниже своей средней"));
    selfLow->setAlignment(Qt::AlignCenter);
    auto *selfHigh = textLabel(QStringLiteral("laWindowSelfAbove"), m_picture);
    selfHigh->setText(QStringLiteral("Самооценка на уровне своей средней или выше"));
    selfHigh->setAlignment(Qt::AlignCenter);
    auto *othersHigh = textLabel(QStringLiteral("laWindowOthersAbove"), m_picture);
    othersHigh->setText(QStringLiteral("Все оценивающие: на уровне своей средней или выше"));
    othersHigh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *othersLow = textLabel(QStringLiteral("laWindowOthersBelow"), m_picture);
    othersLow->setText(QStringLiteral("Все оценивающие: ниже своей средней"));
    othersLow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Off the fields' frames.
    othersHigh->setContentsMargins(0, 0, 8, 0);
    othersLow->setContentsMargins(0, 0, 8, 0);
    grid->addWidget(selfLow, 0, 1);
    grid->addWidget(selfHigh, 0, 2);
    grid->addWidget(othersHigh, 1, 0);
    grid->addWidget(othersLow, 2, 0);
    // The caption column gets two parts of the width and each field column three: of 800 pixels
    // about 200, 300 and 300, if the contents allow it.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 3);

    // Upper right the strengths both see, lower left what both see to develop.
    const struct
    {
        WindowField field;
        int row;
        int column;
        const char16_t *name;
    } places[] = { { WindowField::Underrated, 1, 1, u"Underrated" },
        { WindowField::KnownStrength, 1, 2, u"Strength" }, { WindowField::KnownWeakness, 2, 1, u"Weakness" },
        { WindowField::Overrated, 2, 2, u"Overrated" } };
    for (const auto &place : places) {
        auto *box = new QFrame(m_picture);
        // The labels inside extend this name, for example windowFieldStrengthName and
        // windowFieldStrengthNumbers.
        box->setObjectName(QStringLiteral("windowField") + QString::fromUtf16(place.name));
        box->setFrameShape(QFrame::Box);
        // Keeps a field without numbers from shrinking to its caption.
        box->setMinimumHeight(4 * fontMetrics().height());
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(6, 4, 6, 4);
        auto *caption = textLabel(box->objectName() + QStringLiteral("Name"), box, false);
        caption->setText(summary::windowFieldName(place.field));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        boxLayout->addWidget(caption);
        QLabel *numbers = textLabel(box->objectName() + QStringLiteral("Numbers"), box);
        QFont large = numbers->font();
        large.setPointSizeF(large.pointSizeF() * 1.3);
        numbers->setFont(large);
        numbers->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(numbers, 1);
        // Stored by field and not by place in the grid, so setPerson needs no knowledge of the
        // layout.
        m_numbers[index(place.field)] = numbers;
        grid->addWidget(box, place.row, place.column);
    }
    layout->addWidget(m_picture);

    m_basis = textLabel(QStringLiteral("laWindowBasis"), this);
    layout->addWidget(m_basis);
    // The order here is the order of the lines on screen; the object name carries the field's enum
    // value instead.
    for (const WindowField field : { WindowField::KnownStrength, WindowField::Overrated,
             WindowField::Underrated, WindowField::KnownWeakness }) {
        QLabel *names = textLabel(QStringLiteral("laWindowNames%1").arg(static_cast<int>(field)), this);
        m_names[index(field)] = names;
        layout->addWidget(names);
    }
    layout->addStretch(1);
    // Comes last because setPerson writes to every label made above; with no person it leaves the
    // view blank.
    setPerson(nullptr);
}

// A null person empties and hides everything. The person is only read during the call, no pointer
// to it is kept.
void SelfOthersWindowView::setPerson(const summary::PersonSummary *person)
{
    // A default window stands in for no person. Its available flag has to be false, because the
    // basis text below reads *person whenever the window is shown.
    const summary::SelfOthersWindow window
        = person ? summary::selfOthersWindow(*person) : summary::SelfOthersWindow();
    const bool shown = window.available;
    m_absence->setText(person ? report::windowAbsenceText(*person) : QString());
    // The absence line depends on its own text alone, while the picture, basis and names follow
    // the window's flag.
    m_absence->setVisible(!m_absence->text().isEmpty());
    m_picture->setVisible(shown);
    m_basis->setVisible(shown);
    m_basis->setText(shown ? report::windowBasisText(*person) : QString());
    // Goes through the fields by number, so the WindowField values must run from 0 to
    // WindowFieldCount - 1 without gaps.
    for (int f = 0; f < summary::WindowFieldCount; ++f) {
        const auto field = static_cast<summary::WindowField>(f);
        const std::vector<int> &competencies = window.field(field);
        m_numbers[index(field)]->setText(shown ? report::windowNumbersText(competencies) : QString());
        // The label shows bare numbers, so the field's name tells a screen reader what they belong
        // to.
        m_numbers[index(field)]->setAccessibleName(summary::windowFieldName(field));
        // Gives the field's name, a colon, the competencies' names and a full stop; the texts are
        // emptied when not shown, so nothing of the previous person stays behind.
        m_names[index(field)]->setText(shown ? summary::windowFieldName(field) + QStringLiteral(": ")
                    + report::windowNamesText(competencies) + u'.'
                                             : QString());
        m_names[index(field)]->setVisible(shown);
    }
}

} // namespace korvel::ui
