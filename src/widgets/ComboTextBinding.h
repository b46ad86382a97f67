#pragma once

#include <QAbstractItemModel>
#include <QComboBox>
#include <QObject>

#include <functional>

namespace rz::widgets
{

// Keeps the text of an editable combo box equal to a text held elsewhere,
// both ways. A combo box takes one of its items as its text whenever its
// item model is reset or edited; the binding keeps those passing texts from
// reaching the holder and puts the held text back afterwards.
class ComboTextBinding : public QObject
{
    Q_OBJECT
public:
    using Getter = std::function<QString()>;
    using Setter = std::function<void(const QString&)>;

    // Gives the box its model: the binding must see every model change both
    // before and after the box reacts to it.
    ComboTextBinding(QComboBox& box, QAbstractItemModel& model, Getter get, Setter set);

    // The held text has changed.
    void showText(const QString& text);

private:
    void edited(const QString& text);
    void released();

    QComboBox& box_;
    Getter get_;
    Setter set_;
    int held_ = 0;
};

} // namespace rz::widgets
