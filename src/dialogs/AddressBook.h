#pragma once

#include "discovery/Finding.h"
#include "link/LinkFlags.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QStringListModel;

namespace rz::link
{
class Connection;
class Operator;
} // namespace rz::link

namespace rz::dialogs
{

// What the address dialog decides: its copy of the address list, the
// selected entry, the address being typed, and the two addresses it keeps
// from one showing to the next.
class AddressBook : public QObject
{
    Q_OBJECT
public:
    static constexpr int noRow = -1;

    explicit AddressBook(link::Operator& op, QObject* parent = nullptr);

    // The dialog's copy of the address list (ListBox1).
    QStringList entries() const { return entries_; }
    int selectedRow() const { return selectedRow_; }
    // The operator picked an entry (noRow: none).
    void setSelectedRow(int row);
    // The text of Edit1.
    QString newAddress() const { return newAddress_; }
    void setNewAddress(const QString& text);

    // "設定" in the connection menu. Refused (false) while a receive is being
    // handled; otherwise the list and the address text go in, `showModal`
    // runs the dialog, and the edited list and the result come back whether
    // the dialog was confirmed or cancelled. An address set while connected
    // elsewhere is connected to only when the operator says so; otherwise
    // the address box keeps the address connected.
    bool SetClick(const link::LinkFlags& flags, QStringListModel& addressItems,
                  link::Connection& connection, const std::function<void()>& showModal);
    // The dialog opens on this list and address box text.
    void open(const QStringList& items, const QString& addressText);

    // The address box's text when the dialog was opened.
    QString currentAddress() const { return currentAddress_; }
    // The instrument the program was connected to when the dialog was
    // opened, as it identified itself; none when not connected.
    std::optional<discovery::Finding> connectedInstrument() const { return connected_; }

    void AddClick();
    // An address picked in the search window joins the list (once) and is
    // selected.
    void addFound(const QString& address);
    void Delete1Click();
    void SetupBottonClick();
    // Also the close box and Escape: every way out but "設定" is a cancel.
    void CancelBtnClick();

    // The address box is about to drop its list down: a typed address joins
    // the list, once.
    static void AddressDropDown(const link::LinkFlags& flags, QStringListModel& addressItems,
                                const QString& addressText);

signals:
    void entriesChanged();
    void selectedRowChanged(int row);
    void newAddressChanged(const QString& text);

private:
    void select(int row);

    link::Operator& op_;
    // The address box's text when the dialog was last opened: a cancel's result.
    QString currentAddress_;
    // What the main window takes over when the dialog closes.
    QString chosenAddress_;
    // "設定" closed the dialog this time.
    bool confirmed_ = false;
    QStringList entries_;
    int selectedRow_ = noRow;
    QString newAddress_;
    std::optional<discovery::Finding> connected_;
};

} // namespace rz::dialogs
