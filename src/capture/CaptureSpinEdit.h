#pragma once

#include <QSpinBox>

namespace rz::capture
{

// The two number fields of the capture page: only digits and backspace are
// typed in (seven characters at most), and every change of the text is
// settled at once on a value within the limits, shown as plain decimal.
class CaptureSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit CaptureSpinEdit(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textEdited(const QString& text);
};

} // namespace rz::capture
