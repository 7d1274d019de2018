#pragma once

// The objects the drop-down boxes of the facility dialogs carry in their items' data. Main thread only.

#include <QComboBox>
#include <QVariant>

// The object of the box's current item; null for none (or "<None>").
template <class T> T* ComboItemObject(const QComboBox* ABox)
{
    return ABox->currentIndex() < 0 ? nullptr : static_cast<T*>(ABox->currentData().value<void*>());
}

// Makes the item of AObj current; the first item when no item carries it.
template <class T> void SelectComboObject(QComboBox* ABox, const T* AObj)
{
    const int n = ABox->findData(QVariant::fromValue(const_cast<void*>(static_cast<const void*>(AObj))));
    ABox->setCurrentIndex(n < 0 ? 0 : n);
}
