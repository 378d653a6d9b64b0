#pragma once

#include "chart/Canvas.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <vector>

namespace korvel::chart::test {

// Pen, brush and font as they stand when a drawing call is made. Starts
// unset (invalid colours, no font, NoPen), so a chart that relies on a canvas
// default instead of setting a value shows up.
struct CanvasState
{
    QColor penColor;
    int penWidth = -1;
    Qt::PenStyle penStyle = Qt::NoPen;
    QColor brushColor;
    QString fontName;
    int fontPoints = -1;
    QColor fontColor;
};

struct DrawCall
{
    enum Kind { FillRect, MoveTo, LineTo, TextOut };
    Kind kind;
    int x = 0, y = 0; // fillRect: left, top
    int right = 0, bottom = 0; // fillRect only
    QString text;
    CanvasState state;

    QPoint point() const { return { x, y }; }
};

// Keeps every drawing call with the state it was made in.
class RecordingCanvas : public Canvas
{
public:
    void setPenColor(QColor color) override { m_state.penColor = color; }
    void setPenWidth(int width) override { m_state.penWidth = width; }
    void setPenStyle(Qt::PenStyle style) override { m_state.penStyle = style; }
    void setBrushColor(QColor color) override { m_state.brushColor = color; }
    void setFontName(const QString &name) override { m_state.fontName = name; }
    void setFontSize(int points) override { m_state.fontPoints = points; }
    void setFontColor(QColor color) override { m_state.fontColor = color; }

    void fillRect(int left, int top, int right, int bottom) override
    {
        m_calls.push_back({ DrawCall::FillRect, left, top, right, bottom, {}, m_state });
    }
    void moveTo(int x, int y) override { m_calls.push_back({ DrawCall::MoveTo, x, y, 0, 0, {}, m_state }); }
    void lineTo(int x, int y) override { m_calls.push_back({ DrawCall::LineTo, x, y, 0, 0, {}, m_state }); }
    void textOut(int x, int y, const QString &text) override
    {
        m_calls.push_back({ DrawCall::TextOut, x, y, 0, 0, text, m_state });
    }

    const std::vector<DrawCall> &calls() const { return m_calls; }
    const CanvasState &state() const { return m_state; }

private:
    CanvasState m_state;
    std::vector<DrawCall> m_calls;
};

} // namespace korvel::chart::test
