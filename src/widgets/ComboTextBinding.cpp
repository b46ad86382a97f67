/*
 * Keeps an editable combo box's text and a held text in step. Edits of the box go to the setter,
 * except while held_ is above zero, when the box changes its own text because of a model change or
 * showText.
 */
#include "widgets/ComboTextBinding.h"

namespace rz::widgets
{

ComboTextBinding::ComboTextBinding(QComboBox& box, QAbstractItemModel& model, Getter get,
                                   Setter set)
    : QObject(&box), box_(box), get_(std::move(get)), set_(std::move(set))
{
    using M = QAbstractItemModel;
    const auto hold = [this] { ++held_; };
    // Connected before the box's own connections, so these run first.
    connect(&model, &M::modelReset, this, hold);
    connect(&model, &M::dataChanged, this, hold);
    connect(&model, &M::rowsInserted, this, hold);
    connect(&model, &M::rowsRemoved, this, hold);
    connect(&model, &M::rowsMoved, this, hold);
    connect(&model, &M::layoutChanged, this, hold);
    box_.setModel(&model);
    connect(&model, &M::modelReset, this, &ComboTextBinding::released);
    connect(&model, &M::dataChanged, this, &ComboTextBinding::released);
    connect(&model, &M::rowsInserted, this, &ComboTextBinding::released);
    connect(&model, &M::rowsRemoved, this, &ComboTextBinding::released);
    connect(&model, &M::rowsMoved, this, &ComboTextBinding::released);
    connect(&model, &M::layoutChanged, this, &ComboTextBinding::released);
    connect(&box_, &QComboBox::editTextChanged, this, &ComboTextBinding::edited);
    showText(get_());
}

void ComboTextBinding::showText(const QString& text)
{
    if (box_.currentText() == text) return;
    ++held_;
    box_.setEditText(text);
    --held_;
}

void ComboTextBinding::edited(const QString& text)
{
    if (held_ == 0) set_(text);
}

void ComboTextBinding::released()
{
    // Only the last release puts the held text back, overwriting whatever item the box took.
    if (--held_ == 0) showText(get_());
}

} // namespace rz::widgets
