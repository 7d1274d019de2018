#pragma once

// "Fonts" of the settings dialog: the font elements as a tree with their state, font and size, and
// under it the controls that edit the selected elements together (mixed values shown unticked or
// grey). The controls follow the selection when the program next goes idle, which also carries a
// size typed but not yet chosen into the elements left. The rules are TSFontsPgData's. Main thread
// only.

#include "settings_dialogs/uSFontsPgData.h"
#include "settings_dialogs/uSettingsPage.h"

#include <QIcon>

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TfmSFontsPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSFontsPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 224; }

    // What the page does when the program goes idle: the controls follow a changed selection (after
    // what they hold was applied to the elements left) and the columns fit their contents.
    void IdleStep();
    QTreeWidgetItem* RowOf(TAppFontElementId AId) const;
    // Where the check image of the row's "Enabled" column is drawn (viewport coordinates).
    QRect EnabledImageRect(QTreeWidgetItem* AItem) const;

    QTreeWidget* lvFonts = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QLabel* labFontName = nullptr;
    QCheckBox* chkFontName = nullptr;
    QComboBox* cbFontName = nullptr;
    QLabel* labFontSize = nullptr;
    QCheckBox* chkFontSize = nullptr;
    QComboBox* cbFontSize = nullptr;
    QLabel* stSample = nullptr;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void FillList();
    void FillFontNames();
    void UpdateRow(TAppFontElementId AId);
    void UpdateAllRows();
    int EnabledState() const;
    std::vector<TAppFontElementId> SelectedIds() const;
    void ShowSelection(const TSFontsPgData::TSelection& ASel);
    void UpdateEnables();
    void ApplyControls();
    void SetSample(const QString& AName, int ASize);

    TSFontsPgData m_oData;
    QIcon m_aCheck[2];
    bool m_fSelChange = false;
    bool m_fUpdateLVSize = false;
};
