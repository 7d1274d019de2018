#pragma once

// "Key number format properties": the editor of one key format of a list, the thin widget over
// TKeyFormatDlgData. It takes desk-reader cards as its test number while "Q-5 USB" is ticked.
// Main thread only.

#include "settings_dialogs/uKeyFormatDlgData.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uDeskRdInput.h"

#include <QDialog>

#include <array>
#include <memory>

class IPageHost;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TImageList;
class TToolEdit;

class TfmKeyFormatDlg : public QDialog, public ICardTaker
{
    Q_OBJECT
public:
    // AList: the list the format belongs to; AIdx: the format to change, -1 for a new one; ATestNum:
    // the test number. AReader may be null (no desk reader to offer).
    TfmKeyFormatDlg(IPageHost& AHost, IDeskRdHost* AReader, TKeyFormatList& AList, int AIdx, const TKeyNum& ATestNum,
                    QWidget* AParent = nullptr);
    ~TfmKeyFormatDlg() override;

    TKeyFormatDlgData& Data() { return m_oData; }
    const TDeskRdInput& DeskRdInput() const { return m_oReader; }
    bool PmInsertCard(const TCardNum& ACard) override;
    // "Apply" and "OK": true when the format was written into the list.
    bool Apply();

    QLineEdit* edtTitle = nullptr;
    QLineEdit* edtValidChars = nullptr;
    QGroupBox* grFormat = nullptr;
    QGroupBox* grFLong = nullptr;
    QGroupBox* grFShort = nullptr;
    QGroupBox* grParse = nullptr;
    QGroupBox* grPLong = nullptr;
    QGroupBox* grPShort = nullptr;
    QLineEdit* edtFPattern6 = nullptr;
    QLineEdit* edtFParams6 = nullptr;
    QLineEdit* edtFPattern3 = nullptr;
    QLineEdit* edtFParams3 = nullptr;
    QPlainTextEdit* edtPPattern6 = nullptr;
    QPlainTextEdit* edtPParams6 = nullptr;
    QPlainTextEdit* edtPPattern3 = nullptr;
    QPlainTextEdit* edtPParams3 = nullptr;
    TToolEdit* edtOriginal = nullptr;
    QPushButton* btnFormat = nullptr;
    QLineEdit* edtFormatted = nullptr;
    QPushButton* btnParse = nullptr;
    QLineEdit* edtParsed = nullptr;
    QCheckBox* chkShort = nullptr;
    QCheckBox* chkQ5Usb = nullptr;
    QPushButton* btnCheck = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    QGroupBox* CreateFormatGroup();
    QGroupBox* CreateParseGroup();
    QGroupBox* CreateTestGroup();
    void ConnectTexts();
    void ShowValues();
    void ShowTestNum();
    void FocusField(TKeyFmtField AField, int APos);
    void Q5UsbClicked(bool AChecked);
    void EnterTestNum();
    void UpdateApply();

    IPageHost& m_rHost;
    TKeyFormatDlgData m_oData;
    TDeskRdInput m_oReader;
    std::unique_ptr<TImageList> m_pGlyphs;
    std::array<QWidget*, kKeyFmtFieldCount> m_aFieldCtrls{};
    bool m_fShown = false;
};
