/*
 * Carries a notification action's values between the controls, m_oData and the action itself. Init
 * loads the action into m_oData, and UpdateCtrlData(false) fills the controls from there under a
 * lock. On the way back UpdateCtrlData(true) gathers the texts and the icon, then
 * SaveAndValidatePage or StoreShown writes m_oData out. The type takes a shorter way: its combo
 * box handler puts it into m_oData at once. The icon row keeps its own column and signals only
 * choices made by mouse or keyboard, which mark the sheet as modified.
 */
#include "task_pages/uTActNotifPg.h"

#include "foundation/uAppSettings.h"
#include "model/uTaskActions.h"
#include "task_pages/uTActEMailPg.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int kNotifPageHelp = 274;

} // namespace

// ---- TNotifIconGrid ----

TNotifIconGrid::TNotifIconGrid(QWidget* AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Painting and hit testing use fixed cell positions, so the layout must not stretch the row.
    setFixedSize(sizeHint());
    // In the order of the icon columns 1 to 3: picture i belongs to column i + 1, as column 0 has
    // none.
    const QStyle::StandardPixmap aIcons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                             QStyle::SP_MessageBoxCritical};
    const int nIcon = CellSize - 4;
    for (size_t i = 0; i < m_aIcons.size(); ++i)
        m_aIcons[i] = style()->standardIcon(aIcons[i], nullptr, this).pixmap(nIcon, nIcon);
}

QSize TNotifIconGrid::sizeHint() const
{
    // Each cell has a line after it and the row one more at its left: 36 * 4 + 4 + 1 = 149 wide,
    // 36 + 2 = 38 high.
    return {CellSize * CellCount + CellCount + 1, CellSize + 2};
}

void TNotifIconGrid::SetColumn(int AColumn)
{
    m_nColumn = AColumn >= 0 && AColumn < CellCount ? AColumn : -1;
    update();
}

// The way in for the user's choices. A column outside the row is dropped and the old choice stays,
// while SetColumn would clear it. The column is set before the signal, so a slot that reads
// Column() gets the new one.
void TNotifIconGrid::Choose(int AColumn)
{
    if (AColumn < 0 || AColumn >= CellCount)
        return;
    SetColumn(AColumn);
    Q_EMIT CellSelected(AColumn);
}

void TNotifIconGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    for (int c = 0; c < CellCount; ++c) {
        // Cells start at x = 1, 38, 75 and 112, which leaves one pixel for the line between
        // neighbours.
        const QRect cell(1 + c * (CellSize + 1), 1, CellSize, CellSize);
        QColor fill = palette().color(QPalette::Base);
        if (c == m_nColumn)
            fill = hasFocus() ? palette().color(QPalette::Highlight) : QColor(Qt::lightGray);
        p.fillRect(cell, fill);
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's size, so the right
        // line falls on x + 36, the same pixels as the next cell's left line.
        p.drawRect(cell.adjusted(-1, -1, 0, 0));
        if (c >= 1) {
            const QPixmap& icon = m_aIcons[size_t(c - 1)];
            // The size in logical pixels: on a screen with ratio 2 a picture of 64 device pixels
            // counts as 32 and is still centred.
            const QSize size = icon.deviceIndependentSize().toSize();
            p.drawPixmap(cell.x() + (CellSize - size.width()) / 2, cell.y() + (CellSize - size.height()) / 2, icon);
        }
    }
}

void TNotifIconGrid::mousePressEvent(QMouseEvent* AEvent)
{
    setFocus(Qt::MouseFocusReason);
    const int x = int(AEvent->position().x());
    // A line counts to the cell at its left: x = 37 gives 36 / 37 = 0, x = 38 gives 37 / 37 = 1.
    // The outer left line (x = 0) is excluded by the test, since -1 / 37 would also round to 0.
    if (AEvent->button() == Qt::LeftButton && x >= 1)
        Choose((x - 1) / (CellSize + 1));
}

void TNotifIconGrid::keyPressEvent(QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Left:
        // From no choice (-1) both arrows lead to cell 0: max(-2, 0) here and min(0, 3) for
        // Key_Right. At the ends the row doesn't wrap around.
        Choose(std::max(m_nColumn - 1, 0));
        break;
    case Qt::Key_Right:
        Choose(std::min(m_nColumn + 1, CellCount - 1));
        break;
    case Qt::Key_Home:
        Choose(0);
        break;
    case Qt::Key_End:
        Choose(CellCount - 1);
        break;
    default:
        // The base class ignores the key, so that Qt offers it to the parent widget.
        QWidget::keyPressEvent(AEvent);
        return;
    }
}

// ---- TfmTActNotifPg ----

TfmTActNotifPg::TfmTActNotifPg(QWidget* AParent) : TTaskPageFrame(AParent, kNotifPageHelp)
{
    setObjectName(QStringLiteral("fmTActNotifPg"));
    CreateControls();
}

void TfmTActNotifPg::CreateControls()
{
    auto* pLayout = new QGridLayout(this);
    auto* labType = new QLabel(tr("Type:"), this);
    cbNotifType = new QComboBox(this);
    cbNotifType->setObjectName(QStringLiteral("cbNotifType"));
    cbNotifType->addItems(TTActNotifPgData::TypeNames());
    labType->setBuddy(cbNotifType);
    auto* labIcon = new QLabel(tr("Icon:"), this);
    gridNotifIconType = new TNotifIconGrid(this);
    gridNotifIconType->setObjectName(QStringLiteral("gridNotifIconType"));
    labIcon->setBuddy(gridNotifIconType);
    labTitle = new QLabel(tr("Title:"), this);
    edtNotifTitle = new TToolEdit(this);
    edtNotifTitle->setObjectName(QStringLiteral("edtNotifTitle"));
    AddGlyphButton(edtNotifTitle, TActPageGlyph::EditValue, tr("Edit value"), [this] { EditTitle(); });
    labTitle->setBuddy(edtNotifTitle);
    labMessage = new QLabel(tr("Message:"), this);
    edtNotifText = new QPlainTextEdit(this);
    edtNotifText->setObjectName(QStringLiteral("edtNotifText"));
    labMessage->setBuddy(edtNotifText);
    btnNotifEditMsg = NewEditMsgButton(this, QStringLiteral("btnNotifEditMsg"));

    pLayout->addWidget(labType, 0, 0);
    pLayout->addWidget(cbNotifType, 0, 1, 1, 2);
    pLayout->addWidget(labIcon, 1, 0);
    pLayout->addWidget(gridNotifIconType, 1, 1, 1, 2, Qt::AlignLeft);
    pLayout->addWidget(labTitle, 2, 0);
    pLayout->addWidget(edtNotifTitle, 2, 1, 1, 2);
    pLayout->addWidget(labMessage, 3, 0, Qt::AlignTop);
    pLayout->addWidget(edtNotifText, 3, 1);
    pLayout->addWidget(btnNotifEditMsg, 3, 2, Qt::AlignTop);
    pLayout->setRowStretch(3, 1);
    pLayout->setColumnStretch(1, 1);

    // Connected after the list is filled, because adding the first item already moves the index
    // from -1 to 0. The lock is tested first, so that filling the controls doesn't write the type.
    connect(cbNotifType, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        if (g_nLockCtrlEvents == 0 && m_oData.SetTypeIndex(AIndex))
            Changed();
    });
    connect(gridNotifIconType, &TNotifIconGrid::CellSelected, this, [this] { Changed(); });
    connect(edtNotifTitle, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(edtNotifText, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    connect(btnNotifEditMsg, &QToolButton::clicked, this, &TfmTActNotifPg::EditMessage);
}

void TfmTActNotifPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_pAction = InitAction<TShowNotifTaskAction>(ASheet, AObj);
    if (m_pAction != nullptr)
        m_oData.Load(*m_pAction);
    UpdateCtrlData(false);
}

void TfmTActNotifPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        TakeEditText(edtNotifTitle, m_oData.m_sNotifTitle);
        TakeMemoText(edtNotifText, m_oData.m_sNotifText);
        // The type isn't read here, as the combo box handler has already stored it.
        m_oData.SetIconColumn(gridNotifIconType->Column());
        return;
    }
    // Setting the controls sends their change signals; the lock keeps these from marking the sheet
    // as modified.
    TLockCtrlEvents lock;
    cbNotifType->setCurrentIndex(m_oData.TypeIndex());
    gridNotifIconType->SetColumn(m_oData.IconColumn());
    LoadEditText(edtNotifTitle, m_oData.m_sNotifTitle);
    LoadMemoText(edtNotifText, m_oData.m_sNotifText);
}

void TfmTActNotifPg::StoreShown(TTaskAction& ACopy)
{
    UpdateCtrlData(true);
    // ACopy must be a TShowNotifTaskAction, as the cast isn't checked. No settings are passed, so
    // storing a copy gives them no new default type.
    m_oData.Save(static_cast<TShowNotifTaskAction&>(ACopy), nullptr);
}

bool TfmTActNotifPg::SaveAndValidatePage()
{
    UpdateCtrlData(true);
    if (m_pAction != nullptr)
        m_oData.Save(*m_pAction, g_pAppSettings);
    return true;
}

void TfmTActNotifPg::EditTitle()
{
    EditLineValue(edtNotifTitle, labTitle->text(), m_oData.m_sNotifTitle);
}

void TfmTActNotifPg::EditMessage()
{
    // Only a differing text is put back, as replacing the memo's text would clear its undo history
    // and mark the sheet as modified.
    EditMemoValue(edtNotifText, labMessage->text(), m_oData.m_sNotifText, true);
}
