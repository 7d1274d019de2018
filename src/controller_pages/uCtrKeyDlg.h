#pragma once

// "Key properties" of a controller: the dialog in which a key is added to the controller's key memory,
// or the keys selected on its keys page are edited one or several at once (number, type, the entries
// of the key in the controller's banks, its holder, description and photo), and optionally written to
// the controller at once. The values and the writes are TCtrKeyDlgData's, the number entry
// TKeyNumEntry's; the dialog keeps the controls. Main thread only.

#include "controller_pages/uCtrKeyDlgData.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uDeskRdInput.h"
#include "ui_kit/uKeyNumEntry.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TFacility;
class TImageList;
class TUnRadioButton;
class TUnRadioGroup;
class TValidateMaskEdit;
class TfmControllerPg;

// A name edit that completes from one kind of name of a facility's employees, in list order.
class TEmplNameEdit : public TAutoCompleteEdit
{
    Q_OBJECT
public:
    enum class TEmpNameKind : uint8_t
    {
        enkLastName,
        enkFirstName,
        enkSecondName
    };
    TEmplNameEdit(TEmpNameKind AKind, QWidget* AParent = nullptr);

    void SetFacility(TFacility* AFacility);
    TEmpNameKind NameKind() const { return m_nNameKind; }

protected:
    QAbstractItemModel* GetACSource() override;

private:
    TFacility* m_pFacility = nullptr;
    TEmpNameKind m_nNameKind;
};

class TfmCtrKeyDlg : public QDialog, public ICardTaker
{
    Q_OBJECT
public:
    // AReader: the window's desk reader (none without a window: "Q-5 USB" then fails).
    TfmCtrKeyDlg(TfmControllerPg& AOwnPage, bool ACreateMode, IDeskRdHost* AReader, QWidget* AParent = nullptr);
    ~TfmCtrKeyDlg() override;

    TCtrKeyDlgData& Data() { return m_oData; }
    TKeyNumEntry& NumEntry() { return m_oNum; }
    bool Modified() const { return m_fModified; }
    // "OK" and "Apply": true when written (and written to the controller when asked).
    bool Apply();
    // A card at the desk reader while "Q-5 USB" is ticked: it goes into the number edit that takes
    // reader input.
    bool PmInsertCard(const TCardNum& ACard) override;

    QComboBox* cbNumFmt = nullptr;
    QComboBox* cbNumFmt2 = nullptr;
    TValidateMaskEdit* edtNum = nullptr;
    TValidateMaskEdit* edtNum2 = nullptr;
    QFrame* shNum = nullptr;
    QFrame* shNum2 = nullptr;
    QCheckBox* chkShortNumber = nullptr;
    QCheckBox* chkFunctional = nullptr;
    QCheckBox* chkDual = nullptr;
    QToolButton* btnReadKeyNum = nullptr;
    QCheckBox* chkQ5USB = nullptr;
    TUnRadioGroup* rgKeyType = nullptr;
    QGroupBox* grInOut = nullptr;
    QSpinBox* edtCell = nullptr;
    TUnRadioGroup* rgBank = nullptr;
    QCheckBox* chkInEnabled = nullptr;
    QGroupBox* grAccess = nullptr;
    TUnRadioButton* roAccessEver = nullptr;
    TUnRadioButton* roAccessSchedule = nullptr;
    QListWidget* cbTZs = nullptr;
    QCheckBox* chkBlocked = nullptr;
    QGroupBox* grOut = nullptr;
    QSpinBox* edtCellOut = nullptr;
    QCheckBox* chkOutEnabled = nullptr;
    QGroupBox* grAcceessOut = nullptr;
    TUnRadioButton* roAccessEverOut = nullptr;
    TUnRadioButton* roAccessScheduleOut = nullptr;
    QListWidget* cbTZsOut = nullptr;
    QCheckBox* chkBlockedOut = nullptr;
    QGroupBox* grEmployee = nullptr;
    TEmplNameEdit* edtLastName = nullptr;
    TEmplNameEdit* edtFirstName = nullptr;
    TEmplNameEdit* edtSecondName = nullptr;
    QPlainTextEdit* edtComment = nullptr;
    TFilenameEdit* edtPhoto = nullptr;
    QCheckBox* chkName = nullptr;
    QCheckBox* chkDescription = nullptr;
    QCheckBox* chkPhoto = nullptr;
    QCheckBox* chkWriteNow = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TEntryCtrls;
    void CreateControls();
    QGroupBox* CreateNumberGroup();
    QGroupBox* CreateEntryGroup(bool AOut);
    QGroupBox* CreateEmployeeGroup();
    void CreatePhotoButtons();
    void ConnectControls();
    void FillFormats();
    void ShowValues();
    void LoadNumberCtrls();
    void LoadEntryCtrls(bool AOut);
    void LoadAccessCtrls(bool AOut);
    void LoadEmployeeCtrls();
    void TakeControls();
    void SetModified(bool AValue = true);
    void SelectNumEdit(bool ASecond);
    void UpdateNum2Visible();
    void FormatChosen(int APart);
    void DualClicked();
    void ShortClicked();
    void EnabledClicked(bool AOut);
    void AccessClicked(bool AOut, bool AEver);
    void ZonesChanged(bool AOut);
    void SetAllZones(bool AOut, bool AOn);
    void BlockedClicked(bool AOut);
    void HolderBoxClicked(uint32_t ABit);
    void ReaderToggled(bool AChecked);
    void ReadLastKey();
    void PutReaderNum(const TKeyNum& ANum);
    void TakePhotoFromCamera();
    void ShowPhoto();
    uint32_t TickedZones(bool AOut) const;
    TKeyNumEntry::TConfirm ConfirmFn();

    TfmControllerPg& m_rOwnPage;
    TCtrKeyDlgData m_oData;
    TKeyNumEntry m_oNum;
    TDeskRdInput m_oReader;
    std::unique_ptr<TImageList> m_oPhotoImages;
    QLabel* lbName = nullptr;
    QLabel* lbDescription = nullptr;
    QLabel* lbPhoto = nullptr;
    bool m_fModified = false;
    bool m_fShown = false;
    bool m_fSelNumEdit2 = false;
    bool m_fWriteNowShown = false;
    Qt::CheckState m_nShortBefore = Qt::Unchecked;
    QString m_sCaption;
};

// Shows the dialog modally (through ExecModalForm) over the tab's controller: in create mode a new key
// (APreset may preset its cell), else the selected keys. True when it closed with OK.
bool ExecCtrKeyDlg(TfmControllerPg& AOwnPage, bool ACreateMode, const std::function<void(TCtrKeyDlgData&)>& APreset,
                   QWidget* AParent);
