/*
 * Holds the address dialog's state apart from its widgets. SetClick loads the main window's
 * address list and box text through open, runs the dialog through the given callback, and then
 * applies the outcome to the connection. While the dialog is up, the click handlers edit entries_
 * and the selection, and set chosenAddress_ and confirmed_; the signals tell the dialog what to
 * redraw. SetupBottonClick or CancelBtnClick must run before showModal returns, because SetClick
 * reads what they leave. AddressDropDown is static and works only on the main window's model.
 */
#include "dialogs/AddressBook.h"

#include "discovery/AddressRange.h"
#include "link/Connection.h"
#include "link/Identity.h"
#include "link/Operator.h"

#include <QStringListModel>

namespace rz::dialogs
{

AddressBook::AddressBook(link::Operator& op, QObject* parent) : QObject(parent), op_(op) {}

void AddressBook::setSelectedRow(int row)
{
    // Any row outside the list, including a stale one after deletions, is taken as no selection.
    select(row >= 0 && row < entries_.size() ? row : noRow);
}

void AddressBook::select(int row)
{
    // An equal row emits nothing, which also ends the round trip from the list widget back here.
    if (row == selectedRow_) return;
    selectedRow_ = row;
    emit selectedRowChanged(row);
}

void AddressBook::setNewAddress(const QString& text)
{
    if (text == newAddress_) return;
    newAddress_ = text;
    emit newAddressChanged(text);
}

bool AddressBook::SetClick(const link::LinkFlags& flags, QStringListModel& addressItems,
                           link::Connection& connection, const std::function<void()>& showModal)
{
    // Nothing changes while the link is busy; every later path returns true.
    if (!flags.linkIdle) return false;
    connected_.reset();
    quint32 ip = 0;
    // The connected instrument is recorded only when the peer address is dotted IPv4; otherwise
    // connected_ stays empty after the reset above.
    if (flags.connected && discovery::parseIPv4(connection.peerAddress(), &ip)) {
        discovery::Finding f;
        f.ip = ip;
        f.address = connection.peerAddress();
        f.identified = true;
        f.model = connection.model();
        f.serialNo = connection.serialNo();
        f.version = connection.version();
        f.olderCommandSet = link::Identity::isOldFirmware(f.version);
        connected_ = f;
    }
    open(addressItems.stringList(), connection.address());
    showModal();
    // Additions and deletions stand even after a cancel.
    addressItems.setStringList(entries_);
    const QString connectedTo = connection.connectedAddress();
    // A cancel leaves chosenAddress_ at the address box's old text, so setting it changes nothing.
    // The same holds when nothing is connected or when the choice is the instrument already
    // connected.
    if (!confirmed_ || connectedTo.isEmpty() || chosenAddress_ == connectedTo) {
        connection.setAddress(chosenAddress_);
        return true;
    }
    // Every command goes to the instrument connected, so the address box
    // names another only once the link has moved there.
    if (!connection.mayConnect()) {
        op_.beep();
        connection.setAddress(connectedTo);
        return true;
    }
    // No is the default, so Enter keeps the present connection.
    const bool move = op_.askYesNo(
        tr("%1 に接続しますか？\n%2 との接続は切断されます。").arg(chosenAddress_, connectedTo),
        tr("IPアドレス設定"), link::Operator::DefaultButton::No);
    connection.setAddress(move ? chosenAddress_ : connectedTo);
    if (move) connection.ConnectClick();
    return true;
}

void AddressBook::open(const QStringList& items, const QString& addressText)
{
    currentAddress_ = addressText;
    confirmed_ = false;
    entries_ = items;
    // Cleared without a signal, so entriesChanged redraws with no selection; select below then
    // emits the match, if any.
    selectedRow_ = noRow;
    emit entriesChanged();
    // The entry the box shows, found as the list box finds a string: letter
    // case aside.
    for (int row = 0; row < items.size(); ++row)
        if (items.at(row).compare(addressText, Qt::CaseInsensitive) == 0) {
            select(row);
            return;
        }
}

void AddressBook::AddClick()
{
    const QString address = newAddress_;
    // The duplicate test respects letter case, unlike the match in open, so an entry that differs
    // only in case can be added.
    if (address.isEmpty() || entries_.contains(address, Qt::CaseSensitive)) {
        op_.message(tr("IPアドレスの追加ができません。"), QStringLiteral("Error"));
        return;
    }
    entries_.append(address);
    emit entriesChanged();
    // The new entry is selected and the typed text emptied, which clears Edit1 through
    // newAddressChanged.
    select(int(entries_.size()) - 1);
    setNewAddress(QString());
}

void AddressBook::addFound(const QString& address)
{
    if (address.isEmpty()) return;
    // An address already listed, matched with letter case, is only selected.
    const qsizetype row = entries_.indexOf(address);
    if (row >= 0) {
        select(int(row));
        return;
    }
    entries_.append(address);
    emit entriesChanged();
    select(int(entries_.size()) - 1);
}

void AddressBook::Delete1Click()
{
    if (selectedRow_ == noRow) return;
    if (entries_.at(selectedRow_) == currentAddress_) currentAddress_ = entries_.constFirst();
    entries_.removeAt(selectedRow_);
    // Reset before the signal so that select(0) below still emits when the deleted row was 0;
    // otherwise its equal-row check would swallow it.
    selectedRow_ = noRow;
    emit entriesChanged();
    select(entries_.isEmpty() ? noRow : 0);
}

void AddressBook::SetupBottonClick()
{
    // With nothing picked, the address stays what it was.
    chosenAddress_ = selectedRow_ == noRow ? currentAddress_ : entries_.at(selectedRow_);
    confirmed_ = true;
}

void AddressBook::CancelBtnClick()
{
    chosenAddress_ = currentAddress_;
    confirmed_ = false;
}

void AddressBook::AddressDropDown(const link::LinkFlags& flags, QStringListModel& addressItems,
                                  const QString& addressText)
{
    // Works on the main window's model directly and only while the link is idle; empty or already
    // listed text is left out.
    if (!flags.linkIdle || addressText.isEmpty()) return;
    if (addressItems.stringList().contains(addressText, Qt::CaseSensitive)) return;
    const int row = addressItems.rowCount();
    addressItems.insertRows(row, 1);
    addressItems.setData(addressItems.index(row), addressText);
}

} // namespace rz::dialogs
