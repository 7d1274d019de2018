#pragma once

// Sub-page 3 of a facility tab ("Keys"): the facility's keys in a table (TFacKeyViewData), added and
// edited through the key dialog, deleted, their flags toggled in the cells and their descriptions
// edited in place, exchanged through the clipboard (facility keys, and controller keys pasted as
// facility keys), searched and sorted, with jumps to a key's holder, department and access right; in
// reader mode the cards of the desk reader search, add, remove or update keys; the keys are imported
// from and exported to CSV files, workbooks and the BaseQ7T key base (also files dropped on the
// table). Main thread only.

#include "facility_pages/uFacFilePage.h"
#include "facility_pages/uFacKeyFiles.h"
#include "facility_pages/uFacKeyViewData.h"
#include "ui_kit/uCardTaker.h"

#include <memory>
#include <vector>

class TImageList;

class TfmFacKeysPg : public TFacRecordPage<TFacFilePage, TFacKeyViewData, TFacKey>, public ICardTaker
{
    Q_OBJECT
public:
    explicit TfmFacKeysPg(TfmFacilityPg& AOwner);
    ~TfmFacKeysPg() override;

    // IFacilityTab
    void OnAppSettingsChange() override;
    void FacUpdate(TFacUFlags AUpdates) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;
    // ICardTaker
    bool PmInsertCard(const TCardNum& ACard) override;

    TFacKeyViewData& KeyViewData() const { return *m_oViewData; }
    TFacility& Facility() const;
    TFacKey* FocusKey() const { return FocusRec(); }

    bool DoAddItem() override;
    bool DoChangeItem() override;
    bool DoDeleteItem(bool AForce) override;
    bool DoClear(bool AForce) override;
    void EditCopy() override;
    void EditCut() override;
    void EditPaste() override;
    bool CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers) override;

    using TFacFilePage::DoExport;
    // The generic import of several files (AKind undefined: the kind and the file the settings keep);
    // AClear leaves exactly the keys the files name. True when the files were read.
    bool DoImport(TFacKeyImportKind AKind, bool AClear);
    // The generic export (AKind undefined: the kind and the file the settings keep); true when written.
    bool DoExport(TFacKeyExportKind AKind);
    // The spreadsheet applications the page counts with (the desktop's unless a test sets others).
    void SetSheetApps(const TSheetApps& AApps);

    QAction* actImportFromBaseQ7tDB = nullptr;
    QAction* actExportToBaseQ7tDB = nullptr;

protected:
    int SortValue() const override;
    void SetSortValue(int AValue) override;
    void SetSortColumn(int AColId) override;
    int SelectedCount() const override;
    const TFacOwnList<TFacKey>& RecList() const override;
    TFacKey* RowRec(int ARow) const override;
    int RecRow(const TFacKey* ARec) const override;
    void ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear) override;
    void ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns) override;
    // A dropped workbook only to an installed application's reader; a ".dbf" to the key base's.
    TFacTableFile DroppedFileKind(const QString& AFileName) const override;
    // The item of the format the settings keep.
    QAction* DefaultFileAction(bool AImport) const override;

private:
    void CreateMenu();
    void CreateFileActions();
    void CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo);
    void ShowCardKey(const struct TFacKeyCardResult& AResult);

    std::unique_ptr<TImageList> m_oImages;
    TSheetApps m_oApps;
};
