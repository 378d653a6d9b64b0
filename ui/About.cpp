#include "ui/About.h"

#include "ui/AccessCode.h"
#include "ui/Fonts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace korvel::ui {

namespace {

// The code field echoes a blank for every character: nothing legible, yet the
// caret still moves, so the user sees that keys register.
class BlankEchoStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u' ';
        // Some platforms show the last typed character for a moment.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const QColor AcceptedTitleColor(255, 0, 0);

QLabel *fixedLabel(const QString &text, const QRect &geometry, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(alignment);
    label->setGeometry(geometry);
    return label;
}

} // namespace

ShadowLabel::ShadowLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{ }

void ShadowLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void ShadowLabel::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void ShadowLabel::paintEvent(QPaintEvent *)
{
    // Unset colours follow the palette: window text on a button-highlight
    // shadow, as a raised title is drawn.
    const QColor text = m_textColor.isValid() ? m_textColor : palette().color(QPalette::WindowText);
    const QColor shadow = m_shadowColor.isValid() ? m_shadowColor : palette().color(QPalette::Light);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(shadow);
    painter.drawText(area.translated(1, 1), flags, m_text);
    painter.setPen(text);
    painter.drawText(area, flags, m_text);
}

TAboutBox::TAboutBox(const QString &viewerAccessCode, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_acceptedCodes(acceptedAccessCodes(viewerAccessCode))
{
    setWindowTitle(QStringLiteral("About"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(298, 225);
    setModal(false);

    // Made first so that it heads the tab order and has the focus on showing.
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 196, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    Panel2 = new QFrame(this);
    Panel2->setGeometry(8, 8, 281, 185);
    Panel2->setFrameStyle(QFrame::Box | QFrame::Sunken);

    AppIcon = new QLabel(Panel2);
    AppIcon->setPixmap(QPixmap(QStringLiteral(":/MAINICON")));
    AppIcon->setGeometry(12, 8, 32, 32);

    WebLabel = new ShadowLabel(QStringLiteral("KORVEL-360 градусов"), Panel2);
    QFont titleFont = font();
    titleFont.setBold(true);
    WebLabel->setFont(titleFont);
    WebLabel->setGeometry(56, 10, 185, 15);

    Label3 = new QLabel(QStringLiteral("Методика для оценки \nуровня эффективности менеджеров ZAR"), Panel2);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Centred on the designed 209 pixels; a substitute face a little wider
    // than the design's widens it evenly instead of cutting the line.
    const QSize label3Text = Label3->sizeHint();
    const int label3Width = std::max(209, label3Text.width());
    Label3->setGeometry(53 - (label3Width - 209) / 2, 28, label3Width, label3Text.height());

    Label1 = new QLabel(QStringLiteral(" Version 2.01"), Panel2);
    Label1->move(13, 76);
    Label1->adjustSize();

    MaskEdit1 = new QLineEdit(Panel2);
    MaskEdit1->setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    // The field owns its style, so the style outlives the field's own teardown.
    auto *echoStyle = new BlankEchoStyle;
    echoStyle->setParent(MaskEdit1);
    MaskEdit1->setStyle(echoStyle);
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->setGeometry(204, 72, 65, 24);

    Bevel1 = new QFrame(Panel2);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(5, 120, 271, 2);

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    Label4 = fixedLabel(QStringLiteral("Contact points are: "), QRect(16, 128, 250, 13), centred, Panel2);
    Label5 = fixedLabel(
        QStringLiteral("Отдел по работе с персоналом"), QRect(16, 147, 250, 13), centred, Panel2);
    Label6 = fixedLabel(QStringLiteral("hr@korvel360.example"), QRect(8, 164, 250, 13), centred, Panel2);

    setTabOrder(OKButton, MaskEdit1);
    OKButton->setFocus();
}

void TAboutBox::showAbout()
{
    if (!isVisible()) {
        const QWidget *owner = parentWidget() ? parentWidget() : this;
        // The client area, not the frame: a window manager adds the frame
        // only after the first showing.
        if (const QScreen *screen = owner->screen()) {
            QRect client(QPoint(), size());
            client.moveCenter(screen->geometry().center());
            setGeometry(client);
        }
        show();
        // Showing gives the field back its focus as if tabbed into, which
        // selects all: one marked cell per character would tell the code's
        // length.
        MaskEdit1->deselect();
        MaskEdit1->end(false);
    } else {
        raise();
    }
    activateWindow();
}

bool TAboutBox::titleIsRed() const
{
    return WebLabel->textColor() == AcceptedTitleColor;
}

void TAboutBox::OKButtonClick()
{
    const QString typed = MaskEdit1->text();
    if (m_acceptedCodes.contains(typed, Qt::CaseSensitive)) {
        WebLabel->setTextColor(AcceptedTitleColor);
        Q_EMIT codeAccepted();
    }
    hide();
    Q_EMIT okFinished();
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // The box has no cancel button; Esc must not close it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::closeEvent(QCloseEvent *event)
{
    // The caption's close button only hides the box; QDialog would reject it
    // and report a result nobody asked for.
    event->accept();
}

void TAboutBox::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Hand the keyboard back to the main window; with no window manager
    // (a kiosk) nobody else would, and the menu's keys would go nowhere.
    QWidget *owner = parentWidget();
    if (!event->spontaneous() && owner && owner->isVisible())
        owner->window()->activateWindow();
}

} // namespace korvel::ui
