#pragma once

#include <QLineEdit>

class QToolButton;

namespace rz::widgets
{

// One-line edit for a real number with an up/down button pair at its right
// edge, lower and upper limits, a step and a number of decimals. The value
// has no storage of its own: it is always what the text says.
class TCSpinEdit_F : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double MinValue_F READ MinValue_F WRITE SetMinValue_F)
    Q_PROPERTY(double MaxValue_F READ MaxValue_F WRITE SetMaxValue_F)
    Q_PROPERTY(double Incremant_F READ Incremant_F WRITE SetIncrement)
    Q_PROPERTY(double Value_F READ GetValue_F WRITE SetValue_F NOTIFY changed STORED false)
    Q_PROPERTY(int Sense READ Sense WRITE SetSense)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)

public:
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatIntervalMs = 100;
    static constexpr int kButtonWidth = 15;

    explicit TCSpinEdit_F(QWidget* parent = nullptr);

    double MinValue_F() const { return m_minValue; }
    void SetMinValue_F(double value) { m_minValue = value; }
    double MaxValue_F() const { return m_maxValue; }
    void SetMaxValue_F(double value) { m_maxValue = value; }
    double Incremant_F() const { return m_increment; }
    void SetIncrement(double value);
    int Sense() const { return m_sense; }
    void SetSense(int digits);
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool enabled) { m_editorEnabled = enabled; }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    // Parses the text; an empty or lone "-" text becomes "0", an invalid one
    // becomes the lower limit. Not clamped.
    double GetValue_F();
    // Clamps and shows the value.
    void SetValue_F(double value);
    // Clamping only; equal limits mean no limits.
    double CheckValue_F(double value) const;
    int GetMinHeightF() const;

    QToolButton* upButton() const { return m_upButton; }
    QToolButton* downButton() const { return m_downButton; }

    QSize minimumSizeHint() const override;

public slots:
    void UpClick();
    void DownClick();

signals:
    // The text changed, typed or set by SetValue_F or GetValue_F.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CMExitF();
    void WMSizeF();
    void SetEditRectF();
    bool acceptsKey(const QKeyEvent* event) const;

    double m_minValue = 0;
    double m_maxValue = 0;
    double m_increment = 0;
    int m_sense = 0;
    bool m_editorEnabled = true;
    bool m_autoSelect = true;
    QToolButton* m_upButton;
    QToolButton* m_downButton;
};

} // namespace rz::widgets
