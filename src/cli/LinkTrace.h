#pragma once

#include "cli/Console.h"
#include "link/Session.h"

#include <QObject>

namespace rz::cli
{

// --trace: every piece sent and every receive on standard error, with the
// time of day. Printable runs show as quoted text, other bytes as hex, and
// bitmap data only by its length.
class LinkTrace : public QObject
{
    Q_OBJECT
public:
    LinkTrace(link::Session& session, Console& console, QObject* parent = nullptr);

    // "6 bytes: "*IDN?" 0a"
    static QString describe(const QByteArray& bytes);

private:
    void line(char direction, const QString& text);

    link::Session& s_;
    Console& console_;
};

} // namespace rz::cli
