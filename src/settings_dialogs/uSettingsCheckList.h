#pragma once

// The check list of a settings page whose rows are dragged into another order: it shows the rows of
// a TSettingsCheckRows (fixed rows greyed and ticked) and hands the user's ticks and drops to the
// page, which decides and shows the rows again. Main thread only.

#include "settings_dialogs/uSettingsCheckRows.h"

#include <QListWidget>

#include <functional>

class TSettingsCheckList : public QListWidget
{
    Q_OBJECT
public:
    explicit TSettingsCheckList(QWidget* AParent);

    // Shows the rows, ACaption giving each value's caption, with row ASelect selected (-1: none).
    void ShowRows(const TSettingsCheckRows& ARows, const std::function<QString(int)>& ACaption, int ASelect = -1);

    // A tick the user changed.
    std::function<void(int ARow, bool AChecked)> OnTick;
    // A drag of row AFrom dropped on ARowUnderMouse (-1 below the rows); the page moves it.
    std::function<void(int AFrom, int ARowUnderMouse)> OnDrop;

protected:
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    const TSettingsCheckRows* m_pRows = nullptr;
};
