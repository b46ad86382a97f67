/*
 * Converts between spin-edit values and their text. Formatting rounds once, on the shortest
 * decimal digits of the value, which shortestDecimal supplies. Parsing goes through the locale
 * with group separators refused. Clamping and key filtering are plain checks.
 */
#include "values/SpinValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace rz::values
{

namespace
{

constexpr int kSignificantDigits = 4;

// Shortest decimal digits of |value| and the power of ten of the first digit.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// Without a precision, to_chars in scientific form gives the shortest digits that read back as the
// same double: 12.345 gives "1.2345e+01", so digits "12345" and exponent 1.
Decimal shortestDecimal(double magnitude)
{
    char buf[64];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view text(buf, result.ptr);
    const auto e = text.find('e');
    Decimal d;
    for (char ch : text.substr(0, e))
        if (ch != '.') d.digits.push_back(ch);
    const std::string_view exp = text.substr(e + 1);
    // from_chars takes no leading plus, so the plus is skipped; a minus is read as part of the
    // number.
    std::from_chars(exp.data() + (exp.front() == '+' ? 1 : 0), exp.data() + exp.size(), d.exponent);
    return d;
}

} // namespace

QString formatSpinValue(double value, int sense, const QLocale& locale)
{
    if (!std::isfinite(value)) return QString::number(value);
    sense = std::max(sense, 0);

    // One rounding, at whichever comes first: the fourth significant digit or
    // the last shown decimal.
    const Decimal d = shortestDecimal(std::fabs(value));
    const int integerDigits = d.exponent + 1;
    // keep counts the digits before the rounding point. For 12.345 with sense 2, integerDigits is
    // 2 and keep is 4, so mantissa is 1234. The fifth digit, 5, rounds it to 1235 at scale -2,
    // giving "12.35".
    const int keep = std::min(kSignificantDigits, integerDigits + sense);
    long long mantissa = 0;
    // keep 0 still rounds on the first digit: 0.006 with sense 2 gives mantissa 1 at scale -2, so
    // "0.01". A negative keep leaves 0.
    if (value != 0 && keep >= 0) {
        for (int i = 0; i < keep; ++i)
            mantissa = mantissa * 10 + (i < int(d.digits.size()) ? d.digits[i] - '0' : 0);
        if (keep < int(d.digits.size()) && d.digits[keep] >= '5') ++mantissa;
    }
    // mantissa x 10^scale is the shown value; scale >= -sense.
    const int scale = mantissa == 0 ? -sense : integerDigits - keep;

    QString digits = QString::number(mantissa);
    if (scale >= 0)
        digits.append(QString(scale, u'0'));
    else if (digits.size() <= -scale)
        digits.prepend(QString(-scale - digits.size() + 1, u'0'));
    const qsizetype fractionDigits = std::max(0, -scale);
    QString text = digits.left(digits.size() - fractionDigits);
    if (sense > 0) {
        QString fraction = digits.right(fractionDigits);
        fraction.append(QString(sense - fraction.size(), u'0'));
        text += locale.decimalPoint() + fraction;
    }
    if (value < 0 && mantissa != 0) text.prepend(locale.negativeSign());
    return text;
}

std::optional<double> parseSpinValue(const QString& text, const QLocale& locale)
{
    QLocale strict(locale);
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double clampSpinValue(double value, double minimum, double maximum)
{
    if (maximum == minimum) return value;
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

bool isSpinEditChar(QChar c, const QLocale& locale)
{
    const char16_t u = c.unicode();
    // Carriage return and line feed are refused before the general control-character rule lets the
    // rest, such as Backspace, through.
    if (u == u'\r' || u == u'\n') return false;
    if (u < 0x20 || u == 0x7f) return true;
    if ((u >= u'0' && u <= u'9') || u == u'+' || u == u'-') return true;
    const QString s(c);
    return s == locale.decimalPoint() || s == locale.negativeSign() || s == locale.positiveSign();
}

} // namespace rz::values
