#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel::ui {

// A text with a one-pixel shadow to its lower right, for the About box's
// title.
class ShadowLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ShadowLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_textColor;
    QColor m_shadowColor;
};

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(const QString &viewerAccessCode, QWidget *parent = nullptr);

    // Command 1025: one box, not modal, keeping what its code field holds.
    void showAbout();
    bool titleIsRed() const;

    QFrame *Panel2 = nullptr;
    QLabel *AppIcon = nullptr;
    ShadowLabel *WebLabel = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *MaskEdit1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QPushButton *OKButton = nullptr;

public Q_SLOTS:
    void OKButtonClick();

Q_SIGNALS:
    // Emitted by OKButtonClick after the title turned red; the main window
    // switches viewerMode on.
    void codeAccepted();
    // Emitted last by OKButtonClick, after the box was hidden; the main window
    // offers "Open" or the choice of form.
    void okFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QStringList m_acceptedCodes;
};

} // namespace korvel::ui
