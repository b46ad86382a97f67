#pragma once

#include <QComboBox>

// A choice made in a list by the user: position, then the change event.
inline void choose(QComboBox* box, int position)
{
    box->setCurrentIndex(position);
    emit box->activated(position);
}
