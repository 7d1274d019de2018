#pragma once

// "History" of the settings dialog: what is loaded at start and saved at exit, as groups of rows
// with check images ("Load", "Save", or the option's own in "Parameter"); only a click on an image
// changes anything. The rules are TSHistoryPgData's. Main thread only.

#include "settings_dialogs/uSHistoryPgData.h"
#include "settings_dialogs/uSettingsPage.h"

#include <QIcon>

class QTreeWidget;
class QTreeWidgetItem;

class TfmSHistoryPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSHistoryPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    // Every change is stored at once: saving has nothing to do.
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 234; }

    // The row of the entry with id AId, null when the list has none.
    QTreeWidgetItem* RowOf(int AId) const;
    // Where the check image of AColumn in AItem's row is drawn (viewport coordinates).
    QRect ImageRect(QTreeWidgetItem* AItem, int AColumn) const;

    QTreeWidget* lvHistory = nullptr;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void InitHistoryList();
    void UpdateHistoryCheckBoxes();

    TSHistoryPgData m_oData;
    QIcon m_aCheck[2];
};
