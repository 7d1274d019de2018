#pragma once

// The crash box and the crash report's send form. Main thread only.

#include "app/uCrashReport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The crash box: the report's message, its text on demand, and the way on. A report that a fatal
// crash left (offered at the next start) has OK in place of continue, restart and close.
class TfmCrashBox : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCrashBox(const TCrashReport& AReport, QWidget* AParent = nullptr);
    TCrashBoxAnswer Answer() const { return m_nAnswer; }
    QPushButton* Button(TCrashText ACaption) const;
    QPlainTextEdit* ReportView() const { return m_pReport; }

private:
    QPushButton* AddAnswerButton(TCrashText ACaption, TCrashBoxAnswer AAnswer);
    QPlainTextEdit* m_pReport = nullptr;
    TCrashBoxAnswer m_nAnswer = TCrashBoxAnswer::cbaContinue;
};

// The send form: the screenshot (a click opens it), the attachments, the user's name and address.
class TfmCrashSendForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCrashSendForm(TCrashSendForm& AForm, QWidget* AParent = nullptr);
    void accept() override;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TCrashSendForm& m_rForm;
    QLabel* m_pScrShotImg = nullptr;
    QCheckBox* m_pDebugLogCheck = nullptr;
    QCheckBox* m_pAppSettingsCheck = nullptr;
    QCheckBox* m_pDbCheck = nullptr;
    QLineEdit* m_pNameEdit = nullptr;
    QLineEdit* m_pEMailEdit = nullptr;
};

class TCrashReportUi : public ICrashReportUi
{
public:
    TCrashBoxAnswer ShowCrashBox(const TCrashReport& AReport) override;
    bool ShowSendForm(TCrashSendForm& AForm) override;
    void ShowSendFailed(const QString& AText) override;
};

// Installs the widgets as the application core's crash report interface.
void InstallCrashReportUi();
