#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

#include <optional>

// Text rules of the floating-point spin edit, kept apart from the widget so
// they can be checked without one.
namespace rz::values
{

// `sense` digits after the decimal point, the value rounded to at most four
// significant digits (further digits show as zeros). Halves round away from
// zero on the shortest decimal form of the value, so 12.345 gives "12.35".
// A value that rounds to zero has no minus sign.
QString formatSpinValue(double value, int sense, const QLocale& locale);

// The number the text holds, or nothing when the text is not a finite number.
std::optional<double> parseSpinValue(const QString& text, const QLocale& locale);

// `value` kept within [minimum, maximum]; equal limits mean no limits.
double clampSpinValue(double value, double minimum, double maximum);

// Whether a typed character may reach the edit box: digits, signs, the
// locale's decimal separator and control characters other than Enter.
bool isSpinEditChar(QChar c, const QLocale& locale);

} // namespace rz::values
