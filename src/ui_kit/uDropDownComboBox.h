#pragma once

// A combo box that tells its owner when its list is about to drop down (to fill the list first).

#include <QComboBox>

#include <functional>

class TDropDownComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    std::function<void()> OnDropDown;

    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};
