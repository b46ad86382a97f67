/*
 * Holds a run's variables in the order they were defined. Lookups scan from the front, so when a
 * name is defined twice its first value is the one returned.
 */
#include "autorun/ScriptVariables.h"

namespace rz::autorun
{

ScriptVariables::Result ScriptVariables::define(const QByteArray& name, const QByteArray& value)
{
    if (entries_.size() >= FieldSize::variables) return Result::TableFull;
    if (name.size() > FieldSize::varName) return Result::NameTooLong;
    if (value.size() > FieldSize::varValue) return Result::ValueTooLong;
    entries_.append({name, value});
    return Result::Defined;
}

QByteArray ScriptVariables::valueOf(const QByteArray& text) const
{
    for (const Entry& e : entries_)
        if (e.name == text) return e.value.isNull() ? QByteArray("") : e.value;
    return {};
}

} // namespace rz::autorun
