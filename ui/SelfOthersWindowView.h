#pragma once

#include "summary/Summary.h"

#include <QWidget>

#include <array>

class QLabel;

namespace korvel::ui {

// The window of self and others of one person: a 2 × 2 field of the
// competency numbers, self across and all the raters up and down, the four
// fields in words below; or the sentence why there is none.
class SelfOthersWindowView : public QWidget
{
    Q_OBJECT

public:
    explicit SelfOthersWindowView(QWidget *parent = nullptr);

    void setPerson(const summary::PersonSummary *person);

    QLabel *absenceLabel() const { return m_absence; }
    QLabel *basisLabel() const { return m_basis; }
    // The numbers shown in a field, and its list in words.
    QLabel *numbersLabel(summary::WindowField field) const { return m_numbers[index(field)]; }
    QLabel *namesLabel(summary::WindowField field) const { return m_names[index(field)]; }

private:
    static std::size_t index(summary::WindowField field) { return static_cast<std::size_t>(field); }

    QWidget *m_picture = nullptr;
    QLabel *m_absence = nullptr;
    QLabel *m_basis = nullptr;
    std::array<QLabel *, summary::WindowFieldCount> m_numbers {};
    std::array<QLabel *, summary::WindowFieldCount> m_names {};
};

} // namespace korvel::ui
