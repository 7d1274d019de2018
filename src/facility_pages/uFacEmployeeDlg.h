#pragma once

// "Employee properties": the dialog in which an employee is created, or the facility's selected
// employees are edited one or several at once (a property they do not share gets a check box; names
// only for one). The values and the writes are TFacEmployeeDlgData's; the dialog keeps the controls,
// the photo buttons (web cam, browse, show in the file manager) and the posts dialog's button. Main
// thread only.

#include "facility_pages/uFacEmployeeDlgData.h"

#include <QDialog>

#include <memory>

class IPageHost;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TCheckGroupBox;
class TFilenameEdit;
class TListView;
class TSIImageList;
class TSimpleNotifier;
class TValidateMaskEdit;

class TfmFacEmployeeDlg : public QDialog
{
    Q_OBJECT
public:
    TfmFacEmployeeDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent = nullptr);
    ~TfmFacEmployeeDlg() override;

    TFacEmployeeDlgData& Data() { return m_oData; }
    TEmpKeyViewData& KeysViewData() { return *m_oKeysVD; }
    bool Modified() const { return m_fModified; }
    // "OK" and "Apply": true when written.
    bool Apply();
    // The photo buttons: the web cam's picture, the file dialog, the file manager.
    void TakeWebCamPhoto();
    void BrowsePhoto();
    void ShowPhotoInExplorer();
    // "Edit position list": the posts dialog, then the position box anew.
    void EditPosts();
    // The e-mail box checked as when it is left; false colours it.
    bool ValidateEMail();
    // The photo folder the photo names are relative to.
    QString PhotoDir() const;

    QGroupBox* grFullName = nullptr;
    QLabel* labLastName = nullptr;
    QLabel* labFirstName = nullptr;
    QLabel* labSecondName = nullptr;
    QLineEdit* edtLastName = nullptr;
    QLineEdit* edtFirstName = nullptr;
    QLineEdit* edtSecondName = nullptr;
    TCheckGroupBox* grPost = nullptr;
    QCheckBox* chkPost = nullptr;
    QComboBox* cbPost = nullptr;
    QToolButton* btnPost = nullptr;
    TCheckGroupBox* grDepartment = nullptr;
    QCheckBox* chkDepartment = nullptr;
    QComboBox* cbDepartment = nullptr;
    QLabel* labBirthDate = nullptr;
    QCheckBox* chkBirthDate = nullptr;
    QCheckBox* chkBirthDateOn = nullptr;
    QDateEdit* dtpBirthDate = nullptr;
    QLabel* labPhoneNumber = nullptr;
    QCheckBox* chkPhoneNumber = nullptr;
    QLineEdit* edtPhoneNumber = nullptr;
    QLabel* labEMail = nullptr;
    QCheckBox* chkEMail = nullptr;
    TValidateMaskEdit* edtEMail = nullptr;
    QLabel* labPhoto = nullptr;
    QCheckBox* chkPhoto = nullptr;
    TFilenameEdit* edtPhoto = nullptr;
    QGroupBox* grAccessRight = nullptr;
    QCheckBox* chkAccessRight = nullptr;
    QComboBox* cbAccessRight = nullptr;
    QCheckBox* chkArIndividual = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QGroupBox* grKeys = nullptr;
    TListView* lvKeys = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    QWidget* CreateNames();
    void CreatePhotoEdit();
    void ConnectControls();
    // A property's check box: ticking it writes the property.
    void BindParamBox(QCheckBox* ABox, TFacEmployeeDlgData::TParamId AParam);
    void FillPosts();
    void FillTreeBoxes();
    void ShowValues();
    void LoadControls();
    void UpdateEnabled();
    void TakeControls();
    void SetModified();
    void PostEdited();
    void FacilityChange(TSimpleNotifier* ASender);
    void SettingsChange(TSimpleNotifier* ASender);

    IPageHost& m_rHost;
    TFacEmployeeDlgData m_oData;
    std::unique_ptr<TEmpKeyViewData> m_oKeysVD;
    std::unique_ptr<TSIImageList> m_pGlyphs;
    bool m_fModified = false;
    bool m_fShown = false;
    bool m_fSubscribed = false;
    QString m_sCaption;
};

// Shows the dialog modally (through ExecModalForm); in create mode the employee made, else null.
TEmployee* ExecFacEmployeeDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent);
