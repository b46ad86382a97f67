#pragma once

#include "autorun/ScriptText.h"

#include <QByteArray>
#include <QList>

namespace rz::autorun
{

// The "%NAME=value" table of a run: at most 20 entries, names of at most 10
// and values of at most 29 characters.
class ScriptVariables
{
public:
    enum class Result { Defined, TableFull, NameTooLong, ValueTooLong };

    Result define(const QByteArray& name, const QByteArray& value);
    // The value of the first entry whose name equals text exactly; null when
    // there is none.
    QByteArray valueOf(const QByteArray& text) const;
    int count() const { return static_cast<int>(entries_.size()); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        QByteArray name;
        QByteArray value;
    };
    QList<Entry> entries_;
};

} // namespace rz::autorun
