/*
 * Builds a right-aligned row of three buttons and connects them to a dialog and to the caller's
 * apply function, which decides whether OK may close the dialog.
 */
#include "ui_kit/uDialogButtons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TApplyButtons MakeApplyButtons(QDialog* AForm, const std::function<bool()>& AApply)
{
    TApplyButtons b;
    // The row has no parent yet; the caller takes it over by adding it to a layout.
    b.m_pRow = new QHBoxLayout;
    b.m_pOk = new QPushButton(QCoreApplication::translate("TApplyButtons", "OK"), AForm);
    b.m_pCancel = new QPushButton(QCoreApplication::translate("TApplyButtons", "Cancel"), AForm);
    b.m_pApply = new QPushButton(QCoreApplication::translate("TApplyButtons", "Apply"), AForm);
    b.m_pOk->setObjectName(QStringLiteral("btnOk"));
    b.m_pCancel->setObjectName(QStringLiteral("btnCancel"));
    b.m_pApply->setObjectName(QStringLiteral("btnApply"));
    b.m_pOk->setDefault(true);
    b.m_pRow->addStretch();
    b.m_pRow->addWidget(b.m_pOk);
    b.m_pRow->addWidget(b.m_pCancel);
    b.m_pRow->addWidget(b.m_pApply);
    // AApply is captured by copy, so the caller's function object may go once this returns. A
    // false result leaves the dialog open.
    QObject::connect(b.m_pOk, &QPushButton::clicked, AForm, [AForm, AApply] {
        if (AApply())
            AForm->accept();
    });
    QObject::connect(b.m_pCancel, &QPushButton::clicked, AForm, &QDialog::reject);
    // The result is ignored, since the dialog stays open either way.
    QObject::connect(b.m_pApply, &QPushButton::clicked, AForm, [AApply] { AApply(); });
    return b;
}
