#pragma once

#include "summary/Summary.h"

#include <QString>
#include <QWidget>

#include <array>

namespace korvel::ui {

// The ratings of one competency by one group as 13 small bars, one for each
// position of the scale, the count above each: how far the raters agree.
class DistributionView : public QWidget
{
    Q_OBJECT

public:
    explicit DistributionView(QWidget *parent = nullptr);

    // title names the competency and the group; figures empty: nothing shown.
    void setFigures(const QString &title, const summary::CompetencyFigures *figures);
    void clear() { setFigures({}, nullptr); }

    const QString &title() const { return m_title; }
    bool hasFigures() const { return m_shown; }
    const std::array<quint32, model::ScalePositionCount> &counts() const { return m_counts; }
    // The title, the counts and the agreement in words, as a reader hears it.
    QString description() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_agreement;
    bool m_shown = false;
    std::array<quint32, model::ScalePositionCount> m_counts {};
};

} // namespace korvel::ui
