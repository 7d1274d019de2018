#pragma once

// "Photo verification panel properties": the filter of a photo-verification panel, the event kinds
// (a check list) and the direction. Its rules are TPVPanelDlgData; OK closes only with at least one
// kind checked. Main thread only.

#include "controller_pages/uPVPanelDlgData.h"

#include <QDialog>

class QRadioButton;
class TEvTypesList;

class TfmPVPanelDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPVPanelDlg(QWidget* AParent);

    // Set before showing; read after OK.
    TPVPanelDlgData& Data() { return m_oData; }

    TEvTypesList* lvEvents = nullptr;
    QRadioButton* rbAny = nullptr;
    QRadioButton* rbEntry = nullptr;
    QRadioButton* rbExit = nullptr;

    // OK: the direction read, the dialog accepted unless the check fails (its error is shown).
    void btnOkClick();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    TPVPanelDlgData m_oData;
};
