#pragma once

#include "link/Session.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/StoreListing.h"

#include <QObject>

#include <functional>

namespace rz::setupfiles
{

// Recall, save and delete of setup files on the instrument, by name under
// the newer command set and by number under the older one.
class SetupFileOps : public QObject
{
    Q_OBJECT
public:
    SetupFileOps(link::Session& session, StoreListing& listing, QObject* parent = nullptr);

    // Pop-up menu of the file list.
    void Set_RecallClick();
    void OverWriteClick();
    void NewClick();
    // "削除": asks first, naming the file; No (the default) changes nothing.
    // Refused (a beep) with the older command set, which cannot delete.
    void Delete1Click();

    // ":SRAM:STUP:NAME " for the root and "Internal", ":CARD:STUP:NAME " else.
    void sendStorePrefix();
    QByteArray storePrefix() const;
    // The name-addressed commands go out in pieces with fixed pauses
    // between them; `then` runs once the last piece and pause are done (not
    // when the link is lost meanwhile).
    void recallByName(const QString& name, std::function<void()> then = {});
    void saveByNumber(const QString& name);
    void saveByName(const QString& name);
    // Acts on transferTarget; the sort and the rename set it themselves.
    void deleteByName(std::function<void()> then = {});

    // The name field of a name-addressed command: the first `width`
    // characters, NUL-padded.
    static QByteArray nameField(const QString& name, int width);

    // Whether a new or replaced file may go to the selected store under
    // `name`: the name rule (a message when broken), then, when the list
    // shows the name, the question to replace it (No by default).
    bool mayReplace(const QString& name, bool numbered, const QString& caption);
    static QString replaceQuestion(const QString& listedName);
    static QString nameFaultText(SetupNameFault fault, const QString& name);

    static constexpr int namePauseMs = 50;
    static constexpr int recallPauseMs = 100;
    static constexpr int deletePauseMs = 100;

private:
    link::Session& s_;
    StoreListing& listing_;
};

} // namespace rz::setupfiles
