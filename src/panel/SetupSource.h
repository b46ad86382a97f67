#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace rz::panel
{

// A file on the PC that carries a front-panel record: a setup file, or a
// PNG picture that keeps the record in its Setup text chunk. What the
// contents window shows and what the front-panel window offers to send,
// decided without a widget.
class SetupSource
{
    Q_DECLARE_TR_FUNCTIONS(rz::panel::SetupSource)
public:
    enum class Kind { SetupFile, Picture };

    // ".png" (any case) is a picture; anything else is read as a setup file.
    static Kind kindOf(const QString& path);
    // Whether a dropped file is one of the two kinds.
    static bool isCandidate(const QString& path);
    static SetupSource read(const QString& path);

    Kind kind = Kind::SetupFile;
    QString name; // the file's name, without its folder
    // A setup file: its first 205 bytes, so a longer file shows as such; a
    // picture: the record its chunk keeps (always 204 bytes when readable).
    QByteArray bytes;
    // Why the file shows nothing: unreadable, no PNG, no record kept, a
    // record of another size. Empty when readable.
    QString fault;

    bool readable() const { return fault.isEmpty(); }
    // The record to send: readable and exactly 204 bytes; empty otherwise.
    QByteArray record() const;
    // Why nothing can be sent (also a setup file not 204 bytes long); empty
    // when record() has it.
    QString sendFault() const;
    // The question asked before the record goes to the instrument.
    QString sendQuestion() const;
};

} // namespace rz::panel
